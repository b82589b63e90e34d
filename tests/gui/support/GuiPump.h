#pragma once

#include <functional>

class IEventLoop;

// Runs the window layer and the toolkit (posted messages, timers, pending
// events, idle) until done() holds; false when seconds pass first.
bool PumpUntil(IEventLoop& loop, const std::function<bool()>& done, int seconds = 10);
