#include "ui/wx/WxToolkit.h"

#include <cstdlib>

#include <wx/version.h>

const char* WxToolkitVersion() { return wxVERSION_NUM_DOT_STRING; }

void PrepareToolkitStart() {
  // A user's own choice stands.
  setenv("GTK_OVERLAY_SCROLLING", "0", 0);
}
