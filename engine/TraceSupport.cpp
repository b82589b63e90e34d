/*
 * One atomic int is the trace switch that every instance reads and writes.
 */
#include "engine/TraceSupport.h"

#include <atomic>

namespace {
std::atomic<int> g_traceEnabled{0};
}

void CTraceSupport::DisableTrace() { g_traceEnabled = 0; }
void CTraceSupport::EnableTrace() { g_traceEnabled = 1; }
int CTraceSupport::IsTraceEnabled() { return g_traceEnabled; }
