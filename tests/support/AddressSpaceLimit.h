#pragma once

#include <cstddef>
#include <functional>

// Runs body in a child process (fork) whose address space may grow by at most
// extraBytes over what it has when it starts, and returns the child's exit
// code: body's result, or -1 when the child did not exit normally (a failed
// allocation that ended it). Load lazily loaded libraries before calling.
int RunWithAddressSpaceLimit(size_t extraBytes, const std::function<int()>& body);

// Runs body in a child process (fork) and returns its result (-1 when the
// child did not exit normally); peakKiB gets the largest peak resident
// memory of the processes the child started and waited for.
int RunMeasuringDescendants(const std::function<int()>& body, long& peakKiB);
