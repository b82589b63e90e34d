#include "ui/wx/WxToolkit.h"

#include <wx/version.h>

const char* WxToolkitVersion() { return wxVERSION_NUM_DOT_STRING; }
