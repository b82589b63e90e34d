#include "ui/wx/WxToolkit.h"

#include <cstdlib>

#include <wx/app.h>
#include <wx/gdicmn.h>

#include "platform/ScreenSize.h"

void PrepareToolkitStart() {
  // A user's own choice stands.
  setenv("GTK_OVERLAY_SCROLLING", "0", 0);
  // The screen is the toolkit's once it has started.
  SetScreenSizeSource([] {
    if (!wxTheApp) return SScreenSize{};
    const wxSize size = wxGetDisplaySize();
    return SScreenSize{size.x, size.y};
  });
}
