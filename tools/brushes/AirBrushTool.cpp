/*
 * Turns mouse events into spray dabs: a dab saves its rectangle for undo, changes layer pixels and
 * repaints the view. Settings from the profile feed derived data that must follow its source:
 * m_texels copies m_pTexture, m_mask depends on the brush size, and m_radial on the curve and the
 * longer side. A press fixes the paint value and opens the undo step and the capture, moves add
 * dabs, and the release closes both. Scattered dots go through SprayRandomDots and DrawSprayDot,
 * textures through a pixel test handed to StampBlock. Between strokes the XOR outline must be
 * erased before its position, size or shape changes.
 */
#include "tools/brushes/AirBrushTool.h"

#include "imaging/AppState.h"
#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/ProgramRandom.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "tools/brushes/SandTexture.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace
{
const char* const kSection = "AirBrush";
constexpr int kXorPen = 7;
constexpr UINT kLeftButton = 0x0001;
constexpr UINT kRightButton = 0x0002;
// A press in a view zoomed in further than this starts no stroke.
constexpr int kMaxZoom = 8;
// A brush side read from the profile; the mask holds side x side bytes.
constexpr int kMaxBrushSide = 4096;

int RoundHalfAway(double v)
{
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

int ReadInt(const char* key, int value)
{
  return static_cast<int>(GetProfileInt(kSection, key, value));
}

// A negative value falls back to 200, while other values go to the nearest bound: 0 becomes 2 and
// 5000 becomes 4096. A side is a divisor in the dab code, so it must never be 0.
int BrushSide(const char* key)
{
  const int v = ReadInt(key, 200);
  return v < 0 ? 200 : std::clamp(v, 2, kMaxBrushSide);
}

// The C++ remainder takes the sign of v, so a negative one is shifted up: v = -1 with n = 64 gives
// 63. n must be above 0.
int Mod(int v, int n)
{
  const int m = v % n;
  return m < 0 ? m + n : m;
}
} // namespace

// The order matters: settings are read and bounded before the texture is made from them, the brush
// size is known before the mask and the radial table, and the page is attached last, when all of
// these are ready.
CAirBrushTool::CAirBrushTool() : CBrushTool(FALSE, FALSE)
{
  m_dots.m_nDensity = ReadInt("nDensity1", 1);
  m_dots.m_nLevels = ReadInt("m_nLevels1", 10);
  m_dots.m_nShape = ReadInt("m_nShape1", 0);
  m_dots.m_nChange = ReadInt("m_nChange1", 0);
  m_dots.m_nSize = ReadInt("m_nSize1", 1);
  m_dots.m_nMode = ReadInt("m_nMode1", 0);
  AIRTEMPLATESETTINGS& t = m_template;
  t.m_nDensity = ReadInt("m_nDensity", 3);
  t.m_nSizeMin = ReadInt("m_nSizeMin", 1);
  t.m_nSizeMax = ReadInt("m_nSizeMax", 20);
  t.m_bCustom = ReadInt("m_bCustom", 0) != 0;
  t.m_bPositionFix = ReadInt("m_bPositionFix", 0) != 0;
  t.m_nZoom = ReadInt("m_nZoom", 1);
  t.m_bInvert = ReadInt("TempInvert", 0) != 0;
  t.m_strFile = GetProfileString(kSection, "TemplateFileName", "");
  t.m_strCurve = GetProfileString(kSection, "GrayScale1", t.m_strCurve.c_str()).substr(0, 1022);
  // The profile may hold anything: the pages' ranges bound what is used.
  ValidateTemplateSettings();
  // ValidateTemplateSettings leaves the zoom step and the dot size alone, so these two are bounded
  // here.
  t.m_nZoom = std::clamp(t.m_nZoom, -BRUSH_TEMPLATE_MAX_STEP, BRUSH_TEMPLATE_MAX_STEP);
  m_dots.m_nSize = std::clamp(m_dots.m_nSize, 1, 100);
  // The file is tried only when a custom template is set and named. If it cannot be loaded the
  // flag is cleared as well, so the later dabs take the sand path and the destructor stores the
  // flag as off.
  if (!t.m_bCustom || t.m_strFile.empty() || !ReloadTemplate())
  {
    t.m_bCustom = FALSE;
    RebuildSand();
  }
  m_curve = CBrushCurve(t.m_strCurve);
  m_nWidth = BrushSide("BrushWidth");
  m_nHeight = BrushSide("BrushHeight");
  BuildEllipseMask();
  m_nMode = ReadInt("ModeZu300", 1) != 0 ? 1 : 0;
  ProgramRandom().Seed(static_cast<unsigned>(std::time(nullptr)));
  g_paintContext.EnablePenTipShape(m_nMode == 1);
  // Needs the final brush size and the curve string, both set above.
  RebuildRadialTable();
  AttachNamedPage(m_nMode == 1 ? AIRBRUSH_DOTS_PAGE : AIRBRUSH_TEMPLATE_PAGE);
}

// Stores the settings but not the mode. ChooseMode has already written that key, and m_nMode still
// holds the old mode, so writing it here would undo the user's choice.
CAirBrushTool::~CAirBrushTool()
{
  // The page goes first: it may still hand its last edits to the settings.
  AttachPage(nullptr);
  WriteProfileInt(kSection, "BrushWidth", m_nWidth);
  WriteProfileInt(kSection, "BrushHeight", m_nHeight);
  WriteProfileInt(kSection, "nDensity1", m_dots.m_nDensity);
  WriteProfileInt(kSection, "m_nLevels1", m_dots.m_nLevels);
  WriteProfileInt(kSection, "m_nShape1", m_dots.m_nShape);
  WriteProfileInt(kSection, "m_nChange1", m_dots.m_nChange);
  WriteProfileInt(kSection, "m_nSize1", m_dots.m_nSize);
  WriteProfileInt(kSection, "m_nMode1", m_dots.m_nMode);
  const AIRTEMPLATESETTINGS& t = m_template;
  WriteProfileInt(kSection, "m_nDensity", t.m_nDensity);
  WriteProfileInt(kSection, "m_nSizeMin", t.m_nSizeMin);
  WriteProfileInt(kSection, "m_nSizeMax", t.m_nSizeMax);
  WriteProfileInt(kSection, "m_bCustom", t.m_bCustom);
  WriteProfileInt(kSection, "m_bPositionFix", t.m_bPositionFix);
  WriteProfileInt(kSection, "m_nZoom", t.m_nZoom);
  WriteProfileInt(kSection, "TempInvert", t.m_bInvert);
  WriteProfileString(kSection, "TemplateFileName", t.m_strFile.c_str());
  WriteProfileString(kSection, "GrayScale1", t.m_strCurve.c_str());
}

// --- Settings --------------------------------------------------------------------------------

void CAirBrushTool::ValidateTemplateSettings()
{
  AIRTEMPLATESETTINGS& t = m_template;
  // A value out of range is replaced, not moved to the nearest bound: a density of 0 becomes 10,
  // not 1.
  if (t.m_nDensity < 1 || t.m_nDensity > 10)
    t.m_nDensity = 10;
  if (t.m_nSizeMax < 1 || t.m_nSizeMax > 20)
    t.m_nSizeMax = 20;
  if (t.m_nSizeMin < 1 || t.m_nSizeMin > 20)
    t.m_nSizeMin = 1;
  // Comes after both range checks, so it compares usable values: a minimum of 15 with a maximum of
  // 5 ends as 5 and 5.
  t.m_nSizeMin = std::min(t.m_nSizeMin, t.m_nSizeMax);
}

// m_nMode is left unchanged on purpose of the flow: the stored value is read by the constructor
// when the posted command makes the tool again.
void CAirBrushTool::ChooseMode(int index)
{
  const int mode = index != 0 ? 1 : 0;
  if (mode == m_nMode)
    return;
  WriteProfileInt(kSection, "ModeZu300", mode);
  WriteProfileInt(kSection, "DisplayDlg", 1);
  PaintHost().PostToolCommand(AIRBRUSH_COMMAND);
}

void CAirBrushTool::RebuildSand()
{
  m_pTexture = BuildSandTexture(m_template.m_nSizeMin, m_template.m_nSizeMax, m_template.m_nDensity);
  SyncTexels();
}

// Reduces a palette picture to pixels 0 and 1. The palette is first turned into a lookup table,
// then the rows are mapped through it, and only then is the palette replaced, since the table
// depends on the old colours.
std::unique_ptr<CTiledImage> CAirBrushTool::LoadTemplate(const char* path)
{
  std::unique_ptr<CTiledImage> image = LoadTemplatePicture(path);
  if (!image)
    return nullptr;
  // The rule works on palette entries, so a 24-bit picture is refused with a message.
  if (image->m_nBits == 24)
  {
    PaintHost().ShowMessage(BRUSH_STRING_TEMPLATE_8BIT_DOT);
    return nullptr;
  }
  // Has an entry for every byte value. Pixels that point past the end of the palette find 0 here.
  BYTE level[256] = {};
  for (int i = 0; i < image->GetPaletteSize(); ++i)
  {
    const RGBQUAD& c = image->m_pPalette[i];
    // The limit is strict: a grey of 126 gives 1, a grey of 127 gives 0.
    level[i] = RgbToGray(c.rgbRed, c.rgbGreen, c.rgbBlue) < 127 ? 1 : 0;
  }
  std::vector<BYTE> row(static_cast<std::size_t>(image->m_nWidth));
  for (int y = 0; y < image->m_nHeight; ++y)
  {
    image->ReadRow(row.data(), y);
    for (BYTE& v : row)
      v = level[v];
    image->WriteRow(row.data(), y);
  }
  // Entry 1 becomes black and all others white, which are the colours TexturePreview shows.
  for (int i = 0; i < image->GetPaletteSize(); ++i)
    image->m_pPalette[i] = i == 1 ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{255, 255, 255, 0};
  image->m_bRepeat = TRUE;
  return image;
}

// Starts from the file each time, so the zoom step applies to the original picture and scaling
// losses do not add up over several steps. The old texture is replaced only after the load has
// succeeded.
BOOL CAirBrushTool::ReloadTemplate()
{
  std::unique_ptr<CTiledImage> image = LoadTemplate(m_template.m_strFile.c_str());
  if (!image)
    return FALSE;
  if (m_template.m_bInvert)
    InvertTemplate(image.get());
  m_pTexture = RescaleTemplate(std::move(image), m_template.m_nZoom);
  SyncTexels();
  return TRUE;
}

// The settings change even when the load fails. SetTexture then receives null and drops the old
// texture, and the sand takes its place.
void CAirBrushTool::SelectTemplate(const std::string& path)
{
  std::unique_ptr<CTiledImage> image = LoadTemplate(path.c_str());
  m_template.m_nZoom = 0;
  m_template.m_bInvert = FALSE;
  m_template.m_strFile = path;
  WriteProfileString(kSection, "TemplateFileName", path.c_str());
  WriteWindowsProfileString(kSection, "TemplateName", path.c_str());
  SetTexture(std::move(image));
  if (!m_pTexture)
    RebuildSand();
}

BOOL CAirBrushTool::ZoomTemplate(int direction)
{
  int& zoom = m_template.m_nZoom;
  // The test looks at the step before the change, hence the 1 in the lower bound: with a maximum
  // of 64, -63 may still go down to -64, and -64 is refused.
  if (!m_pTexture || (direction > 0 ? zoom >= BRUSH_TEMPLATE_MAX_STEP : zoom < 1 - BRUSH_TEMPLATE_MAX_STEP))
    return FALSE;
  zoom += direction > 0 ? 1 : -1;
  ReloadTemplate();
  return TRUE;
}

// Inverts the loaded pixels in place, without reading the file again. The flag lets a later
// ReloadTemplate repeat the inversion.
void CAirBrushTool::ToggleInvert()
{
  m_template.m_bInvert = !m_template.m_bInvert;
  InvertTemplate(m_pTexture.get());
  SyncTexels();
}

void CAirBrushTool::SetCustom(BOOL custom)
{
  m_template.m_bCustom = custom;
  if (!custom)
    RebuildSand();
  else
    ReloadTemplate();
}

// Takes ownership of the texture. Null is allowed and leaves m_texels empty, which makes the
// template dabs do nothing.
void CAirBrushTool::SetTexture(std::unique_ptr<CTiledImage> texture)
{
  m_pTexture = std::move(texture);
  SyncTexels();
}

void CAirBrushTool::ToggleEllipse()
{
  m_bEllipse = !m_bEllipse;
}

void CAirBrushTool::RebuildRadialTable()
{
  m_curve = CBrushCurve(m_template.m_strCurve);
  // The radius is half the longer side. A brush of 200 x 120 gives 100, and PaintTemplateDab
  // expects radius + 1 = 101 entries.
  m_radial = BuildRadialTable(m_curve, std::max(m_nWidth, m_nHeight) / 2);
}

// Copies the texture into one flat byte array so that dabs can read texels without row calls. It
// must run after every change to m_pTexture or its pixels, or the dabs keep painting the old
// pattern. An empty array means there is no usable texture.
void CAirBrushTool::SyncTexels()
{
  m_texels.clear();
  m_nTexW = m_nTexH = 0;
  if (!m_pTexture || m_pTexture->m_nBits == 24)
    return;
  m_nTexW = m_pTexture->m_nWidth;
  m_nTexH = m_pTexture->m_nHeight;
  m_texels.resize(static_cast<std::size_t>(m_nTexW) * m_nTexH);
  for (int y = 0; y < m_nTexH; ++y)
    m_pTexture->ReadRow(m_texels.data() + static_cast<std::size_t>(y) * m_nTexW, y);
}

// Callers must check first that m_texels is not empty, as a width or height of 0 would be a
// division by zero. Negative positions wrap too: x = -1 in a texture 64 wide reads column 63.
BYTE CAirBrushTool::Texel(int x, int y) const
{
  return m_texels[static_cast<std::size_t>(Mod(y, m_nTexH)) * m_nTexW + Mod(x, m_nTexW)];
}

std::vector<BYTE> CAirBrushTool::TexturePreview(int w, int h) const
{
  std::vector<BYTE> out;
  // Texels exist only for a texture that is present and not 24-bit, so this test also covers the
  // palette access below.
  if (m_texels.empty() || w <= 0 || h <= 0)
    return out;
  out.resize(static_cast<std::size_t>(w) * h * 3);
  const RGBQUAD* palette = m_pTexture->m_pPalette;
  BYTE* px = out.data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x, px += 3)
    {
      const RGBQUAD& c = palette[Texel(x, y)];
      px[0] = c.rgbBlue;
      px[1] = c.rgbGreen;
      px[2] = c.rgbRed;
    }
  return out;
}

// Fills an ellipse of 0 into a picture of 255 and keeps the bytes. The size is recorded beside
// them, so a dab can tell when the mask no longer fits the brush.
void CAirBrushTool::BuildEllipseMask()
{
  const int w = m_nWidth, h = m_nHeight;
  CTiledImage mask;
  mask.Create(w, h, 8, 255);
  // The region is switched off for the fill and its former state put back after it, so that it has
  // no influence on the mask's shape.
  const BOOL region = g_paintContext.SetRegionValid(FALSE);
  g_paintContext.FillEllipse(&mask, 0, 0, 0, w, h);
  g_paintContext.SetRegionValid(region);
  m_mask.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    mask.ReadRow(m_mask.data() + static_cast<std::size_t>(y) * w, y);
  m_nMaskW = w;
  m_nMaskH = h;
}

// --- Mouse -----------------------------------------------------------------------------------

void CAirBrushTool::OnLButtonDown(UINT, int x, int y)
{
  CProgramRandom& random = ProgramRandom();
  random.Seed(static_cast<unsigned>(random.Next()));
  CPaintHost& host = PaintHost();
  if (host.GetViewZoom(m_pView) > kMaxZoom)
    return;
  CTiledImage* layer = VisibleActiveLayer();
  if (!layer)
    return;
  // Taken once at the press; all dabs of the stroke use this value.
  m_nPaint = PaintValue(*layer);
  if (m_nMode == 0)
  {
    ValidateTemplateSettings();
    if (DensityBlocks())
      return;
  }
  // The tests that can refuse the press come before this point, so an early return leaves no undo
  // step or capture open. The first dab follows it, so its saved rectangle belongs to the step.
  AppState().m_undo.BeginStep(TRUE);
  host.SetViewCapture(m_pView);
  const POINT at = ToLayer(x, y);
  m_bStroke = TRUE;
  if (m_nMode == 1)
    SprayDotsDab(layer, static_cast<int>(at.x), static_cast<int>(at.y));
  else
    SprayTemplateDab(layer, static_cast<int>(at.x), static_cast<int>(at.y));
}

// During a stroke a move adds a dab and leaves the outline alone. Otherwise it moves the outline,
// and with the right button held it resizes the brush too.
void CAirBrushTool::OnMouseMove(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (m_bStroke)
  {
    CTiledImage* layer = ActiveLayer();
    // A move without the button, the layer or the capture paints nothing, but the stroke stays
    // open until OnLButtonUp ends it.
    if (!(flags & kLeftButton) || !layer || !host.HasViewCapture(m_pView))
      return;
    const POINT at = ToLayer(x, y);
    if (m_nMode == 1)
      SprayDotsDab(layer, static_cast<int>(at.x), static_cast<int>(at.y));
    else
      SprayTemplateDab(layer, static_cast<int>(at.x), static_cast<int>(at.y));
    return;
  }
  if ((flags & kLeftButton) || DensityBlocks())
    return;
  const POINT at = ToLayer(x, y);
  host.SetViewWaitCursorFlag(m_pView, FALSE);
  // Must come before the size and position change, because only the same figure drawn again erases
  // the XOR outline.
  ShowOutline(FALSE);
  // Grows each side by the movement since the last point: a width of 200 and a move of 15 to the
  // right give 215. The mask and the radial table wait for OnRButtonUp, which spares a rebuild at
  // each move.
  if (flags & kRightButton)
  {
    // The same bounds as a size read from the settings: the mask holds
    // side x side bytes.
    m_nWidth = std::clamp(m_nWidth + static_cast<int>(at.x - m_ptBrush.x), 2, kMaxBrushSide);
    m_nHeight = std::clamp(m_nHeight + static_cast<int>(at.y - m_ptBrush.y), 2, kMaxBrushSide);
    // Set by any move with the right button held, so the release is then no longer taken as a
    // click.
    m_bSizeChanged = TRUE;
  }
  m_ptBrush = at;
  ShowOutline(TRUE);
}

void CAirBrushTool::OnLButtonUp(UINT, int, int)
{
  // A stroke that started always ends here, whatever the other page's
  // settings hold: the capture and the merged step never stay open.
  if (!m_bStroke)
    return;
  m_bStroke = FALSE;
  CPaintHost& host = PaintHost();
  if (host.HasViewCapture(m_pView))
    host.ReleaseViewCapture(m_pView);
  host.InvalidateView(m_pView, nullptr, TRUE);
  AppState().m_undo.EndStep();
}

void CAirBrushTool::OnRButtonDown(UINT, int x, int y)
{
  if (m_bStroke)
    return;
  // Erases the outline at the old point before m_ptBrush moves. The new point is also where a
  // resize starts to measure.
  ShowOutline(FALSE);
  m_ptBrush = ToLayer(x, y);
  ShowOutline(TRUE);
  m_bSizeChanged = FALSE;
}

void CAirBrushTool::OnRButtonUp(UINT, int, int)
{
  if (m_bStroke)
    return;
  // No move since the press means a click, which switches the shape. The outline is hidden around
  // the switch because its figure depends on m_bEllipse.
  if (!m_bSizeChanged)
  {
    ShowOutline(FALSE);
    ToggleEllipse();
    if (m_nMode == 0)
      RefreshPage();
    ShowOutline(TRUE);
  }
  // Serves both the end of a resize and a switch to the ellipse. A rectangle ignores the mask, so
  // an outdated one may stay until the next switch.
  if (m_bEllipse)
    BuildEllipseMask();
  RebuildRadialTable();
}

void CAirBrushTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  // The repaint took the outline away; it comes back where it was.
  if (mode == 1 && !m_bStroke && view == m_pView && m_bOutlineShown)
  {
    // DrawOutline flips this flag. Without the reset it would end as hidden while the outline is
    // on the screen.
    m_bOutlineShown = FALSE;
    DrawOutline();
  }
}

void CAirBrushTool::OnCursorLeftView(COstrelView*)
{
  if (!m_bStroke)
    ShowOutline(FALSE);
}

// DrawOutline only toggles, so it is called just when the wanted state differs. show must be
// exactly TRUE or FALSE, as it is compared with the flag directly.
void CAirBrushTool::ShowOutline(BOOL show)
{
  if (m_bOutlineShown != show)
    DrawOutline();
}

BOOL CAirBrushTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
  CPaintHost& host = PaintHost();
  if (hitTest != BRUSH_HTCLIENT)
    host.SetStandardCursor(IDC_ARROW);
  else if (m_pView && ActiveLayer())
    host.SetStandardCursor(AIRBRUSH_CURSOR_CROSS);
  return TRUE;
}

// Drawing the same figure twice in XOR restores the screen, so one routine both shows and erases.
// The flag flips only after the drawing, and a return for lack of a layer or DC leaves it as it
// was.
void CAirBrushTool::DrawOutline()
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  const int l = static_cast<int>(m_ptBrush.x) - m_nWidth / 2, t = static_cast<int>(m_ptBrush.y) - m_nHeight / 2;
  const POINT a = {l, t}, b = {l + m_nWidth, t + m_nHeight};
  POINT ca = {0, 0}, cb = {0, 0};
  host.ViewImageToClient(m_pView, layer, &a, &ca);
  host.ViewImageToClient(m_pView, layer, &b, &cb);
  CDC* dc = host.GetViewDC(m_pView, kXorPen, host.GetRubberBandColor());
  if (!dc)
    return;
  const int cl = static_cast<int>(ca.x), ct = static_cast<int>(ca.y);
  const int cr = static_cast<int>(cb.x), cbt = static_cast<int>(cb.y);
  if (m_bEllipse)
    host.DrawDCEllipse(dc, cl, ct, cr, cbt);
  else
    host.DrawDCRect(dc, cl, ct, cr, cbt);
  POINT centre = {0, 0};
  host.ViewImageToClient(m_pView, layer, &m_ptBrush, &centre);
  const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
  g_paintContext.MoveTo(cx - 5, cy, dc);
  g_paintContext.LineTo(cx + 6, cy, dc);
  g_paintContext.MoveTo(cx, cy - 5, dc);
  g_paintContext.LineTo(cx, cy + 6, dc);
  host.ReleaseViewDC(m_pView, dc);
  m_bOutlineShown = !m_bOutlineShown;
}

// grow is in layer pixels and is added before the conversion to client coordinates; one more
// client pixel on each side covers rounding. The update at the end shows the dab at once.
void CAirBrushTool::Repaint(CTiledImage* layer, int l, int t, int r, int b, int grow)
{
  CPaintHost& host = PaintHost();
  const POINT a = {l - grow, t - grow}, z = {r + grow, b + grow};
  POINT ca = {0, 0}, cz = {0, 0};
  host.ViewImageToClient(m_pView, layer, &a, &ca);
  host.ViewImageToClient(m_pView, layer, &z, &cz);
  const RECT area = {std::max(0, static_cast<int>(ca.x)) - 1, std::max(0, static_cast<int>(ca.y)) - 1,
                     std::max(0, static_cast<int>(cz.x)) + 1, std::max(0, static_cast<int>(cz.y)) + 1};
  host.InvalidateView(m_pView, &area, FALSE);
  host.UpdateView(m_pView);
}

// --- Randomize Dots --------------------------------------------------------------------------

int CAirBrushTool::DotsGridStep(double rx, double ry, int s)
{
  // The spacing grows with the brush from 1.5 to 2.5 dot sizes, and is 2 above a sum of 800. Half
  // sizes of 100 and 100 with s = 10 give 10 * 1.75 = 17.5, rounded to 18.
  const int g = rx + ry > 800 ? 2 * s : RoundHalfAway(s * (1.5 + 0.00125 * (rx + ry)));
  // The step drives the loops in SprayRandomDots, which would not advance with 0.
  return std::max(g, 1);
}

// With d = 3 the pair (centre, rim) is (3, 3) in mode 0, (6, 0) in mode 1 and (0, 6) in mode 2.
// DotChance limits both to 4.
void CAirBrushTool::DotDensities(int mode, int d, int* fc, int* fe)
{
  *fc = mode == 1 ? 2 * d : mode == 2 ? 0 : d;
  *fe = mode == 1 ? 0 : mode == 2 ? 2 * d : d;
}

// Runs in a straight line from the rim density to the centre density, times 10. Centre 6 and rim 0
// become 4 and 0, so F = 0.5 gives 20 in 300. A centre density of 0 counts as 1, so the middle
// still gets some dots.
int CAirBrushTool::DotChance(double F, int fc, int fe)
{
  fc = std::min(fc, 4);
  fe = std::clamp(fe, 0, 4);
  return RoundHalfAway(10 * (F * ((fc == 0 ? 1 : fc) - fe) + fe));
}

// Must use the same grid step as SprayRandomDots, or dots could land outside the rectangle saved
// for undo. A 200 x 200 brush with size 10 has step 18 and reach 10 + 12 + 1 = 23.
int CAirBrushTool::DotsReach() const
{
  const int s = std::max(m_dots.m_nSize, 1);
  // A rim dot moves up to 2g/3 and reaches s beyond its point.
  return s + 2 * DotsGridStep(m_nWidth / 2.0, m_nHeight / 2.0, s) / 3 + 1;
}

void CAirBrushTool::SprayDotsDab(CTiledImage* layer, int x, int y)
{
  // The right and bottom edges are derived from the left and top, so odd sizes keep their full
  // extent: a width of 5 covers x - 2 to x + 2, with r = x + 3 excluded.
  const int l = x - m_nWidth / 2, t = y - m_nHeight / 2, r = l + m_nWidth, b = t + m_nHeight;
  const int reach = DotsReach();
  AppState().m_undo.SaveRectLTRB(l - reach, t - reach, r + reach, b + reach);
  int fc = 0, fe = 0;
  DotDensities(m_dots.m_nMode, m_dots.m_nDensity, &fc, &fe);
  SprayRandomDots(layer, l, t, r, b, m_dots.m_nShape, fc, fe, m_dots.m_nSize, m_dots.m_nChange);
  Repaint(layer, l, t, r, b, reach);
}

// Walks a grid over the rectangle, drops the points outside the inscribed ellipse, lets chance
// pick among the rest and shifts each chosen point at random, which hides the grid.
void CAirBrushTool::SprayRandomDots(CTiledImage* layer, int l, int t, int r, int b, int shape, int fc, int fe,
                                    int size, int change)
{
  const double ry = (b - t) / 2.0, rx = (r - l) / 2.0;
  const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
  if (rx <= 0 || ry <= 0)
    return;
  size = std::max(size, 1);
  const int g = DotsGridStep(rx, ry, size);
  const int J = 2 * g / 3;
  CProgramRandom& random = ProgramRandom();
  for (int y = t; y < b; y += g)
    for (int x = l; x < r; x += g)
    {
      const double ex = (x - cx) / rx, ey = (y - cy) / ry;
      // Is 1 at the centre and falls to 0 at the rim, so it serves both as the ellipse test and as
      // the weight for DotChance. Corners are left out even when the brush outline is a rectangle.
      const double F = 1 - ex * ex - ey * ey;
      if (F <= 0)
        continue;
      if (random.Next() % 300 >= DotChance(F, fc, fe))
        continue;
      const int dx = g_paintContext.RandomOffset(J);
      const int dy = g_paintContext.RandomOffset(J);
      // Any nonzero change draws a type from 0 to 5 and ignores shape. Type 5 has no case in
      // DrawSprayDot and paints nothing.
      const int type = change != 0 ? random.Next() % 6 : shape;
      DrawSprayDot(layer, x + dx, y + dy, size, type, change);
    }
}

// Both ends are included, so x0 = x1 paints one column, and an end before its start paints
// nothing.
void CAirBrushTool::Block(CTiledImage* layer, int x0, int x1, int y0, int y1)
{
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      g_paintContext.DrawDot(layer, m_nPaint, x, y, 1);
}

// n must be at least 1, since it is a divisor below; SprayRandomDots ensures this.
void CAirBrushTool::DrawSprayDot(CTiledImage* layer, int x, int y, int n, int type, int change)
{
  CProgramRandom& random = ProgramRandom();
  if (n != 1)
  {
    if (change == 1)
      n = random.Next() % n + 1;
    else if (change == 2)
      n = n / 2 + random.Next() % (n / 2 + 1) + n % 2;
  }
  switch (type)
  {
  case 0: g_paintContext.DrawDot(layer, m_nPaint, x, y, n); break;
  case 1:
  case 4: DrawSmallDot(layer, x, y, n); break;
  case 2:
  {
    // For n = 10, e is 2 and h is 5: an upright bar 5 wide and 11 high, with arms that reach 5 to
    // each side. The arms share their inner column with the bar.
    const int e = n / 5, h = n / 2;
    Block(layer, x - e, x + e, y - h, y + h);
    Block(layer, x - h, x - e, y - e, y + e);
    Block(layer, x + e, x + h, y - e, y + e);
    break;
  }
  case 3:
  {
    const int h = n / 2;
    // Chooses the edge of the box where the wedge begins: 0 top, 1 bottom, 2 left, 3 right.
    const int side = random.Next() % 4;
    const int e = random.Next() % n;
    // e is below n, so the divisor is at least 1, and e + len stays below n. A length of 0 leaves
    // the first line empty.
    const int len = random.Next() % (n - e);
    // Along the first line the segment runs across the box; every further
    // line widens it by one at both ends, inside the box.
    const int first = side < 2 ? x - h : y - h;
    // With n = 10, e = 3 and len = 4 the first line runs from x - 2 to x + 1, and the widening
    // below stops at x - 5 and x + 5.
    int a = first + e, z = first + e + len - 1;
    for (int line = 0; line <= 2 * h; ++line)
    {
      const int at = side == 0 ? y - h + line : side == 1 ? y + h - line : side == 2 ? x - h + line : x + h - line;
      for (int k = a; k <= z; ++k)
        if (side < 2)
          g_paintContext.DrawDot(layer, m_nPaint, k, at, 1);
        else
          g_paintContext.DrawDot(layer, m_nPaint, at, k, 1);
      a = std::max(a - 1, first);
      z = std::min(z + 1, first + 2 * h);
    }
    break;
  }
  default: break;
  }
}

// Sizes up to 7 have fixed shapes, larger ones are computed. An even size has no middle pixel and
// sits off centre: size 2 covers x - 1 to x, size 4 covers x - 1 to x + 2.
void CAirBrushTool::DrawSmallDot(CTiledImage* layer, int x, int y, int n)
{
  switch (n)
  {
  case 1: Block(layer, x, x, y, y); break;
  case 2: Block(layer, x - 1, x, y - 1, y); break;
  case 3:
    Block(layer, x, x, y - 1, y - 1);
    Block(layer, x, x, y + 1, y + 1);
    Block(layer, x - 1, x + 1, y, y);
    break;
  case 4:
    Block(layer, x, x + 1, y - 1, y - 1);
    Block(layer, x, x + 1, y + 2, y + 2);
    Block(layer, x - 1, x + 2, y, y + 1);
    break;
  case 5:
    g_paintContext.DrawDot(layer, m_nPaint, x, y, 2);
    Block(layer, x - 2, x + 2, y - 1, y + 1);
    break;
  case 6:
    Block(layer, x, x + 1, y - 2, y - 2);
    Block(layer, x, x + 1, y + 3, y + 3);
    Block(layer, x - 1, x + 2, y - 1, y + 2);
    Block(layer, x - 2, x - 2, y, y + 1);
    Block(layer, x + 3, x + 3, y, y + 1);
    break;
  case 7:
    g_paintContext.DrawDot(layer, m_nPaint, x, y, 3);
    Block(layer, x - 2, x + 2, y - 2, y + 2);
    Block(layer, x - 3, x - 3, y - 1, y + 1);
    Block(layer, x + 3, x + 3, y - 1, y + 1);
    break;
  default:
  {
    if (n < 1)
      break;
    const int r = n / 2;
    for (int dy = -r; dy <= r; ++dy)
    {
      // The circle formula would leave a single pixel in the top and bottom rows, so these get a
      // wider end. For n = 8, r is 4: the end rows are 3 pixels wide, the next ones 7 and the
      // middle row 9.
      const int half = dy == -r || dy == r ? static_cast<int>((std::sqrt(2.0 * r - 1) + 1) / 2)
                                           : static_cast<int>(std::sqrt(static_cast<double>(r * r - dy * dy)) + 0.5);
      Block(layer, x - half, x + half, y + dy, y + dy);
    }
    break;
  }
  }
}

// --- Template Dots ---------------------------------------------------------------------------

void CAirBrushTool::SprayTemplateDab(CTiledImage* layer, int x, int y)
{
  if (m_template.m_bCustom)
    PaintTemplateDab(layer, x, y);
  else
    PaintTextureDab(layer, x, y);
  const int l = x - m_nWidth / 2, t = y - m_nHeight / 2;
  Repaint(layer, l, t, l + m_nWidth, t + m_nHeight, 5);
}

// Writes the paint value into every pixel of the W x H block from (l, t)
// that paints(i, j) accepts (row i, column j), row by row through the masked
// span primitive.
template <class Accept>
void CAirBrushTool::StampBlock(CTiledImage* layer, int l, int t, Accept paints)
{
  const int W = m_nWidth, H = m_nHeight;
  // The callers let only 8-bit and 24-bit layers through, so this is 1 or 3.
  const int bpp = layer->m_nBits / 8;
  // The highest of the three colour bytes goes first: 0x030201 is written as 3, 2, 1.
  const BYTE pc[3] = {static_cast<BYTE>((m_nPaint >> 16) & 0xFF), static_cast<BYTE>((m_nPaint >> 8) & 0xFF),
                      static_cast<BYTE>(m_nPaint & 0xFF)};
  std::vector<BYTE> row(static_cast<std::size_t>(W) * bpp);
  for (int i = 0; i < H; ++i)
  {
    int lx = l, len = W;
    layer->ClipRowToRepeat(&lx, t + i, &len);
    if (len <= 0)
      continue;
    // Clipping may move the start of the row, while paints expects columns of the whole block. If
    // l = -5 is clipped to 0, the first pixel read is column 5.
    const int skip = lx - l;
    // The present pixels are read first, so those that paints rejects are written back with their
    // own values.
    layer->ReadRowRepeat(lx, t + i, len, row.data());
    for (int k = 0; k < len; ++k)
    {
      if (!paints(i, skip + k))
        continue;
      BYTE* px = row.data() + static_cast<std::size_t>(k) * bpp;
      if (bpp == 3)
        std::copy(pc, pc + 3, px);
      else
        px[0] = static_cast<BYTE>(m_nPaint);
    }
    CPaintContext::PutSpanMasked(layer, lx, t + i, len, row.data());
  }
}

POINT CAirBrushTool::TextureOffset()
{
  // Texels are looked up by layer position, so without a shift neighbouring dabs continue one
  // pattern. A random shift for each dab lays different parts of the texture over each other.
  if (m_template.m_bPositionFix)
    return {0, 0};
  const int ox = g_paintContext.Random(static_cast<unsigned>(m_nTexW));
  return {ox, g_paintContext.Random(static_cast<unsigned>(m_nTexH))};
}

void CAirBrushTool::PaintTextureDab(CTiledImage* layer, int x, int y)
{
  if (m_template.m_nDensity == 0 || m_texels.empty() || (layer->m_nBits != 24 && layer->m_nBits != 8))
    return;
  const int W = m_nWidth, H = m_nHeight;
  const int l = x - W / 2, t = y - H / 2;
  AppState().m_undo.SaveRectLTRB(l - 1, t - 1, l + W + 1, t + H + 1);
  const POINT o = TextureOffset();
  // A mask of another size would be read with the wrong row length. This can happen when a dab
  // comes before the right button's release has rebuilt it; the dab then fills the rectangle.
  const BYTE* mask = m_bEllipse && m_nMaskW == W && m_nMaskH == H ? m_mask.data() : nullptr;
  const int ox = static_cast<int>(o.x) + l, oy = static_cast<int>(o.y) + t;
  StampBlock(layer, l, t, [&](int i, int j) {
    return !(mask && mask[static_cast<std::size_t>(i) * W + j]) && Texel(ox + j, oy + i) != 0;
  });
}

// Stretches the shorter side to the longer one, so the radial curve forms ellipses that fit the
// brush. A 200 x 100 brush has sy = 2, and a point 40 rows below the centre reads the table at 80.
void CAirBrushTool::PaintTemplateDab(CTiledImage* layer, int x, int y)
{
  if (m_texels.empty() || (layer->m_nBits != 24 && layer->m_nBits != 8))
    return;
  const int W = m_nWidth, H = m_nHeight, M = std::max(W, H);
  const double sx = static_cast<double>(M) / W, sy = static_cast<double>(M) / H;
  // Can be one less than half the side: W = 4 with H = 5 gives hx = 1. The extra pixel around the
  // rectangle saved for undo covers this shift.
  const int hx = W * (M / 2) / M, hy = (M / 2) * H / M;
  AppState().m_undo.SaveRectLTRB(x - W / 2 - 1, y - H / 2 - 1, x - W / 2 + W + 1, y - H / 2 + H + 1);
  // The table follows the brush size; the corners beyond its radius read
  // its last entry.
  if (static_cast<int>(m_radial.size()) != M / 2 + 1)
    RebuildRadialTable();
  const int last = static_cast<int>(m_radial.size()) - 1;
  const POINT o = TextureOffset();
  const BYTE* mask = m_bEllipse && m_nMaskW == W && m_nMaskH == H ? m_mask.data() : nullptr;
  const int l = x - hx, t = y - hy;
  const int ox = static_cast<int>(o.x) + l, oy = static_cast<int>(o.y) + t;
  // Squared column distances do not depend on the row, so they are computed once for the dab.
  std::vector<int> qx(static_cast<std::size_t>(W));
  for (int j = 0; j < W; ++j)
  {
    const int dx = static_cast<int>((j - hx) * sx);
    qx[j] = dx * dx;
  }
  int row = -1, qy = 0;
  StampBlock(layer, l, t, [&](int i, int j) {
    if (mask && mask[static_cast<std::size_t>(i) * W + j])
      return false;
    // StampBlock asks row by row, so the squared row distance is computed only when the row
    // changes.
    if (i != row)
    {
      const int dy = static_cast<int>((i - hy) * sy);
      row = i;
      qy = dy * dy;
    }
    const int q = std::min(qx[j] + qy, 1000000);
    const int level = m_radial[std::min(RoundHalfAway(std::sqrt(static_cast<double>(q))), last)];
    // A higher texel needs a higher curve level before the pixel is painted, so the curve decides
    // how much of the template shows at each distance.
    return level > Texel(ox + j, oy + i);
  });
}
