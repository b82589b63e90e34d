#pragma once

#include <wx/debug.h>

// The toolkit's failed assertions go to the program's trace file and standard
// error instead of a dialog (whose "Stop" would end the program at once).
// Returns the handler that was installed before.
wxAssertHandler_t RouteToolkitAssertsToLog();
