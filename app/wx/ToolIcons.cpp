/*
 * Draws the toolbar icons in code. Each command maps to a design of mark, page layout and colour.
 * A painter scales a 16 by 16 drawing space to the bitmap's size, draws the pages, then draws the
 * mark inside the front page's writing area. ToolIcon draws each command at 16 and 32 pixels and
 * bundles both; file open gets a folder, and a command without a design gets a plain page.
 */
#include "app/wx/ToolIcons.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include <wx/brush.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/image.h>

#include "app/MainMenus.h"
#include "app/SorvaleMessages.h"

namespace {

// What is drawn on a page.
enum class EMark { eTextLines, eGrid, eLetterM, eSpike, eSine, eLetterC, eCut, eGear, eCheck, ePlay };
// How many pages: one, a stack (every open file), a list (files chosen from a list).
enum class EPages { eOne, eStack, eList };

struct SIconDesign {
  EMark mark;
  EPages pages;
  wxColour colour;  // of the mark and the page's edge
};

// The colours go by output family: the three forms of one conversion share a colour and differ
// only in their pages.
const wxColour kText(32, 96, 200);
const wxColour kMatrix(20, 140, 60);
const wxColour kMatlab(222, 110, 0);
const wxColour kPlexon(140, 50, 170);
const wxColour kWave(0, 140, 150);
const wxColour kCed(90, 90, 90);
const wxColour kBatch(60, 60, 60);
const wxColour kGo(20, 150, 40);

// Fills design and returns true for the commands that have an icon of their own; any other command
// leaves design untouched and returns false. For example, ID_CONVERT_ALL_MATLAB gives the letter M
// on a stack of pages in kMatlab.
bool DesignOf(uint32_t command, SIconDesign& design) {
  switch (command) {
    case ID_CONVERT_TO_TEXT: design = {EMark::eTextLines, EPages::eOne, kText}; return true;
    case ID_CONVERT_ALL_TEXT: design = {EMark::eTextLines, EPages::eStack, kText}; return true;
    case ID_CONVERT_LIST_TEXT: design = {EMark::eTextLines, EPages::eList, kText}; return true;
    case ID_MAP_TO_TEXT_MATRIX: design = {EMark::eGrid, EPages::eOne, kMatrix}; return true;
    case ID_CONVERT_ALL_MATRIX: design = {EMark::eGrid, EPages::eStack, kMatrix}; return true;
    case ID_CONVERT_LIST_MATRIX: design = {EMark::eGrid, EPages::eList, kMatrix}; return true;
    case ID_CONVERT_TO_MATLAB: design = {EMark::eLetterM, EPages::eOne, kMatlab}; return true;
    case ID_CONVERT_ALL_MATLAB: design = {EMark::eLetterM, EPages::eStack, kMatlab}; return true;
    case ID_CONVERT_LIST_MATLAB: design = {EMark::eLetterM, EPages::eList, kMatlab}; return true;
    case ID_CONVERT_TO_PLEXON: design = {EMark::eSpike, EPages::eOne, kPlexon}; return true;
    case ID_CONVERT_TO_CED: design = {EMark::eLetterC, EPages::eOne, kCed}; return true;
    case ID_CONVERT_TO_WAVE: design = {EMark::eSine, EPages::eOne, kWave}; return true;
    case ID_SPLIT_CONVERT: design = {EMark::eCut, EPages::eOne, kBatch}; return true;
    case ID_SHOW_BATCH_OPTIONS: design = {EMark::eGear, EPages::eList, kBatch}; return true;
    case ID_VALIDATE_BATCH: design = {EMark::eCheck, EPages::eList, kGo}; return true;
    case ID_RUN_BATCH: design = {EMark::ePlay, EPages::eList, kGo}; return true;
    default: return false;
  }
}

// Draws in a 16 x 16 space, whatever the bitmap's size.
class CIconPainter {
 public:
  // Scales the context once, so every later coordinate is in the 16 by 16 space: at size 32 the
  // scale is 2, and a point at (8, 8) lands at (16, 16).
  CIconPainter(wxGraphicsContext& gc, double scale) : m_gc(gc) { m_gc.Scale(scale, scale); }

  // The straight lines through the points, closed back to the first when asked.
  wxGraphicsPath Lines(std::initializer_list<wxPoint2DDouble> points, bool closed = false) {
    wxGraphicsPath path = m_gc.CreatePath();
    for (const wxPoint2DDouble& point : points) {
      // Compares addresses so that the first point starts the path and each later one adds a line.
      if (&point == points.begin())
        path.MoveToPoint(point);
      else
        path.AddLineToPoint(point);
    }
    if (closed) path.CloseSubpath();
    return path;
  }

  // A page with its top right corner folded: the outline runs round the cut corner and is filled
  // white, then the fold's two edges are stroked. Because the fill covers what is under it, a
  // later page hides an earlier one.
  void Page(double x, double y, double w, double h, const wxColour& edge) {
    const double fold = 3.5;
    m_gc.SetPen(wxPen(edge, 1));
    m_gc.SetBrush(wxBrush(*wxWHITE));
    m_gc.DrawPath(Lines({{x, y}, {x + w - fold, y}, {x + w, y + fold}, {x + w, y + h}, {x, y + h}}, true));
    m_gc.StrokePath(Lines({{x + w - fold, y}, {x + w - fold, y + fold}, {x + w, y + fold}}));
  }

  void Line(double x1, double y1, double x2, double y2, const wxColour& colour, double width = 1.2) {
    wxGraphicsPen pen = m_gc.CreatePen(wxGraphicsPenInfo(colour).Width(width));
    m_gc.SetPen(pen);
    m_gc.StrokeLine(x1, y1, x2, y2);
  }

  void Letter(const wxString& letter, double x, double y, const wxColour& colour, double size) {
    wxFont font(wxFontInfo(size).Family(wxFONTFAMILY_SWISS).Bold());
    m_gc.SetFont(font, colour);
    m_gc.DrawText(letter, x, y);
  }

  void Mark(EMark mark, double x, double y, const wxColour& colour) {
    // (x, y): top left of the page's 8 x 9 writing area.
    switch (mark) {
      case EMark::eTextLines:
        for (int i = 0; i < 4; ++i) Line(x, y + 1.5 + 2.2 * i, x + (i == 3 ? 5 : 7.5), y + 1.5 + 2.2 * i, colour);
        break;
      case EMark::eGrid:
        // Four horizontal and four vertical lines, for i from 0 to 3, split the 8 by 9 area into
        // three by three cells of about 2.67 by 3.
        for (int i = 0; i <= 3; ++i) {
          Line(x, y + 3.0 * i, x + 8, y + 3.0 * i, colour, 0.9);
          Line(x + 8.0 / 3 * i, y, x + 8.0 / 3 * i, y + 9, colour, 0.9);
        }
        break;
      case EMark::eLetterM: Letter("M", x - 0.3, y - 0.2, colour, 7); break;
      case EMark::eLetterC: Letter("C", x + 0.5, y - 0.2, colour, 7); break;
      case EMark::eSpike: {
        m_gc.SetPen(m_gc.CreatePen(wxGraphicsPenInfo(colour).Width(1.3)));
        m_gc.StrokePath(
            Lines({{x, y + 5}, {x + 2.5, y + 5}, {x + 3.5, y}, {x + 4.8, y + 9}, {x + 5.8, y + 5}, {x + 8, y + 5}}));
        break;
      }
      // Two curves, one bulging up and one bulging down, cross the middle at x, x + 4 and x + 8 to
      // make one period of a wave.
      case EMark::eSine: {
        wxGraphicsPath path = m_gc.CreatePath();
        path.MoveToPoint(x, y + 4.5);
        path.AddCurveToPoint(x + 1.3, y - 1.5, x + 2.7, y - 1.5, x + 4, y + 4.5);
        path.AddCurveToPoint(x + 5.3, y + 10.5, x + 6.7, y + 10.5, x + 8, y + 4.5);
        m_gc.SetPen(m_gc.CreatePen(wxGraphicsPenInfo(colour).Width(1.3)));
        m_gc.StrokePath(path);
        break;
      }
      case EMark::eCut:
        // Dashes 1.2 long, spaced 2.2 apart (dx 0, 2.2, 4.4 and 6.6), run across the middle in
        // red, between two lines above and below.
        for (double dx = 0; dx < 8; dx += 2.2) Line(x + dx, y + 4.5, x + dx + 1.2, y + 4.5, wxColour(200, 30, 30), 1.3);
        for (int i = 0; i < 2; ++i) Line(x + 1, y + 1 + 6.5 * i, x + 7, y + 1 + 6.5 * i, colour, 0.9);
        break;
      case EMark::eGear: {
        const double cx = x + 4, cy = y + 4.5;
        // Four bars through the centre, at 0, 45, 90 and 135 degrees, give eight teeth; the
        // white-filled circle drawn afterwards covers their middle.
        for (int i = 0; i < 4; ++i) {
          const double a = 3.14159265 / 4 * i;
          Line(cx - 4 * std::cos(a), cy - 4 * std::sin(a), cx + 4 * std::cos(a), cy + 4 * std::sin(a), colour, 1.6);
        }
        m_gc.SetPen(m_gc.CreatePen(wxGraphicsPenInfo(colour).Width(1.2)));
        m_gc.SetBrush(wxBrush(*wxWHITE));
        m_gc.DrawEllipse(cx - 2.6, cy - 2.6, 5.2, 5.2);
        break;
      }
      case EMark::eCheck: {
        m_gc.SetPen(m_gc.CreatePen(wxGraphicsPenInfo(colour).Width(2)));
        m_gc.StrokePath(Lines({{x, y + 5}, {x + 3, y + 8}, {x + 8.5, y + 1}}));
        break;
      }
      case EMark::ePlay: {
        m_gc.SetPen(wxPen(colour, 1));
        m_gc.SetBrush(wxBrush(colour));
        m_gc.DrawPath(Lines({{x + 1, y}, {x + 8.5, y + 4.5}, {x + 1, y + 9}}, true));
        break;
      }
    }
  }

  // The stack is drawn back to front, each page further down and left than the one before, so the
  // front page is drawn last and carries the mark.
  void Design(const SIconDesign& design) {
    switch (design.pages) {
      case EPages::eOne:
        Page(2.5, 1.5, 11, 13, design.colour);
        Mark(design.mark, 4.2, 4.5, design.colour);
        break;
      case EPages::eStack:
        Page(5.5, 0.5, 10, 11.5, design.colour);
        Page(3.5, 2.5, 10, 11.5, design.colour);
        Page(1.0, 4.0, 10, 11.5, design.colour);
        Mark(design.mark, 2.2, 6.2, design.colour);
        break;
      case EPages::eList:
        // Three list bullets beside the page.
        for (int i = 0; i < 3; ++i) {
          m_gc.SetPen(wxPen(design.colour, 1));
          m_gc.SetBrush(wxBrush(design.colour));
          m_gc.DrawRectangle(0.5, 3 + 4.0 * i, 2, 2);
        }
        Page(4.0, 1.5, 11, 13, design.colour);
        Mark(design.mark, 5.6, 4.5, design.colour);
        break;
    }
  }

  // An open folder: the back with its tab is drawn first, then the lighter front flap, slanted
  // over its lower part.
  void OpenFolder() {
    const wxColour edge(150, 110, 20);
    m_gc.SetPen(wxPen(edge, 1));
    m_gc.SetBrush(wxBrush(wxColour(240, 200, 90)));
    m_gc.DrawPath(Lines({{1, 3}, {6, 3}, {7.5, 4.5}, {13, 4.5}, {13, 13.5}, {1, 13.5}}, true));
    m_gc.SetBrush(wxBrush(wxColour(252, 225, 130)));
    m_gc.DrawPath(Lines({{1, 13.5}, {4, 7.5}, {15.5, 7.5}, {13, 13.5}}, true));
  }

 private:
  wxGraphicsContext& m_gc;
};

wxBitmap Draw(uint32_t command, int size) {
  // The image starts fully transparent: alpha is added and each pixel's alpha is set to zero, so
  // only what the painter draws shows.
  wxImage image(size, size);
  image.InitAlpha();
  unsigned char* alpha = image.GetAlpha();
  for (int i = 0; i < size * size; ++i) alpha[i] = 0;
  {
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    if (!gc) return wxBitmap(image);
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    CIconPainter painter(*gc, size / 16.0);
    SIconDesign design;
    if (command == ID_FILE_OPEN)
      painter.OpenFolder();
    else if (DesignOf(command, design))
      painter.Design(design);
    else
      painter.Page(2.5, 1.5, 11, 13, kBatch);
  }
  return wxBitmap(image);
}

}  // namespace

wxBitmapBundle ToolIcon(uint32_t command) {
  wxVector<wxBitmap> bitmaps;
  bitmaps.push_back(Draw(command, 16));
  bitmaps.push_back(Draw(command, 32));
  return wxBitmapBundle::FromBitmaps(bitmaps);
}
