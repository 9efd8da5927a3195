/*
 * Draws lines, shapes, blits, DIBs and text into a 32-bit QImage through a device context with
 * GDI-style state: selected pen, brush, font and bitmap, raster operation, viewport origin and
 * clip. The drawing calls take logical coordinates and add the viewport origin to reach device
 * pixels, where the clip is kept and applied. Wide lines and outlines become a path, then a mask,
 * then single pixels, so that a raster operation meets a pixel once; thin solid lines write
 * straight into the image. Drawing also widens a dirty rectangle, which TakeDirtyRect hands out
 * and resets. Selected objects and images are held by pointer and must outlive their selection.
 */
#include "platform/gui/Dc.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The order is fixed by SelectStockObject, which indexes the pens from WHITE_PEN and the brushes
// directly by their stock number. The CDC constructors also rely on it: pen 1 is the black default
// and brush 0 the white one.
CPen g_stockPens[3] = {CPen(PS_SOLID, 1, 0xFFFFFF), CPen(PS_SOLID, 1, 0), CPen(PS_NULL, 1, 0)};
CBrush g_stockBrushes[6] = {CBrush(0xFFFFFF), CBrush(0xC0C0C0), CBrush(0x808080),
                            CBrush(0x404040), CBrush(0x000000), CBrush()};

// Static objects of one source file are constructed in the order of their definition, so this must
// stay below g_stockBrushes; placed above, it would write to a brush whose constructor has yet to
// run.
struct StockInit
{
  StockInit() { g_stockBrushes[NULL_BRUSH].m_nStyle = BS_NULL; }
} g_stockInit;

// Cosmetic pen patterns: lengths of on and off runs, starting with on.
const std::vector<int>& StylePattern(int style)
{
  // The dashed patterns have an even number of runs, so on and off still alternate when the
  // pattern wraps. The empty solid pattern is the signal by which ThinLine and PolyPolyline choose
  // the direct pixel path.
  static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3}, solid{};
  switch (style)
  {
  case PS_DASH: return dash;
  case PS_DOT: return dot;
  case PS_DASHDOT: return dashDot;
  case PS_DASHDOTDOT: return dashDotDot;
  default: return solid;
  }
}

// Whether the pen is down at position pos of the endlessly repeated pattern. With 9, 6, 3, 6 (24
// in all), position 40 wraps to 16; less 9 and 6 that leaves 1, inside the third run, which has an
// even index and so is on. The pattern must not be empty, since its total is the divisor.
bool PatternOn(const std::vector<int>& pattern, int pos)
{
  int total = 0;
  for (int n : pattern)
    total += n;
  pos %= total;
  for (size_t i = 0; i < pattern.size(); ++i)
  {
    if (pos < pattern[i])
      return i % 2 == 0;
    pos -= pattern[i];
  }
  return true;
}

// Colour of index i of a DIB's colour table, black beyond the table.
QRgb TableColor(const RGBQUAD* table, int count, int i)
{
  // An index past the palette is possible with well-formed pixels, since biClrUsed may declare
  // fewer colours than the bit depth can address.
  if (i < 0 || i >= count)
    return 0xFF000000u;
  return qRgb(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
}

// Reads pixels of a DIB whose rows are reached by a function of the row
// number counted from the top of the image.
struct DibReader
{
  const BITMAPINFOHEADER* hdr = nullptr;
  const RGBQUAD* table = nullptr;
  int tableCount = 0;
  int width = 0;
  int bits = 0;
  int stride = 0;

  // Must succeed before Pixel is used. Refuses a missing header, a width below one, zero height
  // and unsupported depths or compressions. A negative height passes: the callers read its sign as
  // the row order and take its absolute value.
  bool Init(const BITMAPINFO* bmi)
  {
    if (!bmi)
      return false;
    hdr = &bmi->bmiHeader;
    width = hdr->biWidth;
    bits = hdr->biBitCount;
    if (width <= 0 || hdr->biHeight == 0 || (hdr->biCompression != BI_RGB && hdr->biCompression != BI_BITFIELDS))
      return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
      return false;
    // DIB rows are padded to whole 4-byte units. Five pixels of 24 bits are 120 bits: (120 + 31) /
    // 32 gives 4 units, so 16 bytes. The 64-bit product keeps a large width from overflowing
    // before the division.
    stride = static_cast<int>(((static_cast<long long>(width) * bits + 31) / 32) * 4);
    // The colour table follows the header, whose real length is biSize, so longer header variants
    // are stepped over too.
    table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(bmi) + hdr->biSize);
    // A zero biClrUsed means a full table, 16 entries at 4 bits; a larger count than the depth can
    // address is cut to that size. Depths above 8 bits get no table.
    tableCount = bits <= 8 ? (hdr->biClrUsed ? static_cast<int>(std::min<DWORD>(hdr->biClrUsed, 1u << bits)) : 1 << bits) : 0;
    return true;
  }

  // Packed pixels run from the high bits down: at 1 bit, pixel 10 is in byte 1 at shift 5, and at
  // 4 bits an even x takes the high half of its byte. True-colour pixels are stored blue, green,
  // red, and the fourth byte of a 32-bit pixel is ignored. The caller checks that x is within the
  // width.
  QRgb Pixel(const BYTE* row, int x) const
  {
    switch (bits)
    {
    case 1: return TableColor(table, tableCount, (row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4: return TableColor(table, tableCount, (row[x >> 1] >> (x & 1 ? 0 : 4)) & 15);
    case 8: return TableColor(table, tableCount, row[x]);
    case 24: return qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    default: return qRgb(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
    }
  }
};

// Drops the alpha byte, so that raster operations work on 24 colour bits; the writers put 0xFF
// back on top for the opaque image.
inline DWORD Rgb24(QRgb v) { return v & 0xFFFFFFu; }

// The walk of a thin line from (x0, y0) to (x1, y1): each Step moves x, y or
// both one pixel towards the end, answering which moved (1 x, 2 y). Ends at
// (x1, y1) after as many steps as the longer side has pixels.
struct LINEWALK
{
  // dy is kept negative, so err balances the two sides in one sum. From (0, 0) to (3, 1), dx is 3,
  // dy -1 and err 2; the steps go to (1, 0), (2, 1) and (3, 1). With equal coordinates the sign is
  // -1, which does no harm because that axis then does not move.
  LINEWALK(long long x0, long long y0, long long x1, long long y1)
    : dx(std::llabs(x1 - x0)), dy(-std::llabs(y1 - y0)), err(dx + dy), sx(x0 < x1 ? 1 : -1), sy(y0 < y1 ? 1 : -1)
  {
  }
  int Step(long long& x, long long& y)
  {
    // Taken once before either test: both must judge the same error, although the first branch
    // already changes err.
    const long long e2 = 2 * err;
    int moved = 0;
    if (e2 >= dy)
    {
      err += dy;
      x += sx;
      moved |= 1;
    }
    if (e2 <= dx)
    {
      err += dx;
      y += sy;
      moved |= 2;
    }
    return moved;
  }

  long long dx, dy, err;
  int sx, sy;
};

// Thin solid lines into an image, clipped: the pixels are the ones a
// pixel-by-pixel walk with a clip test at each would touch, each line's last
// point left out, but the clip is judged once for a line wholly inside or
// outside it. Coordinates are device ones, wide enough for any logical point
// plus the viewport origin. m_touched gathers the pixels drawn.
class CSolidLines
{
public:
  // Keeps a raw pointer into the image and counts its stride in pixels, so the image must have
  // 32-bit pixels and must not be replaced or detached while this object is in use. The clip must
  // lie within the image, because it is the sole bounds check before pixels are written.
  CSolidLines(QImage& image, const QRect& clip)
    : m_base(reinterpret_cast<QRgb*>(image.bits())),
      m_stride(qsizetype(std::size_t(image.bytesPerLine()) / sizeof(QRgb))), m_l(clip.left()), m_t(clip.top()),
      m_r(clip.right()), m_b(clip.bottom())
  {
  }

  // op receives a reference to the pixel and changes it in place. A line whose bounding box misses
  // the clip is dropped at once, as is one of zero length. Since the end point is left out,
  // consecutive lines of a polyline do not draw their shared corner twice, which would cancel it
  // under XOR.
  template <class Op>
  void Line(long long x0, long long y0, long long x1, long long y1, Op op)
  {
    if (std::max(x0, x1) < m_l || std::min(x0, x1) > m_r || std::max(y0, y1) < m_t || std::min(y0, y1) > m_b ||
        (x0 == x1 && y0 == y1))
      return;
    LINEWALK walk(x0, y0, x1, y1);
    long long x = x0, y = y0;
    if (std::min(x0, x1) >= m_l && std::max(x0, x1) <= m_r && std::min(y0, y1) >= m_t && std::max(y0, y1) <= m_b)
    {
      // Wholly inside: no test per pixel.
      QRgb* p = m_base + qsizetype(y) * m_stride + qsizetype(x);
      // Signed, so that a line going up moves the pointer back by one row; p then follows x and y
      // without a multiplication per pixel.
      const qsizetype stepY = walk.sy * m_stride;
      long long lastX = x, lastY = y;
      while (x != x1 || y != y1)
      {
        // The pixel is drawn before the step, so the start is included and the loop stops on the
        // end without drawing it. lastX and lastY therefore trail the walk by one pixel, ready for
        // Touch.
        op(*p);
        lastX = x, lastY = y;
        const int moved = walk.Step(x, y);
        if (moved & 1)
          p += walk.sx;
        if (moved & 2)
          p += stepY;
      }
      // x and y move one way only, so the first and last pixels span the
      // line.
      Touch(x0, y0, lastX, lastY);
      return;
    }
    // Crossing the clip: the pixels inside are one run of the walk, since x
    // and y move one way only, so the walk ends where it leaves the clip.
    bool inside = false;
    long long firstX = 0, firstY = 0, lastX = 0, lastY = 0;
    // The walk starts at the true beginning of the line, not at the clip edge, so the error term
    // and hence the pixels match those of the unclipped line.
    while (x != x1 || y != y1)
    {
      if (x >= m_l && x <= m_r && y >= m_t && y <= m_b)
      {
        op(m_base[qsizetype(y) * m_stride + qsizetype(x)]);
        if (!inside)
          firstX = x, firstY = y, inside = true;
        lastX = x, lastY = y;
      }
      else if (inside)
        break;
      walk.Step(x, y);
    }
    if (inside)
      Touch(firstX, firstY, lastX, lastY);
  }

  // The pixels drawn so far; null when none.
  QRect Touched() const
  {
    // The extremes start crossed, minimum above maximum, so an untouched state needs no flag.
    // QRect takes inclusive corners here, which suits the recorded pixels without adding one.
    return m_minX > m_maxX ? QRect() : QRect(QPoint(int(m_minX), int(m_minY)), QPoint(int(m_maxX), int(m_maxY)));
  }

private:
  // The corners may come in either order, as a line can run left or up.
  void Touch(long long x0, long long y0, long long x1, long long y1)
  {
    m_minX = std::min({m_minX, x0, x1}), m_maxX = std::max({m_maxX, x0, x1});
    m_minY = std::min({m_minY, y0, y1}), m_maxY = std::max({m_maxY, y0, y1});
  }

  QRgb* m_base;
  qsizetype m_stride;
  long long m_l, m_t, m_r, m_b;
  long long m_minX = std::numeric_limits<long long>::max(), m_minY = std::numeric_limits<long long>::max();
  long long m_maxX = std::numeric_limits<long long>::min(), m_maxY = std::numeric_limits<long long>::min();
};

// Calls draw with the pixel operation of raster operation rop for pen colour
// pen (24 bits): XOR, NOT and the copy straight, the others through Rop2.
template <class Draw>
void WithPixelOp(int rop, DWORD pen, Draw draw)
{
  // The operation is chosen once, and draw is instantiated with a separate lambda type for each
  // case, so the pixel loops carry no test of the raster operation. All four set the alpha byte to
  // 0xFF, which the XOR and NOT would otherwise disturb.
  if (rop == R2_XORPEN)
    draw([pen](QRgb& px) { px = (px ^ pen) | 0xFF000000u; });
  else if (rop == R2_NOT)
    draw([](QRgb& px) { px = ~px | 0xFF000000u; });
  else if (rop == R2_COPYPEN)
    draw([pen](QRgb& px) { px = pen | 0xFF000000u; });
  else
    draw([pen, rop](QRgb& px) { px = 0xFF000000u | CDC::Rop2(rop, pen, px & 0xFFFFFFu); });
}

} // namespace

BOOL CPen::CreatePen(int nStyle, int nWidth, COLORREF crColor)
{
  m_nStyle = nStyle;
  m_nWidth = nWidth;
  m_crColor = crColor;
  return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor)
{
  m_nStyle = BS_SOLID;
  m_crColor = crColor;
  return TRUE;
}

BOOL CBrush::CreateHatchBrush(int nHatch, COLORREF crColor)
{
  m_nStyle = BS_HATCHED;
  m_nHatch = nHatch;
  m_crColor = crColor;
  return TRUE;
}

// The sign of nHeight is dropped, and zero leaves the font's default size. Weights fall into two
// classes: 700 and up is bold, anything less normal. A null face becomes an empty family name.
BOOL CFont::CreateFont(int nHeight, int nWeight, BOOL bItalic, const char* face)
{
  m_font = QFont(QString::fromUtf8(face ? face : ""));
  if (nHeight != 0)
    m_font.setPixelSize(std::abs(nHeight));
  m_font.setWeight(nWeight >= 700 ? QFont::Bold : QFont::Normal);
  m_font.setItalic(bItalic != 0);
  return TRUE;
}

// The size comes in tenths of a point, so 105 gives 10.5 points.
BOOL CFont::CreatePointFont(int nPointSize10, const char* face)
{
  m_font = QFont(QString::fromUtf8(face ? face : ""));
  m_font.setPointSizeF(nPointSize10 / 10.0);
  return TRUE;
}

// A size below one is refused before the existing image is touched. A failed allocation, in
// contrast, leaves a null image, for which CDC::SelectObject falls back on the default image. The
// fill is needed because a new QImage has undefined contents.
BOOL CBitmap::CreateBitmap(int width, int height)
{
  if (width <= 0 || height <= 0)
    return FALSE;
  m_image = QImage(width, height, QImage::Format_RGB32);
  if (m_image.isNull())
    return FALSE;
  m_image.fill(Qt::black);
  return TRUE;
}

// The one-pixel image gives a context without a bitmap something to draw on, so the drawing
// methods need no test for a missing target.
CDC::CDC() : m_defaultImage(1, 1, QImage::Format_RGB32), m_pPen(&g_stockPens[1]), m_pBrush(&g_stockBrushes[0])
{
  m_defaultImage.fill(Qt::white);
  m_pImage = &m_defaultImage;
}

CDC::CDC(QImage* image) : m_pImage(image), m_pPen(&g_stockPens[1]), m_pBrush(&g_stockBrushes[0]) {}

CDC::~CDC() = default;

// Changes the target alone: the viewport origin, the clip and the gathered dirty rectangle carry
// over to the new image. The image stays the caller's.
void CDC::Attach(QImage* image)
{
  m_pImage = image ? image : &m_defaultImage;
}

// Null selects nothing but still answers the current pen; the brush overload does the same. To
// restore a pen, pass the returned pointer back in.
CPen* CDC::SelectObject(CPen* pPen)
{
  CPen* old = m_pPen;
  if (pPen)
    m_pPen = pPen;
  return old;
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
  CBrush* old = m_pBrush;
  if (pBrush)
    m_pBrush = pBrush;
  return old;
}

// Unlike pens and brushes, null is a real choice here: the text methods then use a default QFont.
// Restoring a null previous font therefore works as expected.
CFont* CDC::SelectObject(CFont* pFont)
{
  CFont* old = m_pFont;
  m_pFont = pFont;
  return old;
}

// The context draws into the bitmap's own image, not a copy. Selecting null, or a bitmap with no
// image, returns drawing to the default image.
CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
  CBitmap* old = m_pBitmap;
  m_pBitmap = pBitmap;
  Attach(pBitmap && !pBitmap->m_image.isNull() ? &pBitmap->m_image : nullptr);
  return old;
}

// The result points at the pen or brush that was selected before, according to the kind of nIndex,
// so a caller must cast it back to that same kind. An index outside both ranges changes nothing
// and gives null.
void* CDC::SelectStockObject(int nIndex)
{
  if (nIndex >= WHITE_PEN && nIndex <= NULL_PEN)
    return SelectObject(&g_stockPens[nIndex - WHITE_PEN]);
  if (nIndex >= WHITE_BRUSH && nIndex <= NULL_BRUSH)
    return SelectObject(&g_stockBrushes[nIndex]);
  return nullptr;
}

void CDC::RestoreObject(void* previous)
{
  // Stock and caller objects alike: tell pens from brushes by address.
  for (CPen& p : g_stockPens)
    if (previous == &p)
    {
      m_pPen = &p;
      return;
    }
  for (CBrush& b : g_stockBrushes)
    if (previous == &b)
    {
      m_pBrush = &b;
      return;
    }
}

// A mode outside R2_BLACK to R2_WHITE is ignored and the current one is returned. The check
// matters because Rop2 keeps just four bits of the number and would turn a stray value into some
// other operation.
int CDC::SetROP2(int nDrawMode)
{
  int old = m_nRop2;
  if (nDrawMode >= R2_BLACK && nDrawMode <= R2_WHITE)
    m_nRop2 = nDrawMode;
  return old;
}

// After the swap the parameter holds the former colour, which is the return value; the next three
// setters work alike.
COLORREF CDC::SetTextColor(COLORREF cr)
{
  std::swap(cr, m_crText);
  return cr;
}

COLORREF CDC::SetBkColor(COLORREF cr)
{
  std::swap(cr, m_crBk);
  return cr;
}

int CDC::SetBkMode(int nMode)
{
  std::swap(nMode, m_nBkMode);
  return nMode;
}

int CDC::SetStretchBltMode(int nMode)
{
  std::swap(nMode, m_nStretchMode);
  return nMode;
}

POINT CDC::SetViewportOrg(int x, int y)
{
  POINT old = m_ptOrg;
  m_ptOrg = {x, y};
  return old;
}

// The rectangle is converted with the origin of this moment and stored in device coordinates, so a
// later SetViewportOrg does not move the clip. The right and bottom edges are exclusive while
// QRect corners are inclusive, hence the minus one: 0 to 10 at origin 5 covers pixels 5 to 14.
void CDC::IntersectClipRect(int l, int t, int r, int b)
{
  QRect rc(QPoint(l + m_ptOrg.x, t + m_ptOrg.y), QPoint(r + m_ptOrg.x - 1, b + m_ptOrg.y - 1));
  m_rcClip = m_bClip ? m_rcClip.intersected(rc) : rc;
  m_bClip = true;
}

// Clearing the flag first makes IntersectClipRect take the new rectangle as it is instead of
// cutting it with the old clip. Null simply removes the clip.
void CDC::SelectClipRect(const RECT* pRect)
{
  m_bClip = false;
  if (pRect)
    IntersectClipRect(pRect->left, pRect->top, pRect->right, pRect->bottom);
}

// Answers in logical coordinates with exclusive right and bottom edges, the reverse of the
// conversion in IntersectClipRect. The result is 1 for an empty clip and 2 for a rectangle.
int CDC::GetClipBox(RECT* rc) const
{
  const QRect r = ClipDevice();
  if (r.isEmpty())
  {
    *rc = {0, 0, 0, 0};
    return 1;
  }
  *rc = {r.left() - m_ptOrg.x, r.top() - m_ptOrg.y, r.right() + 1 - m_ptOrg.x, r.bottom() + 1 - m_ptOrg.y};
  return 2;
}

// The drawable pixels: the clip cut to the image. Code that writes pixels directly relies on this
// bound to stay inside the image's memory, so it must not return more than the image rectangle.
QRect CDC::ClipDevice() const
{
  QRect all = m_pImage->rect();
  return m_bClip ? all.intersected(m_rcClip) : all;
}

// The rectangle is in device coordinates and may reach past the clip; the excess is cut here. The
// result is one bounding rectangle, so two distant changes also cover the area between them.
void CDC::Dirty(const QRect& r)
{
  m_rcDirty = m_rcDirty.united(r.intersected(ClipDevice()));
}

QRect CDC::TakeDirtyRect()
{
  QRect r = m_rcDirty;
  m_rcDirty = QRect();
  return r;
}

// rop less one is a truth table of four bits, one for each combination of pen and destination.
// R2_COPYPEN is 13, so its code is 12, bits 8 and 4: p & d together with p & ~d is p. The final
// mask removes the high bits that the complements set.
DWORD CDC::Rop2(int rop, DWORD p, DWORD d)
{
  const DWORD code = static_cast<DWORD>(rop - 1) & 15;
  DWORD r = 0;
  if (code & 8)
    r |= p & d;
  if (code & 4)
    r |= p & ~d;
  if (code & 2)
    r |= ~p & d;
  if (code & 1)
    r |= ~p & ~d;
  return r & 0xFFFFFF;
}

// Bits 16 to 23 of rop are a truth table over pattern, source and destination; bit i applies where
// the three bits of i match p, s and d, from high to low. Code 0xCC has bits 2, 3, 6 and 7,
// exactly those with s set, so it yields s. The switch gives common codes without the loop and
// expects 24-bit inputs.
DWORD CDC::Rop3(DWORD rop, DWORD p, DWORD s, DWORD d)
{
  const DWORD code = (rop >> 16) & 0xFF;
  switch (code)
  {
  case 0xCC: return s;
  case 0x66: return s ^ d;
  case 0x55: return ~d & 0xFFFFFF;
  case 0xF0: return p;
  case 0x5A: return p ^ d;
  case 0x88: return s & d;
  case 0xEE: return s | d;
  case 0x00: return 0;
  case 0xFF: return 0xFFFFFF;
  default: break;
  }
  DWORD r = 0;
  for (int i = 0; i < 8; ++i)
    if (code & (1u << i))
      r |= (i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d);
  return r & 0xFFFFFF;
}

// Takes device coordinates, so callers add the viewport origin first. Tests the clip and marks the
// dirty area for the single pixel, which makes it the slow way; runs of pixels go through
// PlotSpan.
void CDC::Plot(int dx, int dy, COLORREF cr, int rop)
{
  if (!ClipDevice().contains(dx, dy))
    return;
  QRgb* px = reinterpret_cast<QRgb*>(m_pImage->scanLine(dy)) + dx;
  *px = 0xFF000000u | Rop2(rop, Rgb24(ToRgb(cr)), Rgb24(*px));
  Dirty(QRect(dx, dy, 1, 1));
}

// Fills pixels dx0 up to but not including dx1 of device row dy. The one added to the clip's
// inclusive right edge brings both ends to the same convention.
void CDC::PlotSpan(int dy, int dx0, int dx1, COLORREF cr, int rop)
{
  QRect clip = ClipDevice();
  if (dy < clip.top() || dy > clip.bottom())
    return;
  dx0 = std::max(dx0, clip.left());
  dx1 = std::min(dx1, clip.right() + 1);
  if (dx0 >= dx1)
    return;
  QRgb* row = reinterpret_cast<QRgb*>(m_pImage->scanLine(dy));
  DWORD pen = Rgb24(ToRgb(cr));
  if (rop == R2_COPYPEN)
    std::fill(row + dx0, row + dx1, 0xFF000000u | pen);
  else
    for (int x = dx0; x < dx1; ++x)
      row[x] = 0xFF000000u | Rop2(rop, pen, Rgb24(row[x]));
  Dirty(QRect(dx0, dy, dx1 - dx0, 1));
}

// Restarts the dash pattern. LineTo does not, so a chain of LineTo calls after one MoveTo carries
// the pattern across the corners.
POINT CDC::MoveTo(int x, int y)
{
  POINT old = m_ptCur;
  m_ptCur = {x, y};
  m_nStylePos = 0;
  return old;
}

// Takes logical coordinates and leaves the last point undrawn. It does not move the current
// position, which is up to the callers.
void CDC::ThinLine(int x0, int y0, int x1, int y1)
{
  const std::vector<int>& pattern = StylePattern(m_pPen->m_nStyle);
  if (pattern.empty())
  {
    // A solid pen: rubber bands and outline previews draw many of these a
    // redraw, so they go straight to the pixels.
    const QRect clip = ClipDevice();
    if (clip.isEmpty())
      return;
    // Widened before the origin is added, so that coordinates near the int limits cannot overflow.
    const long long X0 = static_cast<long long>(x0) + m_ptOrg.x, Y0 = static_cast<long long>(y0) + m_ptOrg.y;
    const long long X1 = static_cast<long long>(x1) + m_ptOrg.x, Y1 = static_cast<long long>(y1) + m_ptOrg.y;
    CSolidLines lines(*m_pImage, clip);
    WithPixelOp(m_nRop2, Rgb24(ToRgb(m_pPen->m_crColor)), [&](auto op) { lines.Line(X0, Y0, X1, Y1, op); });
    if (!lines.Touched().isNull())
      Dirty(lines.Touched());
    // A walk takes one step a pixel of the longer side; a styled pen drawn
    // next goes on with its pattern from there.
    m_nStylePos += static_cast<int>(std::max(std::llabs(X1 - X0), std::llabs(Y1 - Y0)));
    return;
  }
  LINEWALK walk(x0, y0, x1, y1);
  long long x = x0, y = y0;
  while (x != x1 || y != y1)
  {
    if (PatternOn(pattern, m_nStylePos))
      Plot(static_cast<int>(x) + m_ptOrg.x, static_cast<int>(y) + m_ptOrg.y, m_pPen->m_crColor, m_nRop2);
    // The position advances on gaps and on clipped pixels as well, so the dashes do not shift when
    // the clip changes.
    ++m_nStylePos;
    walk.Step(x, y);
  }
}

// Any nonzero mask byte counts as covered. With a hatch pattern, covered pixels between the hatch
// lines get the background colour in OPAQUE mode and are otherwise left alone; cr is then unused.
void CDC::FillMask(const QImage& mask, QPoint origin, COLORREF cr, int rop, const CBrush* pattern)
{
  for (int y = 0; y < mask.height(); ++y)
  {
    const uchar* m = mask.constScanLine(y);
    for (int x = 0; x < mask.width(); ++x)
    {
      if (!m[x])
        continue;
      int dx = origin.x() + x, dy = origin.y() + y;
      if (!pattern)
        Plot(dx, dy, cr, rop);
      else if (PatternBit(pattern, dx, dy))
        Plot(dx, dy, pattern->m_crColor, rop);
      else if (m_nBkMode == OPAQUE)
        Plot(dx, dy, m_crBk, rop);
    }
  }
}

// The 8 by 8 tile is anchored at the device origin, not at the shape, so hatching continues
// smoothly from one shape to its neighbour. For HS_BDIAGONAL, pixel (10, 13) reduces to (2, 5),
// and 2 equals 7 - 5, so it is on.
bool CDC::PatternBit(const CBrush* brush, int dx, int dy) const
{
  int x = dx & 7, y = dy & 7;
  switch (brush->m_nHatch)
  {
  case HS_HORIZONTAL: return y == 7;
  case HS_VERTICAL: return x == 7;
  case HS_FDIAGONAL: return x == y;
  case HS_BDIAGONAL: return x == 7 - y;
  case HS_CROSS: return x == 7 || y == 7;
  default: return x == y || x == 7 - y;
  }
}

// Expects a path already in device coordinates. Qt decides just which pixels are covered; colour,
// hatch and raster operation are applied by FillMask. Cutting the box to the clip first bounds the
// mask by the visible area, however large the path.
void CDC::FillPath(const QPainterPath& path, const CBrush* brush)
{
  QRect box = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1).intersected(ClipDevice());
  if (box.isEmpty())
    return;
  QImage mask(box.size(), QImage::Format_Grayscale8);
  mask.fill(0);
  {
    // The inner block ends the painter before the mask is read.
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-box.topLeft());
    p.fillPath(path, Qt::white);
  }
  FillMask(mask, box.topLeft(), brush->m_crColor, m_nRop2, brush->m_nStyle == BS_HATCHED ? brush : nullptr);
}

// Merging the stroke into one simplified outline keeps overlapping segments and joins from being
// drawn twice under XOR. The pen's dash style is not consulted, so patterns show on pens of width
// 0 or 1, while wider ones draw unbroken.
void CDC::StrokePath(const QPainterPath& path)
{
  QPainterPathStroker stroker;
  stroker.setWidth(std::max(1, m_pPen->m_nWidth));
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  QPainterPath outline = stroker.createStroke(path).simplified();
  CBrush brush(m_pPen->m_crColor);
  FillPath(outline, &brush);
}

BOOL CDC::LineTo(int x, int y)
{
  if (PenVisible())
  {
    if (m_pPen->m_nWidth <= 1)
      ThinLine(m_ptCur.x, m_ptCur.y, x, y);
    else
    {
      // Half a pixel is added because path coordinates name pixel corners while the line should
      // run through pixel centres.
      QPainterPath path(QPointF(m_ptCur.x + m_ptOrg.x + 0.5, m_ptCur.y + m_ptOrg.y + 0.5));
      path.lineTo(x + m_ptOrg.x + 0.5, y + m_ptOrg.y + 0.5);
      StrokePath(path);
    }
  }
  // The position moves even when the pen is invisible, so following lines still start in the right
  // place.
  m_ptCur = {x, y};
  return TRUE;
}

BOOL CDC::Polyline(const POINT* pts, int count)
{
  if (!pts || count < 2)
    return FALSE;
  POINT saved = m_ptCur;
  if (PenVisible() && m_pPen->m_nWidth > 1)
  {
    // The wide line is one path for all points, which gives round joins and keeps shared corners
    // from being drawn twice.
    QPainterPath path(QPointF(pts[0].x + m_ptOrg.x + 0.5, pts[0].y + m_ptOrg.y + 0.5));
    for (int i = 1; i < count; ++i)
      path.lineTo(pts[i].x + m_ptOrg.x + 0.5, pts[i].y + m_ptOrg.y + 0.5);
    StrokePath(path);
  }
  else if (PenVisible())
  {
    // The pattern starts afresh for each polyline but runs on across its corners.
    m_nStylePos = 0;
    for (int i = 1; i < count; ++i)
      ThinLine(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
  }
  m_ptCur = saved; // Polyline leaves the current position alone
  return TRUE;
}

// Takes nCount polylines laid end to end in pts: counts of 3 and 2 draw two lines through points 0
// to 2 and one from 3 to 4. A count below two draws nothing, yet its points are still stepped
// over.
BOOL CDC::PolyPolyline(const POINT* pts, const DWORD* counts, int nCount)
{
  if (!pts || !counts || nCount < 0)
    return FALSE;
  if (!PenVisible() || m_pPen->m_nWidth > 1 || !StylePattern(m_pPen->m_nStyle).empty())
  {
    for (int i = 0; i < nCount; pts += counts[i++])
      if (counts[i] >= 2)
        Polyline(pts, static_cast<int>(counts[i]));
    return TRUE;
  }
  // Solid and thin: the clip, the image and the pixel operation are taken
  // once for all the lines.
  const QRect clip = ClipDevice();
  if (clip.isEmpty())
    return TRUE;
  CSolidLines lines(*m_pImage, clip);
  const long long ox = m_ptOrg.x, oy = m_ptOrg.y;
  WithPixelOp(m_nRop2, Rgb24(ToRgb(m_pPen->m_crColor)), [&](auto op) {
    const POINT* p = pts;
    for (int i = 0; i < nCount; p += counts[i++])
      for (DWORD k = 1; k < counts[i]; ++k)
        lines.Line(p[k - 1].x + ox, p[k - 1].y + oy, p[k].x + ox, p[k].y + oy, op);
  });
  // One dirty rectangle covers the whole batch, in place of a separate one per line.
  if (!lines.Touched().isNull())
    Dirty(lines.Touched());
  return TRUE;
}

BOOL CDC::Polygon(const POINT* pts, int count)
{
  if (!pts || count < 2)
    return FALSE;
  // The interior goes first so that the outline lies on top. It needs three points; with two, just
  // the pen draws. Under the odd-even rule, areas the outline encloses twice stay unfilled.
  if (BrushVisible() && count >= 3)
  {
    QPolygonF poly;
    for (int i = 0; i < count; ++i)
      poly << QPointF(pts[i].x + m_ptOrg.x + 0.5, pts[i].y + m_ptOrg.y + 0.5);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(poly);
    path.closeSubpath();
    FillPath(path, m_pBrush);
  }
  if (PenVisible())
  {
    // The first point is repeated at the end to close the outline.
    std::vector<POINT> closed(pts, pts + count);
    closed.push_back(pts[0]);
    Polyline(closed.data(), static_cast<int>(closed.size()));
  }
  return TRUE;
}

// The right and bottom edges are exclusive, and the corners may come in either order. With a
// one-pixel pen, 0 to 10 puts the frame on columns 0 and 9 and the fill on 1 to 8; without a pen
// the fill covers 0 to 8.
BOOL CDC::Rectangle(int l, int t, int r, int b)
{
  if (l > r)
    std::swap(l, r);
  if (t > b)
    std::swap(t, b);
  bool pen = PenVisible();
  int inset = pen ? std::max(1, m_pPen->m_nWidth) : 0;
  if (BrushVisible())
  {
    // Without a pen the filled area is one pixel smaller, as on a screen.
    int fr = pen ? r - inset : r - 1, fb = pen ? b - inset : b - 1;
    QRect area(QPoint(l + inset + m_ptOrg.x, t + inset + m_ptOrg.y), QPoint(fr - 1 + m_ptOrg.x, fb - 1 + m_ptOrg.y));
    if (area.isValid())
    {
      if (m_pBrush->m_nStyle == BS_SOLID)
        for (int y = area.top(); y <= area.bottom(); ++y)
          PlotSpan(y, area.left(), area.right() + 1, m_pBrush->m_crColor, m_nRop2);
      else
      {
        QPainterPath path;
        path.addRect(QRectF(area));
        FillPath(path, m_pBrush);
      }
    }
  }
  if (pen && r - l >= 1 && b - t >= 1)
  {
    int w = inset;
    // The frame lies inside the box, w pixels wide; each pixel once.
    for (int i = 0; i < w && l + i < r - i && t + i < b - i; ++i)
    {
      int L = l + i + m_ptOrg.x, T = t + i + m_ptOrg.y, R = r - 1 - i + m_ptOrg.x, B = b - 1 - i + m_ptOrg.y;
      PlotSpan(T, L, R + 1, m_pPen->m_crColor, m_nRop2);
      if (B != T)
        PlotSpan(B, L, R + 1, m_pPen->m_crColor, m_nRop2);
      for (int y = T + 1; y < B; ++y)
      {
        Plot(L, y, m_pPen->m_crColor, m_nRop2);
        if (R != L)
          Plot(R, y, m_pPen->m_crColor, m_nRop2);
      }
    }
  }
  return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b)
{
  if (l > r)
    std::swap(l, r);
  if (t > b)
    std::swap(t, b);
  if (r - l < 1 || b - t < 1)
    return TRUE;
  // The box runs between the centres of the outermost pixels, so the outline touches the first
  // column and the last one before r.
  QRectF box(l + m_ptOrg.x + 0.5, t + m_ptOrg.y + 0.5, r - l - 1, b - t - 1);
  QPainterPath path;
  path.addEllipse(box);
  if (PenVisible())
  {
    // Rasterise outline and interior into one mask so that a raster
    // operation touches every pixel once.
    QRect area = box.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(ClipDevice());
    if (area.isEmpty())
      return TRUE;
    QImage fill(area.size(), QImage::Format_Grayscale8), outline(area.size(), QImage::Format_Grayscale8);
    fill.fill(0);
    outline.fill(0);
    {
      QPainter p(&outline);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.translate(-area.topLeft());
      QPen pen(Qt::white);
      pen.setWidth(std::max(1, m_pPen->m_nWidth));
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(box);
    }
    if (BrushVisible())
    {
      QPainter p(&fill);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.translate(-area.topLeft());
      p.fillPath(path, Qt::white);
    }
    // Pixels under the outline are taken out of the fill, so each gets either the pen or the brush
    // and the raster operation is applied to it once.
    for (int y = 0; y < area.height(); ++y)
    {
      uchar* f = fill.scanLine(y);
      const uchar* o = outline.constScanLine(y);
      for (int x = 0; x < area.width(); ++x)
        if (o[x])
          f[x] = 0;
    }
    if (BrushVisible())
      FillMask(fill, area.topLeft(), m_pBrush->m_crColor, m_nRop2, m_pBrush->m_nStyle == BS_HATCHED ? m_pBrush : nullptr);
    FillMask(outline, area.topLeft(), m_pPen->m_crColor, m_nRop2, nullptr);
  }
  else if (BrushVisible())
    FillPath(path, m_pBrush);
  return TRUE;
}

// Copies the colour whatever raster operation is selected, and does nothing when a size is zero or
// negative.
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF cr)
{
  for (int j = 0; j < cy; ++j)
    PlotSpan(y + j + m_ptOrg.y, x + m_ptOrg.x, x + cx + m_ptOrg.x, cr, R2_COPYPEN);
}

void CDC::FillRect(const RECT* rc, CBrush* pBrush)
{
  if (!rc || !pBrush || pBrush->m_nStyle == BS_NULL)
    return;
  if (pBrush->m_nStyle == BS_SOLID)
  {
    FillSolidRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, pBrush->m_crColor);
    return;
  }
  // FillPath uses the selected raster operation, so it is set to copying for the call, matching
  // the solid case above, and put back afterwards.
  int rop = m_nRop2;
  m_nRop2 = R2_COPYPEN;
  QPainterPath path;
  path.addRect(QRectF(rc->left + m_ptOrg.x, rc->top + m_ptOrg.y, rc->right - rc->left, rc->bottom - rc->top));
  FillPath(path, pBrush);
  m_nRop2 = rop;
}

void CDC::FrameRect(const RECT* rc, CBrush* pBrush)
{
  if (!rc || !pBrush || rc->right <= rc->left || rc->bottom <= rc->top)
    return;
  // This pen lives on the stack, so it must be deselected before the method returns. The null
  // brush keeps Rectangle from filling the interior, and the raster operation is forced to copying
  // for the frame.
  CPen pen(PS_SOLID, 1, pBrush->m_crColor);
  CPen* old = SelectObject(&pen);
  void* oldBrush = SelectStockObject(NULL_BRUSH);
  int rop = SetROP2(R2_COPYPEN);
  Rectangle(rc->left, rc->top, rc->right, rc->bottom);
  SetROP2(rop);
  SelectObject(old);
  SelectObject(static_cast<CBrush*>(oldBrush));
}

void CDC::InvertRect(const RECT* rc)
{
  if (rc)
    PatBlt(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, DSTINVERT);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF cr)
{
  Plot(x + m_ptOrg.x, y + m_ptOrg.y, cr, R2_COPYPEN);
  return cr;
}

// Tests against the image, not the clip, so pixels that cannot be drawn to at the moment can still
// be read.
COLORREF CDC::GetPixel(int x, int y) const
{
  int dx = x + m_ptOrg.x, dy = y + m_ptOrg.y;
  if (!m_pImage->rect().contains(dx, dy))
    return 0xFFFFFFFF; // CLR_INVALID
  return ToColorRef(reinterpret_cast<const QRgb*>(m_pImage->constScanLine(dy))[dx]);
}

// Negative sizes extend left or up from the given point. The source is taken as 0, so rop should
// depend on the pattern and destination alone. A null brush counts as black, and a hatched one
// contributes its plain colour.
BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop)
{
  QRect r = QRect(x + m_ptOrg.x, y + m_ptOrg.y, w, h).normalized().intersected(ClipDevice());
  DWORD pat = m_pBrush && m_pBrush->m_nStyle != BS_NULL ? Rgb24(ToRgb(m_pBrush->m_crColor)) : 0;
  for (int dy = r.top(); dy <= r.bottom(); ++dy)
  {
    QRgb* row = reinterpret_cast<QRgb*>(m_pImage->scanLine(dy));
    for (int dx = r.left(); dx <= r.right(); ++dx)
      row[dx] = 0xFF000000u | Rop3(rop, pat, 0, Rgb24(row[dx]));
  }
  if (!r.isEmpty())
    Dirty(r);
  return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* pSrc, int xSrc, int ySrc, DWORD rop)
{
  if (!pSrc)
    return PatBlt(x, y, w, h, rop);
  return StretchBlt(x, y, w, h, pSrc, xSrc, ySrc, w, h, rop);
}

// Source pixels outside the source image are read as black and still go through the raster
// operation, unlike the DIB methods, which leave such destination pixels as they are.
BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* pSrc, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop)
{
  if (!pSrc || w == 0 || h == 0 || wSrc == 0 || hSrc == 0)
    return FALSE;
  // A copy of the source keeps a blit within one image correct.
  const QImage src = pSrc->m_pImage->copy();
  const int sx0 = xSrc + pSrc->m_ptOrg.x, sy0 = ySrc + pSrc->m_ptOrg.y;
  QRect dst = QRect(x + m_ptOrg.x, y + m_ptOrg.y, w, h).normalized().intersected(ClipDevice());
  DWORD pat = m_pBrush && m_pBrush->m_nStyle != BS_NULL ? Rgb24(ToRgb(m_pBrush->m_crColor)) : 0;
  const int ox = x + m_ptOrg.x, oy = y + m_ptOrg.y;
  for (int dy = dst.top(); dy <= dst.bottom(); ++dy)
  {
    // Nearest-pixel scaling, measured from the unclipped origin so that clipping does not shift
    // the picture: 2 source rows over 4 destination rows give 0, 0, 1, 1. The product is 64-bit to
    // avoid overflow.
    int sy = sy0 + static_cast<int>(static_cast<long long>(dy - oy) * hSrc / h);
    QRgb* row = reinterpret_cast<QRgb*>(m_pImage->scanLine(dy));
    for (int dx = dst.left(); dx <= dst.right(); ++dx)
    {
      int sx = sx0 + static_cast<int>(static_cast<long long>(dx - ox) * wSrc / w);
      DWORD s = src.rect().contains(sx, sy) ? Rgb24(reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx]) : 0;
      row[dx] = 0xFF000000u | Rop3(rop, pat, s, Rgb24(row[dx]));
    }
  }
  if (!dst.isEmpty())
    Dirty(dst);
  return TRUE;
}

// Returns the absolute source height even when clipping leaves nothing to draw, and 0 when the
// arguments or the header are refused.
int CDC::StretchDIBits(int xDst, int yDst, int wDst, int hDst, int xSrc, int ySrc, int wSrc, int hSrc,
                       const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop)
{
  DibReader dib;
  if (!bits || !dib.Init(bmi) || wDst == 0 || hDst == 0 || wSrc == 0 || hSrc == 0)
    return 0;
  const int height = std::abs(bmi->bmiHeader.biHeight);
  const bool bottomUp = bmi->bmiHeader.biHeight > 0;
  const BYTE* base = static_cast<const BYTE*>(bits);
  const int ox = xDst + m_ptOrg.x, oy = yDst + m_ptOrg.y;
  QRect dst = QRect(ox, oy, wDst, hDst).normalized().intersected(ClipDevice());
  DWORD pat = m_pBrush && m_pBrush->m_nStyle != BS_NULL ? Rgb24(ToRgb(m_pBrush->m_crColor)) : 0;
  // Source column of each destination column (nearest pixel); mirrored when
  // one width is negative.
  std::vector<int> column(static_cast<size_t>(std::max(0, dst.width())));
  // Worked out once per call and then looked up for each row, which saves a division per pixel.
  for (int dx = dst.left(); dx <= dst.right(); ++dx)
  {
    long long rel = dx - ox;
    if (wDst < 0)
      rel = -rel - 1;
    long long sx = rel * std::abs(wSrc) / std::abs(wDst);
    column[dx - dst.left()] = static_cast<int>((wSrc < 0) != (wDst < 0) ? xSrc + std::abs(wSrc) - 1 - sx : xSrc + sx);
  }
  for (int dy = dst.top(); dy <= dst.bottom(); ++dy)
  {
    long long rel = dy - oy;
    if (hDst < 0)
      rel = -rel - 1;
    long long j = rel * std::abs(hSrc) / std::abs(hDst);
    if ((hSrc < 0) != (hDst < 0))
      j = std::abs(hSrc) - 1 - j;
    // Row of the source rectangle counted from its top; the rectangle's
    // origin is the DIB's lower-left corner for bottom-up images.
    long long top = bottomUp ? static_cast<long long>(height) - (ySrc + std::abs(hSrc)) + j : ySrc + j;
    // Rows and columns that fall outside the DIB are skipped, so the destination keeps its pixels
    // there.
    if (top < 0 || top >= height)
      continue;
    // Bottom-up images store their lowest row first. With 10 rows, ySrc 0 and hSrc 4, the
    // rectangle's top row is 6 from the top of the image, which is stored row 3.
    long long stored = bottomUp ? height - 1 - top : top;
    const BYTE* srcRow = base + stored * dib.stride;
    QRgb* row = reinterpret_cast<QRgb*>(m_pImage->scanLine(dy));
    for (int dx = dst.left(); dx <= dst.right(); ++dx)
    {
      int sx = column[dx - dst.left()];
      if (sx < 0 || sx >= dib.width)
        continue;
      DWORD s = Rgb24(dib.Pixel(srcRow, sx));
      row[dx] = 0xFF000000u | (rop == SRCCOPY ? s : Rop3(rop, pat, s, Rgb24(row[dx])));
    }
  }
  if (!dst.isEmpty())
    Dirty(dst);
  return std::abs(hSrc);
}

// Copies unscaled, with no raster operation. bits holds cLines scan lines beginning with
// uStartScan, so a large image can be drawn in bands by repeated calls with the same destination;
// rows outside the band are left untouched.
int CDC::SetDIBitsToDevice(int xDst, int yDst, DWORD w, DWORD h, int xSrc, int ySrc, UINT uStartScan, UINT cLines,
                           const void* bits, const BITMAPINFO* bmi, UINT usage)
{
  DibReader dib;
  if (!bits || !dib.Init(bmi) || cLines == 0)
    return 0;
  const long long height = std::abs(bmi->bmiHeader.biHeight);
  const bool bottomUp = bmi->bmiHeader.biHeight > 0;
  const BYTE* base = static_cast<const BYTE*>(bits);
  const int ox = xDst + m_ptOrg.x, oy = yDst + m_ptOrg.y;
  QRect dst = QRect(ox, oy, static_cast<int>(w), static_cast<int>(h)).intersected(ClipDevice());
  for (int dy = dst.top(); dy <= dst.bottom(); ++dy)
  {
    long long j = dy - oy;
    // DIB scan line (from the bottom for bottom-up images) of this row.
    long long scan = bottomUp ? ySrc + static_cast<long long>(h) - 1 - j : ySrc + j;
    if (scan < static_cast<long long>(uStartScan) || scan >= static_cast<long long>(uStartScan) + cLines || scan >= height)
      continue;
    // The offset counts from the band's first line, not from the image's: with uStartScan 4, scan
    // 7 is the fourth row in bits.
    const BYTE* srcRow = base + (scan - uStartScan) * dib.stride;
    QRgb* row = reinterpret_cast<QRgb*>(m_pImage->scanLine(dy));
    for (int dx = dst.left(); dx <= dst.right(); ++dx)
    {
      int sx = xSrc + (dx - ox);
      if (sx >= 0 && sx < dib.width)
        row[dx] = dib.Pixel(srcRow, sx) | 0xFF000000u;
    }
  }
  if (!dst.isEmpty())
    Dirty(dst);
  return static_cast<int>(cLines);
}

SIZE CDC::GetTextExtent(const std::string& text) const
{
  QFontMetrics fm(m_pFont ? m_pFont->m_font : QFont());
  return {fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

int CDC::GetTextHeight() const
{
  return QFontMetrics(m_pFont ? m_pFont->m_font : QFont()).height();
}

// y is the top of the text, while Qt places text by its baseline, hence the added ascent. The
// raster operation plays no part. In OPAQUE mode the whole text box is filled first.
BOOL CDC::TextOut(int x, int y, const std::string& text)
{
  QString s = QString::fromStdString(text);
  QFont font = m_pFont ? m_pFont->m_font : QFont();
  QFontMetrics fm(font);
  QRect box(x + m_ptOrg.x, y + m_ptOrg.y, fm.horizontalAdvance(s), fm.height());
  QPainter p(m_pImage);
  p.setClipRect(ClipDevice());
  if (m_nBkMode == OPAQUE)
    p.fillRect(box, QColor::fromRgb(ToRgb(m_crBk)));
  p.setFont(font);
  p.setPen(QColor::fromRgb(ToRgb(m_crText)));
  p.drawText(box.left(), box.top() + fm.ascent(), s);
  Dirty(box);
  return TRUE;
}

int CDC::DrawText(const std::string& text, RECT* rc, UINT format)
{
  if (!rc)
    return 0;
  QString s = QString::fromStdString(text);
  QFont font = m_pFont ? m_pFont->m_font : QFont();
  QFontMetrics fm(font);
  // Measuring alone: the rectangle keeps its top left corner, is resized to the text, and nothing
  // is drawn.
  if (format & DT_CALCRECT)
  {
    rc->right = rc->left + fm.horizontalAdvance(s);
    rc->bottom = rc->top + fm.height();
    return fm.height();
  }
  QRect box(rc->left + m_ptOrg.x, rc->top + m_ptOrg.y, rc->right - rc->left, rc->bottom - rc->top);
  // The text is laid out as a single line whatever format says. When flags conflict, DT_CENTER
  // wins over DT_RIGHT and DT_VCENTER over DT_BOTTOM.
  int flags = Qt::TextSingleLine;
  flags |= format & DT_CENTER ? Qt::AlignHCenter : format & DT_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
  flags |= format & DT_VCENTER ? Qt::AlignVCenter : format & DT_BOTTOM ? Qt::AlignBottom : Qt::AlignTop;
  QPainter p(m_pImage);
  // DT_NOCLIP lifts the limit of the given rectangle, but the context's own clip still holds.
  p.setClipRect(format & DT_NOCLIP ? ClipDevice() : ClipDevice().intersected(box));
  p.setFont(font);
  // The aligned extent of the text, not the whole rectangle, is what gets the background and is
  // reported as dirty.
  QRect bounds = p.boundingRect(box, flags, s);
  if (m_nBkMode == OPAQUE)
    p.fillRect(bounds, QColor::fromRgb(ToRgb(m_crBk)));
  p.setPen(QColor::fromRgb(ToRgb(m_crText)));
  p.drawText(box, flags, s);
  Dirty(bounds);
  return fm.height();
}
