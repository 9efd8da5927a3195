/*
 * Moves the gradient settings between the profile, the page and the renderers. Construction reads
 * the chosen command first and then that command's opacity, dither and curve, because those
 * profile keys end in the command number; a change of command and destruction write them back the
 * same way. The template is held beside the settings with its zoom step, and each zoom rebuilds it
 * from the file named in the Windows profile.
 */
#include "tools/shapes/GradientState.h"

#include "imaging/AppState.h"
#include "imaging/CurveTrace.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "tools/shapes/GradientTemplate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const char* const kSection = "Gradient";
const char* const kTemplateSection = "DryPen";
const char* const kTemplateKey = "TemplateName";

// "Dither" with command 1 gives "Dither1"; snprintf would cut a longer result to the buffer.
std::string Key(const char* stem, int command)
{
  char key[32];
  std::snprintf(key, sizeof key, "%s%d", stem, command);
  return key;
}
} // namespace

// The text stores the fore share, so y is turned over on the way in: "2 0 100 100 0" becomes the
// points (0, 0) and (100, 100).
std::vector<POINT> ParseGradientCurve(const std::string& text)
{
  std::string t = text.substr(0, 1022);
  const long count = std::strtol(t.c_str(), nullptr, 10);
  if (count < 2 || count > 100)
    t = kDefaultGradientCurve;
  // ParseCurvePoints gets a writable copy with its own terminating zero.
  std::vector<char> buf(t.begin(), t.end());
  buf.push_back('\0');
  POINT pts[GRADIENT_CURVE_MAX] = {};
  int n = 0;
  // The stored count may claim up to 100 points: only as many as the curve
  // control holds are read.
  ParseCurvePoints(buf.data(), &n, pts, GRADIENT_CURVE_MAX);
  std::vector<POINT> out(pts, pts + std::clamp(n, 0, GRADIENT_CURVE_MAX));
  // The curve control works in percent: a damaged number is held there
  // (and 100 - v cannot overflow).
  for (POINT& p : out)
  {
    p.x = std::clamp<LONG>(p.x, 0, 100);
    p.y = 100 - std::clamp<LONG>(p.y, 0, 100);
  }
  // Fewer than two different points trace to no curve, and every gradient
  // of the command would draw nothing: a damaged text gives the default.
  const bool curve =
    out.size() >= 2 && std::any_of(out.begin() + 1, out.end(), [&out](const POINT& p) {
      return p.x != out.front().x || p.y != out.front().y;
    });
  // The comparison with the default text ends the recursion: if the default itself gave no curve,
  // its points would be returned as they are.
  if (!curve && text != kDefaultGradientCurve)
    return ParseGradientCurve(kDefaultGradientCurve);
  return out;
}

// The reverse of ParseGradientCurve, with the same 100 - y: (0, 0) and (100, 100) give "2 0 100
// 100 0 ".
std::string FormatGradientCurve(const std::vector<POINT>& points)
{
  std::string text = std::to_string(points.size()) + " ";
  for (const POINT& p : points)
    text += std::to_string(p.x) + " " + std::to_string(100 - p.y) + " ";
  return text;
}

CGradientState::CGradientState()
{
  m_settings.nCommand = std::clamp(static_cast<int>(GetProfileInt(kSection, "Command", 0)), 0, 2);
  m_settings.nType = std::clamp(static_cast<int>(GetProfileInt(kSection, "Type", 0)), 0, 1);
  m_settings.nStyle = std::clamp(static_cast<int>(GetProfileInt(kSection, "Style", 0)), 0, 1);
  // Needs nCommand in place, as it picks the keys. The opacity it loads is then replaced by the
  // pen bar's.
  LoadCommandSettings();
  m_settings.nOpacity = AppState().m_nPenOpacity;
  // The buttons reach -64 .. 64; a step beyond (a damaged profile) starts
  // over at 1, as loading a template does.
  m_nZoomT = static_cast<int>(GetProfileInt(kSection, "m_nZoomT", 1));
  if (m_nZoomT < -64 || m_nZoomT > 64)
    m_nZoomT = 1;
  const std::string name = TemplateName();
  if (!name.empty())
  {
    LoadTemplate(name.c_str());
    if (m_pTemplate)
      m_pTemplate = ZoomTemplate(std::move(m_pTemplate), m_nZoomT);
  }
}

// Writes the set of the current command; the sets of the others were written when SelectCommand
// left them.
CGradientState::~CGradientState()
{
  WriteProfileInt(kSection, "Command", m_settings.nCommand);
  WriteProfileInt(kSection, "Type", m_settings.nType);
  WriteProfileInt(kSection, "Style", m_settings.nStyle);
  WriteProfileInt(kSection, "m_nZoomT", m_nZoomT);
  SaveCommandSettings();
}

std::string CGradientState::TemplateName()
{
  return GetWindowsProfileString(kTemplateSection, kTemplateKey, "").substr(0, 255);
}

void CGradientState::LoadCommandSettings()
{
  const int c = m_settings.nCommand;
  m_settings.nOpacity = static_cast<int>(GetProfileInt(kSection, Key("Opacity", c).c_str(), 100));
  const int dither = static_cast<int>(GetProfileInt(kSection, Key("Dither", c).c_str(), 2));
  // As the page's edit takes it: a dither outside 0..100 is 0.
  m_settings.nDither = dither >= 0 && dither <= 100 ? dither : 0;
  m_settings.curve = ParseGradientCurve(GetProfileString(kSection, Key("SPline", c).c_str(), kDefaultGradientCurve));
}

void CGradientState::SaveCommandSettings()
{
  const int c = m_settings.nCommand;
  WriteProfileInt(kSection, Key("Opacity", c).c_str(), m_settings.nOpacity);
  WriteProfileInt(kSection, Key("Dither", c).c_str(), m_settings.nDither);
  WriteProfileString(kSection, Key("SPline", c).c_str(), FormatGradientCurve(m_settings.curve).c_str());
}

// The order matters: the old set must be written while nCommand still names it, or it would land
// under the new command's keys.
void CGradientState::SelectCommand(int command)
{
  SaveCommandSettings();
  m_settings.nCommand = std::clamp(command, 0, 2);
  LoadCommandSettings();
}

// Without an 8-bit layer palette mode goes off and the range fields keep their last values.
void CGradientState::BindImage(const CTiledImage* image)
{
  m_settings.bPaletteMode = FALSE;
  if (!image || image->m_nBits != 8)
    return;
  m_settings.bPaletteMode = TRUE;
  if (image->m_nSepType == 2 || image->m_nSepType == 3)
  {
    m_settings.nPaletteBegin = image->m_aSepRange[0].first;
    m_settings.nPaletteLen = image->m_aSepRange[0].count;
  }
  else
  {
    m_settings.nPaletteBegin = 0;
    m_settings.nPaletteLen = 255;
  }
}

// The old template goes first, so a failed load leaves none; Rezoom, in contrast, keeps the old
// one.
void CGradientState::LoadTemplate(const char* path)
{
  m_pTemplate.reset();
  m_pTemplate = LoadGradientTemplate(path);
}

void CGradientState::OnLoadTemplate(const char* path)
{
  m_nZoomT = 1;
  LoadTemplate(path);
  WriteWindowsProfileString(kTemplateSection, kTemplateKey, path);
}

// Starts from the file and not from the zoomed picture, so pixels dropped by a reduction come
// back. An inversion made in memory is lost with the old template.
BOOL CGradientState::Rezoom(int step)
{
  m_nZoomT = step;
  const std::string name = TemplateName();
  std::unique_ptr<CTiledImage> fresh = LoadGradientTemplate(name.c_str());
  if (!fresh)
    return FALSE; // the old template stays
  m_pTemplate = ZoomTemplate(std::move(fresh), step);
  return TRUE;
}

BOOL CGradientState::ZoomIn()
{
  if (m_settings.nStyle != GRADIENT_STYLE_TEMPLATE || !m_pTemplate)
    return FALSE;
  const int step = ZoomInStep(m_nZoomT);
  const long long area = static_cast<long long>(m_pTemplate->m_nWidth) * m_pTemplate->m_nHeight;
  // The pixel limit concerns enlarging steps; the 64-bit area keeps the product from overflowing
  // an int.
  if (step > 0 && area * step * step >= GRADIENT_TEMPLATE_MAX_PIXELS)
  {
    PaintHost().MessageBeep();
    return FALSE;
  }
  return Rezoom(step);
}

BOOL CGradientState::ZoomOut()
{
  if (m_settings.nStyle != GRADIENT_STYLE_TEMPLATE || !m_pTemplate)
    return FALSE;
  const int step = ZoomOutStep(m_nZoomT);
  const long long w = m_pTemplate->m_nWidth, h = m_pTemplate->m_nHeight;
  // A negative step divides and drops the remainder: a width of 5 at step -3 gives 1, which is
  // under 2 and refused with a beep.
  const long long w2 = step < 0 ? w / -step : step * w, h2 = step < 0 ? h / -step : step * h;
  if (w2 < 2 || h2 < 2)
  {
    PaintHost().MessageBeep();
    return FALSE;
  }
  return Rezoom(step);
}

void CGradientState::Invert()
{
  if (m_settings.nStyle != GRADIENT_STYLE_GRADIENT && m_pTemplate)
    InvertGradientTemplate(*m_pTemplate);
}

BOOL CGradientState::ShowsZoomIn() const
{
  // Below 64 here and from -63 up in ShowsZoomOut, so one more click stays within the -64 .. 64
  // that the constructor accepts.
  return m_settings.nStyle == GRADIENT_STYLE_TEMPLATE && m_pTemplate && m_nZoomT < 64 &&
         CanEnlargeTemplate(m_pTemplate->m_nWidth, m_pTemplate->m_nHeight, m_nZoomT);
}

BOOL CGradientState::ShowsZoomOut() const
{
  return m_settings.nStyle == GRADIENT_STYLE_TEMPLATE && m_pTemplate && m_nZoomT >= -63 &&
         CanReduceTemplate(m_pTemplate->m_nWidth, m_pTemplate->m_nHeight, m_nZoomT);
}
