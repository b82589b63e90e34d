#pragma once

#include <functional>
#include <string>

class wxImage;
class wxWindow;

// Lets the toolkit handle what is waiting (drawing, sizing) for a moment.
void SettleGui(int rounds = 10);
// Lets the toolkit handle what is waiting until done() holds (what the screen
// shows, say); false when seconds pass first.
bool SettleUntil(const std::function<bool()>& done, int seconds = 10);

// Shows the window, lets it draw, and saves what the screen shows over it
// to <build>/screens/<name>.png. Returns false when nothing could be saved
// or the picture is one flat colour (an undrawn window).
bool SaveScreenshot(wxWindow& window, const std::string& name);

// What the screen shows over the window now (it is not drawn first).
bool CaptureWindow(wxWindow& window, wxImage& image);

// What the screen shows over the area (in screen coordinates).
bool CaptureScreenArea(int x, int y, int width, int height, wxImage& image);

// The pixels that differ between the pictures; -1 when their sizes differ.
int DifferingPixels(const wxImage& a, const wxImage& b);

// Where the picture <name> of this run goes.
std::string ScreenshotPath(const std::string& name);

// Saves a picture made by a test to <build>/screens/<name>.png.
bool SaveTestImage(const wxImage& image, const std::string& name);

// True when a window manager manages the display (stacking and focus are then
// its decisions).
bool WindowManagerRunning();
