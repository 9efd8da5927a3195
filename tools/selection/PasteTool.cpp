// The floating paste tool: frame, handles, drags, keys, preview and stamp.
#include "tools/selection/PasteTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "tools/selection/PasteImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kXorPen = 7;           // R2_XORPEN
constexpr int kStatusFormat = 34;    // "Angle=%5.2f, X=%5.2f%c, Y=%5.2f%c"
constexpr int kRotateCursor = 222;
constexpr int kMoveCursor = 206;
constexpr int kCrossCursor = 205;
constexpr int kSizeWE = 32644, kSizeNS = 32645, kSizeNWSE = 32642, kSizeNESW = 32643;
constexpr UINT kShiftFlag = 4; // MK_SHIFT
constexpr int kAltKey = 18;    // VK_MENU
constexpr const char* kSection = "Paste";

POINT Rounded(double x, double y)
{
  return {RoundHalfAway(x), RoundHalfAway(y)};
}

// Alternate-rule inside test of a point against a closed polygon.
bool InsidePolygon(const POINT* p, int n, double x, double y)
{
  bool in = false;
  // j trails i by one vertex, so the closing edge from the last point to the first is tested too.
  // The first comparison lets through just the edges that cross height y; a horizontal edge fails
  // it, which also keeps the division from meeting a zero height.
  for (int i = 0, j = n - 1; i < n; j = i++)
    if ((p[i].y > y) != (p[j].y > y) &&
        x < static_cast<double>(p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
      in = !in;
  return in;
}
} // namespace

// --- Keys ---------------------------------------------------------------------------

void PASTEKEYS::Load()
{
  m_nInclude = static_cast<int>(GetProfileInt(kSection, "m_nInclude", 0));
  // The stored count is clamped to the array size, so the loop below cannot write past m_aColors.
  const int count = std::clamp(static_cast<int>(GetProfileInt(kSection, "Colors", 0)), 0, kMaxColors);
  m_bSelectColor = static_cast<int>(GetProfileInt(kSection, "m_bSelectColor", 0)) != 0;
  m_nColors = 0;
  for (int i = 0; i < count; ++i)
  {
    const std::string text = GetProfileString(kSection, ("Color" + std::to_string(i)).c_str(), "");
    int r = 0, g = 0, b = 0;
    // The first absent or malformed entry ends the list, and m_nColors counts what was really
    // read: a stored count of 5 with Color2 missing gives two keys.
    if (text.empty() || std::sscanf(text.c_str(), "%d %d %d", &r, &g, &b) != 3)
      break;
    m_aColors[m_nColors++] = RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
  }
  m_bKeyboardLocation = FALSE;
  m_bRebuildPending = FALSE;
}

// Entries left in the profile by an earlier, longer list are not deleted. They do no harm, since
// Load reads the count first and stops there.
void PASTEKEYS::Save() const
{
  WriteProfileInt(kSection, "m_nInclude", m_nInclude);
  WriteProfileInt(kSection, "Colors", m_nColors);
  WriteProfileInt(kSection, "m_bSelectColor", m_bSelectColor);
  for (int i = 0; i < m_nColors; ++i)
  {
    char text[40];
    std::snprintf(text, sizeof text, "%d %d %d", GetRValue(m_aColors[i]), GetGValue(m_aColors[i]),
                  GetBValue(m_aColors[i]));
    WriteProfileString(kSection, ("Color" + std::to_string(i)).c_str(), text);
  }
}

BOOL PASTEKEYS::Add(COLORREF colour)
{
  if (m_nColors >= kMaxColors || std::find(m_aColors, m_aColors + m_nColors, colour) != m_aColors + m_nColors)
    return FALSE;
  m_aColors[m_nColors++] = colour;
  return TRUE;
}

BOOL PASTEKEYS::Remove(int i)
{
  if (i < 0 || i >= m_nColors)
    return FALSE;
  // The copy runs forward onto an earlier place, which std::copy allows. With keys A B C D and i =
  // 1 the list becomes A C D; the old D stays in slot 3, beyond m_nColors, where it is not read.
  std::copy(m_aColors + i + 1, m_aColors + m_nColors, m_aColors + i);
  --m_nColors;
  return TRUE;
}

// --- The tool -----------------------------------------------------------------------

CPasteTool::CPasteTool()
{
  // The keys are loaded before the page is made, since the page is handed this tool and shows its
  // m_keys.
  m_keys.Load();
  AttachPage(MakeToolPage("CCmdPasteProperty", *this));
}

CPasteTool::~CPasteTool()
{
  m_keys.Save();
}

void CPasteTool::Begin(CTiledImage* image, CTiledImage* mask, POINT client, POINT layer)
{
  m_pSrcImage = image;
  m_pSrcMask = mask;
  // Needs the source pair set just above. The centre may follow afterwards, because neither the
  // mask nor the transform depends on it.
  BuildPasteMask();
  m_ptCentreClient = client;
  m_ptCentre = layer;
}

void CPasteTool::RefreshPage()
{
  // The cast gives null for a page that is absent or does not derive from CPastePageLink, so the
  // tool also runs without one.
  if (auto* link = dynamic_cast<CPastePageLink*>(GetPage()))
    link->RefreshPage();
}

void CPasteTool::InvalidateView(BOOL erase)
{
  CPaintHost& host = PaintHost();
  if (m_pView && host.IsViewWindow(m_pView))
    host.InvalidateView(m_pView, nullptr, erase);
}

POINT CPasteTool::ToLayer(CTiledImage* layer, POINT client)
{
  // p starts as the client point, so the result is defined even if the mapping leaves it
  // untouched.
  POINT p = client;
  PaintHost().ViewClientToImage(m_pView, layer, &client, &p);
  return p;
}

void CPasteTool::FollowScreen(CTiledImage* layer)
{
  // The client point is the master here: after a scroll or zoom the image stays where it is on the
  // screen and its layer position changes instead.
  m_ptCentre = ToLayer(layer, m_ptCentreClient);
}

void CPasteTool::ApplyTransform()
{
  // The old pair is freed before the new one is built, so the two do not take up memory together.
  m_pFloatImage.reset();
  m_pFloatMask.reset();
  try
  {
    TransformPasteSource(m_pSrcImage, m_pSrcMask, m_dScaleX, m_dScaleY, m_dAngle, &m_pFloatImage, &m_pFloatMask);
  }
  catch (...)
  {
    // The failure may come after one of the two was made. Dropping both keeps the rule that
    // RenderPreview, GetColorAt and Commit rest on: they test the image alone and then use the
    // mask as well.
    m_pFloatImage.reset();
    m_pFloatMask.reset();
    ReportCaughtException();
  }
}

void CPasteTool::BuildPasteMask()
{
  try
  {
    BuildPasteMaskRows(m_pSrcImage, m_pSrcMask, m_keys.m_aColors, m_keys.m_nColors, m_keys.m_nInclude,
                       m_keys.m_bSelectColor);
  }
  catch (...)
  {
    ReportCaughtException();
  }
  // Runs after a caught failure too, so the floating pair is made from whatever the source mask
  // then holds.
  ApplyTransform();
  InvalidateView(TRUE);
}

// Fills m_aHandles in client pixels: 0 is the centre, 1 to 8 run round the frame from the middle
// of the right side over the top right corner, and 9 is the rotation handle. Odd numbers up to 7
// are side middles, even ones corners; OnMouseMove picks its scaling by this numbering.
void CPasteTool::ComputeHandles(double angle, double scaleX, double scaleY)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  const int w = m_pSrcImage ? m_pSrcImage->m_nWidth : 0, h = m_pSrcImage ? m_pSrcImage->m_nHeight : 0;
  const double hw = w * 0.5 * scaleX, hh = h * 0.5 * scaleY;
  const POINT c = m_ptCentre;
  const double offsets[9][2] = {{hw, 0},   {hw, -hh},  {0, -hh}, {-hw, -hh}, {-hw, 0},
                                {-hw, hh}, {0, hh},    {hw, hh}, {hw, 0}};
  const double cs = std::cos(angle), sn = std::sin(angle);
  CPaintHost& host = PaintHost();
  host.ViewImageToClient(m_pView, layer, &c, &m_aHandles[0]);
  for (int k = 0; k < 9; ++k)
  {
    // Each corner rounded in the unturned frame, then turned and rounded.
    const POINT at = Rounded(c.x + offsets[k][0], c.y + offsets[k][1]);
    // Since y grows downwards, a positive angle turns the frame clockwise on the screen: at a
    // quarter turn the right middle handle (hw, 0) lands at (0, hw), below the centre.
    const double dx = at.x - c.x, dy = at.y - c.y;
    const POINT turned = Rounded(c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs);
    host.ViewImageToClient(m_pView, layer, &turned, &m_aHandles[k + 1]);
  }
  // Handle 9 was placed on handle 1 by the last offset. The 40 pixels are added after the mapping
  // to client coordinates, so the arm has the same length at every zoom.
  m_aHandles[9].x += RoundHalfAway(40 * cs);
  m_aHandles[9].y += RoundHalfAway(40 * sn);
}

void CPasteTool::DrawFrame(double angle, double scaleX, double scaleY)
{
  ComputeHandles(angle, scaleX, scaleY);
  CPaintHost& host = PaintHost();
  // The handles above are recomputed even when the frame is hidden, because OnSetCursor still
  // finds the parts through them.
  if (m_bShowFrame)
    if (CDC* dc = host.GetViewDC(m_pView, kXorPen, 0))
    {
      host.SelectDCPen(dc, DC_PEN_DOT, 1, 0);
      host.SelectDCBrush(dc, 0xC0C0C0);
      const POINT* p = m_aHandles;
      host.DrawDCLine(dc, p[9].x, p[9].y, p[1].x, p[1].y);
      // The path visits the four corners and begins and ends at handle 1, so the right side is
      // drawn as two halves. No line may be drawn twice, because XOR would wipe it out again.
      const int outline[] = {1, 2, 4, 6, 8, 1};
      for (int k = 0; k + 1 < 6; ++k)
        host.DrawDCLine(dc, p[outline[k]].x, p[outline[k]].y, p[outline[k + 1]].x, p[outline[k + 1]].y);
      for (int k = 1; k <= 9; ++k)
        host.DrawDCEllipse(dc, p[k].x - 4, p[k].y - 4, p[k].x + 4, p[k].y + 4);
      host.ReleaseViewDC(m_pView, dc);
    }
  char text[120];
  // The text from the string table must take three doubles and two characters in this order. A
  // scale of 1.5 shows as 150.00% and an angle of a quarter of pi as 45.00.
  std::snprintf(text, sizeof text, LoadString(kStatusFormat).c_str(), angle * 180 / kPi, scaleX * 100, '%',
                scaleY * 100, '%');
  g_paintContext.SetStatusText(text);
}

void CPasteTool::SetTransform(double scaleX, double scaleY, double angle, BOOL redraw)
{
  m_dScaleX = scaleX;
  m_dScaleY = scaleY;
  m_dAngle = angle;
  if (redraw)
    InvalidateView(TRUE);
}

void CPasteTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (mode == 2)
  {
    PaintHost().InvalidateView(view, nullptr, FALSE);
    return;
  }
  // The view composes into its back buffer, so whatever a tool drew before
  // composing is gone: the frame is drawn once, after.
  if (mode != 1 || m_keys.m_bKeyboardLocation)
    return;
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  if (!layer)
    return;
  // The layer centre must be brought up to date before DrawFrame, which places the handles from
  // it.
  FollowScreen(layer);
  // With the mouse captured no frame is drawn here: a move drag shows the image without it, and in
  // a handle drag OnMouseMove XORs the frame itself.
  if (!PaintHost().HasViewCapture(m_pView))
    DrawFrame(m_dAngle, m_dScaleX, m_dScaleY);
}

void CPasteTool::RenderPreview(COstrelView* view, CTiledImage*, BITMAPINFO* info, BYTE* bits, int left, int top,
                               int right, int bottom)
{
  // Cleared before the checks, so an early return leaves an empty box and not the one of the last
  // paint.
  m_rcDrawn = {0, 0, 0, 0};
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  if (m_keys.m_bKeyboardLocation || view != m_pView || !layer || !m_pFloatImage || !info || !bits)
    return;
  FollowScreen(layer);
  const BITMAPINFOHEADER& header = info->bmiHeader;
  const int width = header.biWidth, height = std::abs(header.biHeight), depth = header.biBitCount;
  if ((depth != 8 && depth != 24) || width <= 0 || height <= 0 || right <= left || bottom <= top)
    return;
  CTiledImage& F = *m_pFloatImage;
  const int W = F.m_nWidth, H = F.m_nHeight;
  // The half sizes are cut to whole pixels: a width of 5 centred on 10 covers columns 8 to 12.
  // GetColorAt, Commit and StampAtLocation halve in the same way and must stay in step with this.
  const int fl = m_ptCentre.x - W / 2, ft = m_ptCentre.y - H / 2;
  CPaintHost& host = PaintHost();
  const int cols = std::min(width, right - left), rows = std::min(height, bottom - top);
  // Each display pixel shows the layer pixel its client point maps to; the
  // mapping is separable.
  std::vector<int> column(static_cast<std::size_t>(cols));
  // The bounds start inside out, so the first hit sets them; without a hit they fail the test at
  // the end and m_rcDrawn stays empty.
  int drawnLeft = INT32_MAX, drawnRight = INT32_MIN, drawnTop = INT32_MAX, drawnBottom = INT32_MIN;
  for (int dx = 0; dx < cols; ++dx)
  {
    POINT client{left + dx, top}, pixel;
    host.ViewClientToImage(view, layer, &client, &pixel);
    column[dx] = pixel.x - fl;
    if (column[dx] >= 0 && column[dx] < W)
    {
      drawnLeft = std::min(drawnLeft, left + dx);
      drawnRight = std::max(drawnRight, left + dx + 1);
    }
  }
  // The colour each floating value shows in the display's depth.
  BYTE map[256];
  const bool indexedDisplay = depth == 8;
  if (indexedDisplay && F.m_nBits != 24)
  {
    // With equal palettes, or with two 1-bit images, the index passes straight through; otherwise
    // each entry takes the nearest display colour. In the other cases map stays unset, and the
    // pixel loop does not read it there.
    const bool same = PalettesEqual(F, *layer) || (F.m_nBits == 1 && layer->m_nBits == 1);
    for (int i = 0; i < 256; ++i)
    {
      const RGBQUAD& q = F.m_pPalette[i];
      map[i] = static_cast<BYTE>(same ? i : NearestPaletteIndex(info->bmiColors, 256, q.rgbBlue, q.rgbGreen, q.rgbRed));
    }
  }
  CNearestIndexCache nearest(info->bmiColors, 256);
  // Bitmap rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 15 bytes and take
  // 16.
  const int bpp = depth / 8, stride = (width * bpp + 3) & ~3, fb = F.GetBytesPerPixel();
  std::vector<BYTE> from(static_cast<std::size_t>(W) * fb), shown(static_cast<std::size_t>(W));
  int loaded = -1;
  for (int dy = 0; dy < rows; ++dy)
  {
    POINT client{left, top + dy}, pixel;
    host.ViewClientToImage(view, layer, &client, &pixel);
    const int fy = pixel.y - ft;
    if (fy < 0 || fy >= H)
      continue;
    drawnTop = std::min(drawnTop, top + dy);
    drawnBottom = std::max(drawnBottom, top + dy + 1);
    // When the view is enlarged, several display rows show the same floating row, which is then
    // read once.
    if (fy != loaded)
    {
      F.ReadRow(from.data(), fy);
      m_pFloatMask->ReadRow(shown.data(), fy);
      loaded = fy;
    }
    // A positive biHeight marks a bitmap stored bottom row first: of 100 rows, display row 0 is
    // then row 99 in memory.
    BYTE* row = bits + static_cast<std::size_t>(header.biHeight > 0 ? height - 1 - dy : dy) * stride;
    for (int dx = 0; dx < cols; ++dx)
    {
      // A column off the image, or a mask value at or above the limit, leaves the display pixel as
      // the view composed it.
      const int fx = column[dx];
      if (fx < 0 || fx >= W || shown[fx] >= PASTE_OPAQUE_BELOW)
        continue;
      const BYTE* f = &from[static_cast<std::size_t>(fx) * fb];
      BYTE* d = row + static_cast<std::size_t>(dx) * bpp;
      if (!indexedDisplay)
      {
        if (fb == 3)
          std::copy_n(f, 3, d);
        else
        {
          const RGBQUAD& q = F.m_pPalette[f[0]];
          d[0] = q.rgbBlue;
          d[1] = q.rgbGreen;
          d[2] = q.rgbRed;
        }
      }
      else
        d[0] = fb == 3 ? nearest.Find(f[0], f[1], f[2]) : map[f[0]];
    }
  }
  if (drawnLeft < drawnRight && drawnTop < drawnBottom)
    m_rcDrawn = {drawnLeft, drawnTop, drawnRight, drawnBottom};
}

void CPasteTool::OnNotify(int code, int a, int)
{
  if (code == TOOL_NOTIFY_FORE_COLOR)
    AddColor(static_cast<COLORREF>(a));
}

// Besides the cursor this settles m_nHandle, the part a press will take hold of; OnLButtonDown
// makes no hit test of its own.
BOOL CPasteTool::OnSetCursor(CWnd*, UINT, UINT)
{
  if (m_keys.m_bKeyboardLocation)
    return FALSE;
  CPaintHost& host = PaintHost();
  // A drag keeps the part it took hold of.
  if (host.HasViewCapture(m_pView))
    return TRUE;
  const POINT at = host.GetViewCursorPos(m_pView);
  const RECT box = {at.x - 4, at.y - 4, at.x + 4, at.y + 4};
  auto inBox = [&](POINT p) { return p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom; };
  // The first hit wins. On a small frame with overlapping handles the lowest number is taken, and
  // the handles come before the rotation handle and the inside.
  for (int k = 1; k <= 8; ++k)
    if (inBox(m_aHandles[k]))
    {
      m_nHandle = k;
      double a = std::atan2(m_aHandles[k].y - m_aHandles[0].y, m_aHandles[k].x - m_aHandles[0].x) * 180 / kPi;
      if (a < 0)
        a += 360;
      // Sectors of 45 degrees are centred on the eight directions, and opposite ones share a
      // cursor. 350 degrees gives 372.5 / 45, cut to 8, and 8 % 4 is 0, the horizontal arrow. As
      // the angle is taken from the turned handles, the arrows follow the rotation.
      const int sector = static_cast<int>((a + 22.5) / 45);
      static const int cursors[4] = {kSizeWE, kSizeNWSE, kSizeNS, kSizeNESW};
      host.SetStandardCursor(cursors[sector % 4]);
      return TRUE;
    }
  if (inBox(m_aHandles[9]))
  {
    m_nHandle = 9;
    host.SetResourceCursor(kRotateCursor);
  }
  else if (InsidePolygon(m_aHandles + 1, 8, at.x, at.y))
  {
    // Handles 1 to 8 lie in order round the frame, so they can serve as its polygon.
    m_nHandle = 0;
    host.SetResourceCursor(kMoveCursor);
  }
  else
  {
    m_nHandle = -1;
    host.SetResourceCursor(kCrossCursor);
  }
  return TRUE;
}

void CPasteTool::OnLButtonDown(UINT, int x, int y)
{
  // A press that hit nothing takes no capture, and without capture OnMouseMove and OnLButtonUp do
  // nothing.
  if (m_nHandle < 0 || m_nHandle > 9)
  {
    m_nHandle = -1;
    return;
  }
  CPaintHost& host = PaintHost();
  m_ptLast = {x, y};
  host.SetViewWaitCursorFlag(m_pView, FALSE);
  host.SetViewCapture(m_pView);
}

void CPasteTool::OnMouseMove(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  if (!host.HasViewCapture(m_pView) || !layer || !m_pSrcImage)
    return;
  if (m_nHandle == 0)
  {
    // Both centres move: the client one by the mouse distance, the layer one by the mapped
    // distance. At a fourfold zoom, 8 client pixels are 2 layer pixels.
    const POINT now = ToLayer(layer, {x, y}), before = ToLayer(layer, m_ptLast);
    m_ptCentreClient.x += x - m_ptLast.x;
    m_ptCentreClient.y += y - m_ptLast.y;
    m_ptCentre.x += now.x - before.x;
    m_ptCentre.y += now.y - before.y;
    RECT client = {0, 0, 0, 0};
    host.GetViewClientRect(m_pView, &client);
    if (m_rcDrawn.left < client.right && client.left < m_rcDrawn.right && m_rcDrawn.top < client.bottom &&
        client.top < m_rcDrawn.bottom)
      host.InvalidateView(m_pView, nullptr, TRUE);
  }
  else if (m_nHandle >= 1 && m_nHandle <= 9)
  {
    const double w = m_pSrcImage->m_nWidth, h = m_pSrcImage->m_nHeight;
    // This pass XORs away the frame now showing, so it must come before the transform changes; the
    // DrawFrame at the end puts the new one up. It also refreshes m_aHandles[0], which the next
    // line reads.
    DrawFrame(m_dAngle, m_dScaleX, m_dScaleY);
    const POINT centre = ToLayer(layer, m_aHandles[0]), m = ToLayer(layer, {x, y});
    const double dx = m.x - centre.x, dy = m.y - centre.y, len = std::hypot(dx, dy);
    switch (m_nHandle)
    {
    case 1:
    case 5:
      // The plain distance from the centre counts, whatever its direction: for a width of 100, a
      // mouse 75 layer pixels away gives 1.5. It cannot turn negative, so a drag across the centre
      // does not mirror the image.
      m_dScaleX = len / (w / 2);
      break;
    case 3:
    case 7:
      m_dScaleY = len / (h / 2);
      break;
    case 9:
    {
      double theta = std::atan2(dy, dx);
      if (flags & kShiftFlag)
      {
        if (theta < 0)
          theta += 2 * kPi;
        // Rounds to the nearest eighth of a turn. 100 degrees gives k = 2 with 10 left over and
        // stays at 90; 120 degrees leaves 30, more than 22.5, and goes to 135.
        int k = static_cast<int>(theta * 4 / kPi);
        if (theta - k * kPi / 4 > kPi / 8)
          ++k;
        theta = k * kPi / 4;
      }
      m_dAngle = theta;
      break;
    }
    default:
    {
      // A corner sets both scales. Taking the frame's angle off the mouse direction splits the
      // distance along the image's own sides: unturned, 100 by 100 and a mouse at (60, 40) from
      // the centre, the scales are 1.2 and 0.8.
      const double beta = std::atan2(dy, dx);
      m_dScaleX = std::fabs(len * std::cos(beta - m_dAngle)) / (w / 2);
      m_dScaleY = std::fabs(len * std::sin(beta - m_dAngle)) / (h / 2);
      break;
    }
    }
    // Neither side may fall below 2 layer pixels, so a mouse on the centre does not leave a scale
    // of zero. For a width of 100 the least scale is 0.02.
    if (w * m_dScaleX < 2)
      m_dScaleX = 2 / w;
    if (h * m_dScaleY < 2)
      m_dScaleY = 2 / h;
    DrawFrame(m_dAngle, m_dScaleX, m_dScaleY);
  }
  m_ptLast = {x, y};
}

void CPasteTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  host.ReleaseViewCapture(m_pView);
  host.SetWaitCursorOnDraw(m_pView);
  host.InvalidateView(m_pView, nullptr, TRUE);
  // During a handle drag just the numbers and the frame change; the costly rebuild of the pixels
  // waits for the release. A move leaves the pixels as they are and needs none.
  if (m_nHandle >= 1 && m_nHandle <= 9)
    ApplyTransform();
}

void CPasteTool::OnKeyDown(UINT key, UINT, UINT)
{
  switch (key)
  {
  case ' ':
    Commit();
    return;
  case 'D':
    m_bShowFrame = !m_bShowFrame;
    InvalidateView(TRUE);
    return;
  case 'H':
  case 'V':
    // The source is mirrored, not the floating image, so the flip runs along the image's own axes
    // before scale and rotation. Image and mask must be mirrored together to stay in register.
    if (m_pSrcImage)
      g_paintContext.MirrorImage(m_pSrcImage, key == 'H');
    if (m_pSrcMask)
      g_paintContext.MirrorImage(m_pSrcMask, key == 'H');
    break;
  case 'R':
  {
    double theta = m_dAngle;
    if (theta < 0)
      theta += 2 * kPi;
    // Goes to the next multiple of 45 degrees above the present angle, then back into the range up
    // to 180: 30 becomes 45, and 180 becomes 225, kept as -135.
    theta = (std::floor(theta * 4 / kPi) + 1) * kPi / 4;
    if (theta > kPi)
      theta -= 2 * kPi;
    m_dAngle = theta;
    break;
  }
  default:
    return;
  }
  ApplyTransform();
  InvalidateView(TRUE);
}

void CPasteTool::OnSysKeyUp(UINT key, UINT, UINT)
{
  // Keys added while Alt was down are applied together here, so picking several costs one rebuild.
  if (key == static_cast<UINT>(kAltKey) && m_keys.m_bRebuildPending)
  {
    m_keys.m_bRebuildPending = FALSE;
    BuildPasteMask();
  }
}

int CPasteTool::GetColorAt(int x, int y, int* index, COLORREF* colour)
{
  if (!m_pFloatImage)
    return -1;
  CTiledImage& F = *m_pFloatImage;
  // The inverse of the placement: with a width of 10 centred on 50, layer column 45 is floating
  // column 0.
  const int fx = x + F.m_nWidth / 2 - m_ptCentre.x, fy = y + F.m_nHeight / 2 - m_ptCentre.y;
  if (fx < 0 || fy < 0 || fx >= F.m_nWidth || fy >= F.m_nHeight)
    return -1;
  DWORD shown = 0, raw = 0;
  m_pFloatMask->GetPixelRaw(&shown, fx, fy);
  if (shown != 0)
    return -1;
  F.GetPixelRaw(&raw, fx, fy);
  // A raw 24-bit pixel holds blue in its lowest byte, while COLORREF holds red there, hence the
  // shifts. The index of -1 says there is no palette entry.
  if (F.m_nBits == 24)
  {
    *colour = RGB(raw >> 16, raw >> 8, raw);
    *index = -1;
  }
  else
  {
    const RGBQUAD& q = F.m_pPalette[raw & 0xFF];
    *colour = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    *index = static_cast<int>(raw & 0xFF);
  }
  return 0;
}

void CPasteTool::MergePalette()
{
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  if (!layer || !m_pFloatImage)
    return;
  m_bSamePalette = MergePastePalette(*m_pFloatImage, *layer);
}

void CPasteTool::Commit()
{
  if (!m_pFloatImage)
    return;
  // The palette is merged once in the tool's life, at the first stamp; later stamps take the
  // layer's palette as they find it.
  if (!m_bMerged)
  {
    MergePalette();
    m_bMerged = TRUE;
  }
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  if (!layer)
    return;
  layer->m_bModified = TRUE;
  InvalidateView(TRUE);
  // The identity map holds only for the layer being stamped: another 8-bit
  // layer may carry another palette.
  m_bSamePalette = PalettesEqual(*m_pFloatImage, *layer);
  CTiledImage& F = *m_pFloatImage;
  try
  {
    // The same top left corner as in RenderPreview, so the stamp lands where the preview shows the
    // image.
    StampPasteImage(*layer, F, *m_pFloatMask, m_ptCentre.x - F.m_nWidth / 2, m_ptCentre.y - F.m_nHeight / 2,
                    m_bSamePalette);
  }
  catch (...)
  {
    ReportCaughtException();
  }
}

void CPasteTool::AddColor(COLORREF colour)
{
  if (!m_keys.Add(colour))
    return;
  // The high bit means the key is down. With Alt held the new key is just listed, and OnSysKeyUp
  // does the rebuild.
  if (PaintHost().GetKeyState(kAltKey) & 0x8000)
  {
    m_keys.m_bRebuildPending = TRUE;
    RefreshPage();
    return;
  }
  // The rebuild below covers the keys still waiting as well, so nothing remains for OnSysKeyUp.
  m_keys.m_bRebuildPending = FALSE;
  BuildPasteMask();
  RefreshPage();
}

void CPasteTool::RemoveColor(int i)
{
  if (!m_keys.Remove(i))
    return;
  BuildPasteMask();
  RefreshPage();
}

void CPasteTool::ResetColors()
{
  // Resetting the count is enough, as entries beyond it are not read.
  m_keys.m_nColors = 0;
  BuildPasteMask();
  RefreshPage();
}

void CPasteTool::SetSelectColor(BOOL on)
{
  m_keys.m_bSelectColor = on;
  BuildPasteMask();
  RefreshPage();
}

void CPasteTool::SetInclude(int include)
{
  m_keys.m_nInclude = include;
  BuildPasteMask();
}

void CPasteTool::SetKeyboardLocation(BOOL on)
{
  const BOOL wasOn = m_keys.m_bKeyboardLocation;
  m_keys.m_bKeyboardLocation = on;
  // Just the change from off to on resets the transform. Switching off again does not bring back
  // the former scale and angle.
  if (on && !wasOn)
  {
    // The floating image must match the plain transform the coordinates
    // refer to.
    SetTransform(1.0, 1.0, 0, TRUE);
    ApplyTransform();
  }
  InvalidateView(TRUE);
  RefreshPage();
}

void CPasteTool::StampAtLocation(int xc, int yc, int xm, int ym)
{
  if (!m_pFloatImage)
    return;
  // Puts the image's left edge at xm - xc: with a width of 10, xc = 2 and xm = 30 the centre is
  // 33, the left edge 28, and column 2 falls on 30. While typed placement is on, the draw methods
  // return before FollowScreen, so the screen position does not overwrite this centre.
  m_ptCentre = {m_pFloatImage->m_nWidth / 2 + xm - xc, m_pFloatImage->m_nHeight / 2 + ym - yc};
  OnKeyDown(' ', 1, 0);
}

void StartPasteTool(CTiledImage* image, CTiledImage* mask, POINT client, POINT layer)
{
  // The current tool goes first: if it is a paste tool, its destructor saves the colour keys that
  // the new tool's constructor then loads.
  g_paintContext.DeleteCurrentTool();
  auto* tool = new CPasteTool;
  tool->m_nCommandID = 57637;
  g_paintContext.m_pTool = tool;
  tool->Begin(image, mask, client, layer);
}
