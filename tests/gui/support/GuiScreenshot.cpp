/*
 * Waits for the toolkit to draw, captures screen areas and saves them as PNG pictures for GUI
 * tests. A capture first reads the virtual X server's framebuffer dump when an environment
 * variable names its folder, and otherwise copies from the screen DC. SaveScreenshot shows, draws,
 * captures and saves a window, and fails on pictures with fewer than three colours.
 */
#include "tests/gui/support/GuiScreenshot.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace {

uint32_t BigEndian32(const unsigned char* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Counts the trailing zero bits of a channel mask, so shifting the masked pixel by that amount
// moves the channel down to bit 0; mask 0x00FF0000 gives 16, and a zero mask gives 0.
int MaskShift(uint32_t mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// The X server's own picture of a screen area: Xvfb started with -fbdir
// keeps its screen as an XWD file that always shows the current pixels.
// (The toolkit's screen DC may hand back an older copy of the screen.)
bool ReadXvfbScreen(const wxRect& area, wxImage& image) {
  const char* folder = std::getenv("SORVALE_XVFB_FBDIR");
  if (!folder) return false;
  std::ifstream file(std::string(folder) + "/Xvfb_screen0", std::ios::binary);
  unsigned char header[100];
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  uint32_t field[25];
  // The header is 25 big-endian 32-bit fields, of which only size, geometry, byte order, depth,
  // line length, masks and colour-map count are used.
  for (int i = 0; i < 25; ++i) field[i] = BigEndian32(header + 4 * i);
  const uint32_t headerSize = field[0], width = field[4], height = field[5], byteOrder = field[7];
  const uint32_t bitsPerPixel = field[11], bytesPerLine = field[12];
  const uint32_t redMask = field[14], greenMask = field[15], blueMask = field[16], colors = field[19];
  // Only 32-bit pixels are read, and the whole area must lie on the screen; otherwise the caller
  // falls back to the screen DC.
  if (bitsPerPixel != 32 || area.x < 0 || area.y < 0 || uint32_t(area.GetRight()) >= width ||
      uint32_t(area.GetBottom()) >= height) {
    return false;
  }
  // The pixels follow the header and the colour map, and each colour-map entry takes 12 bytes.
  const std::streamoff pixelsAt = std::streamoff(headerSize) + std::streamoff(colors) * 12;
  image.Create(area.width, area.height);
  std::vector<unsigned char> line(std::size_t(area.width) * 4);
  for (int y = 0; y < area.height; ++y) {
    // Each row is read on its own by seeking within the full-width screen, to start + (area.y + y)
    // * bytesPerLine + area.x * 4.
    file.seekg(pixelsAt + std::streamoff(area.y + y) * bytesPerLine + std::streamoff(area.x) * 4);
    if (!file.read(reinterpret_cast<char*>(line.data()), std::streamsize(line.size()))) return false;
    for (int x = 0; x < area.width; ++x) {
      const unsigned char* p = &line[std::size_t(x) * 4];
      uint32_t pixel = byteOrder == 0 ? (uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]) : BigEndian32(p);
      image.SetRGB(x, y, (pixel & redMask) >> MaskShift(redMask), (pixel & greenMask) >> MaskShift(greenMask),
                   (pixel & blueMask) >> MaskShift(blueMask));
    }
  }
  return true;
}

}  // namespace

void SettleGui(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    // Each round handles what is already waiting and then sleeps 10 ms so later work gets a turn;
    // ten rounds take at least 100 ms.
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
}

bool SettleUntil(const std::function<bool()>& done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    SettleGui(1);
  }
  return true;
}

bool SaveScreenshot(wxWindow& window, const std::string& name) {
  wxWindow* top = wxGetTopLevelParent(&window);
  // Raising a shown window would move the focus (and end an edit in place).
  if (top && !top->IsShown()) {
    top->Show();
    top->Raise();
  }
  window.Show();
  // Let the window draw itself before the screen is read: the screen still
  // shows whatever was there before until then.
  window.Refresh();
  SettleGui(10);
  window.Update();
  SettleGui(20);

  wxImage image;
  if (!CaptureWindow(window, image)) return false;
  const wxRect area(image.GetSize());
  std::set<uint32_t> colours;
  const unsigned char* pixels = image.GetData();
  // Every seventh pixel is sampled until three colours are found; a 100 by 50 window samples
  // indices 0, 7, ... 4998, at most 715 pixels.
  for (int i = 0; i < area.width * area.height && colours.size() < 3; i += 7) {
    colours.insert(pixels[3 * i] << 16 | pixels[3 * i + 1] << 8 | pixels[3 * i + 2]);
  }
  // A flat picture is still saved, but the result is then false.
  return SaveTestImage(image, name) && colours.size() >= 3;
}

int DifferingPixels(const wxImage& a, const wxImage& b) {
  if (a.GetSize() != b.GetSize()) return -1;
  int differing = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      differing += a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                   a.GetBlue(x, y) != b.GetBlue(x, y);
  return differing;
}

bool CaptureWindow(wxWindow& window, wxImage& image) {
  const wxRect area = window.GetScreenRect();
  return CaptureScreenArea(area.x, area.y, area.width, area.height, image);
}

bool CaptureScreenArea(int x, int y, int width, int height, wxImage& image) {
  const wxRect area(x, y, width, height);
  if (area.IsEmpty()) return false;
  // The dump is tried first, and any failure there falls back to copying from the screen DC.
  if (ReadXvfbScreen(area, image)) return true;
  wxBitmap bitmap(area.GetSize());
  {
    wxScreenDC screen;
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
  }
  image = bitmap.ConvertToImage();
  return image.IsOk();
}

std::string ScreenshotPath(const std::string& name) {
  // A run under a window manager keeps its pictures apart.
  const char* override = std::getenv("SORVALE_SCREENS_DIR");
  // When the variable is unset or empty, the path falls back to the directory fixed at build time.
  return std::string(override && *override ? override : SORVALE_SCREENS_DIR) + "/" + name + ".png";
}

bool SaveTestImage(const wxImage& image, const std::string& name) {
  const std::string path = ScreenshotPath(name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  return image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
}

bool WindowManagerRunning() {
  // A window manager that follows the desktop conventions names itself on the root window.
  return std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0;
}
