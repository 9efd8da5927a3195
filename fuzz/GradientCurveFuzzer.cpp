// Fuzz target: the gradient page's stored settings (section "Gradient" of the
// program's profile: "Command", "Type", "Style", "m_nZoomT" and per command
// "Opacity%d", "Dither%d" and the curve text "SPline%d"), read as the page
// reads them when a gradient tool starts and when its command changes.
//
// On any profile:
//  - every command's curve holds at most ten points (the curve control's
//    limit), whatever count the text claims, and a dither is within 0..100;
//  - a curve of two or more points written and read back is the same curve;
//  - the ramp table, when the curve traces, holds n + 2 entries with
//    positions in 0..n (0..Len - 1 in palette mode); the coverage table
//    holds shares in 0..255;
//  - with "Style" 1 a small template is named: the page zooms it by the
//    stored step ("m_nZoomT", any int) and holds a template of at least one
//    pixel whatever the step.
#include "fuzz/FuzzSupport.h"

#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "tools/shapes/GradientState.h"
#include "tools/shapes/GradientTemplate.h"

#include <string>
#include <vector>

using namespace fuzzsupport;

namespace {

bool Within(const std::vector<int>& table, int n, int top)
{
  for (int i = 0; i <= n; ++i)
    if (table[static_cast<std::size_t>(i)] < 0 || table[static_cast<std::size_t>(i)] > top)
      return false;
  return true;
}

} // namespace

ORVO_FUZZ_TARGET(gradient_curve)
{
  if (size > kMaxTextInput)
    return 0;
  static const std::string path = PrivatePath("Orvo.ini");
  static const std::string winIni = PrivatePath("win.ini");
  WriteFile(path, data, size);
  WritePrivateProfileString(nullptr, nullptr, nullptr, path.c_str());
  SetProfilePath(path);
  SetWindowsProfilePath(winIni);
  // A 6 x 5 grey template, named only when the profile chooses the template
  // style, so that other inputs load nothing.
  static const std::string tmpl = [] {
    StartTileMemory();
    InstallImageFileLoader();
    const std::string bmp = PrivatePath("template.bmp");
    CTiledImage t;
    t.Create(6, 5, 8, 0x80);
    for (int i = 0; i < 256; ++i)
      t.m_pPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    CImageFile().Save(bmp.c_str(), &t, IMAGEFILE_BMP);
    return bmp;
  }();
  const bool styled = GetProfileInt("Gradient", "Style", 0) == 1;
  WritePrivateProfileString("DryPen", "TemplateName", styled ? tmpl.c_str() : nullptr, winIni.c_str());

  CGradientState state;
  if (CTiledImage* t = state.Template())
    Check(t->m_nWidth >= 1 && t->m_nHeight >= 1, "a zoomed template without pixels");
  for (int c = 0; c < 3; ++c)
  {
    state.SelectCommand(c);
    GRADIENTSETTINGS s = state.Settings();
    Check(s.curve.size() <= GRADIENT_CURVE_MAX, "a curve the curve control cannot hold");
    Check(s.nDither >= 0 && s.nDither <= 100, "a dither outside 0..100");
    if (s.curve.size() >= 2)
    {
      const std::vector<POINT> again = ParseGradientCurve(FormatGradientCurve(s.curve));
      bool same = again.size() == s.curve.size();
      for (std::size_t i = 0; same && i < again.size(); ++i)
        same = again[i].x == s.curve[i].x && again[i].y == s.curve[i].y;
      Check(same, "a written curve reads back otherwise");
    }
    for (BOOL palette : {FALSE, TRUE})
    {
      s.bPaletteMode = palette;
      s.nPaletteLen = 50;
      std::vector<int> table;
      if (BuildRampTable(s, 200, table) == 0)
      {
        Check(table.size() == 202, "a ramp table of another size");
        Check(Within(table, 200, palette ? 49 : 200), "a ramp position outside the range");
      }
    }
    std::vector<int> shares;
    BuildThresholdTable(s, 255, shares);
    Check(shares.size() == 257 && Within(shares, 255, 255), "a coverage share outside 0..255");
  }
  return 0;
}
