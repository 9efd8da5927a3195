// The repeat of CTiledImage: which image pixel a point of the endless pattern
// shows, and the row and rectangle operations that read and write through it.
//
// Repeat types: 0 the image alone; 1 half-drop and 2 brick, tiling the plane;
// 3 mirrored and 4 quarter-turned copies in a 2W x 2H unit; 5..12 a second
// copy below the image (unit W x 2H) and 13..20 a second copy to its right
// (unit 2W x H), each group the eight symmetries of a square.
#include "imaging/TiledImage.h"

#include "imaging/BitOps.h"
#include "imaging/RepeatBits.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Shift of k copies for a drop of num/den of `size`, rounded half up. A zero
// denominator (from a damaged file) counts as the plain 1/1 drop.
std::int64_t DropShift(int num, int den, int size, std::int64_t k)
{
  if (den == 0)
    num = den = 1;
  return static_cast<std::int64_t>(static_cast<double>(num) * size / den * static_cast<double>(k) + 0.5);
}

// Brings v into 0..size-1 by whole sizes.
std::int64_t Wrap(std::int64_t v, int size)
{
  if (v < 0)
    v += size * ((size - v - 1) / size);
  else if (v >= size)
    v -= size * (v / size);
  return v;
}

// Brings `along` into 0..alongSize-1 by k whole copies and moves `across` by
// the drop of k copies (back for copies before the image, forward after it),
// then wraps `across` into 0..acrossSize-1.
void ShiftByCopies(std::int64_t& along, int alongSize, std::int64_t& across, int acrossSize, int num, int den)
{
  if (along < 0)
  {
    std::int64_t k = (alongSize - along - 1) / alongSize;
    along += k * alongSize;
    across += DropShift(num, den, acrossSize, k);
  }
  else if (along >= alongSize)
  {
    std::int64_t k = along / alongSize;
    along -= k * alongSize;
    across -= DropShift(num, den, acrossSize, k);
  }
  across = Wrap(across, acrossSize);
}

int EffectiveType(const CTiledImage& img)
{
  return img.m_bRepeat ? img.m_nRepeatType : 0;
}

} // namespace

int CTiledImage::MapRepeat(int* px, int* py)
{
  const int W = m_nWidth, H = m_nHeight;
  std::int64_t x = *px, y = *py;
  if (x >= 0 && x < W && y >= 0 && y < H)
    return 0;
  int type = EffectiveType(*this);
  if (type <= 0 || type > 20 || W <= 0 || H <= 0)
    return 4;

  if (type == 1)
  {
    // Half-drop: rows of copies, each row shifted right by the drop.
    ShiftByCopies(y, H, x, W, m_nDropNum, m_nDropDen);
    *px = static_cast<int>(x);
    *py = static_cast<int>(y);
    return 0;
  }
  if (type == 2)
  {
    // Brick: columns of copies, each column shifted down by the drop.
    ShiftByCopies(x, W, y, H, m_nDropNum, m_nDropDen);
    *px = static_cast<int>(x);
    *py = static_cast<int>(y);
    return 0;
  }

  if (x < 0 || y < 0)
    return 4;
  std::int64_t mx, my;
  int code;
  if (type <= 4)
  {
    if (x >= 2 * W || y >= 2 * H)
      return 4;
    bool right = x >= W, below = y >= H;
    if (right && below)
      mx = 2 * W - 1 - x, my = 2 * H - 1 - y, code = 1;
    else if (type == 3)
    {
      if (right)
        mx = 2 * W - 1 - x, my = y, code = 1;
      else
        mx = x, my = 2 * H - 1 - y, code = 0;
    }
    else if (below)
      mx = 2 * H - 1 - y, my = x, code = 2;
    else
      mx = y, my = 2 * W - 1 - x, code = 3;
  }
  else if (type <= 12)
  {
    if (x >= W || y >= 2 * H)
      return 4;
    std::int64_t yy = y - H;
    switch (type)
    {
    case 5: mx = x, my = yy, code = 0; break;
    case 6: mx = yy, my = W - 1 - x, code = 3; break;
    case 7: mx = W - 1 - x, my = H - 1 - yy, code = 1; break;
    case 8: mx = H - 1 - yy, my = x, code = 2; break;
    case 9: mx = x, my = H - 1 - yy, code = 0; break;
    case 10: mx = H - 1 - yy, my = W - 1 - x, code = 3; break;
    case 11: mx = W - 1 - x, my = yy, code = 1; break;
    default: mx = yy, my = x, code = 2; break;
    }
  }
  else
  {
    if (x >= 2 * W || y >= H)
      return 4;
    std::int64_t xx = x - W;
    switch (type)
    {
    case 13: mx = xx, my = y, code = 0; break;
    case 14: mx = y, my = W - 1 - xx, code = 3; break;
    case 15: mx = W - 1 - xx, my = H - 1 - y, code = 1; break;
    case 16: mx = H - 1 - y, my = xx, code = 2; break;
    case 17: mx = W - 1 - xx, my = y, code = 1; break;
    case 18: mx = y, my = xx, code = 2; break;
    case 19: mx = xx, my = H - 1 - y, code = 0; break;
    default: mx = H - 1 - y, my = W - 1 - xx, code = 3; break;
    }
  }
  // Turned copies of a non-square image reach past the image: such points
  // show nothing rather than somebody else's pixel.
  if (mx < 0 || mx >= W || my < 0 || my >= H)
    return 4;
  *px = static_cast<int>(mx);
  *py = static_cast<int>(my);
  return code;
}

RECT CTiledImage::GetRepeatExtent() const
{
  const int W = m_nWidth, H = m_nHeight;
  switch (int type = EffectiveType(*this); type)
  {
  case 1:
  case 2: return {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  case 3:
  case 4: return {0, 0, 2 * W, 2 * H};
  default:
    if (type >= 5 && type <= 12)
      return {0, 0, W, 2 * H};
    if (type >= 13 && type <= 20)
      return {0, 0, 2 * W, H};
    return {0, 0, W, H};
  }
}

void CTiledImage::ClipRowToRepeat(int* x, int y, int* count)
{
  int type = EffectiveType(*this);
  if (type == 1 || type == 2)
  {
    if (*count < 0)
      *count = 0;
    return;
  }
  RECT e = GetRepeatExtent();
  std::int64_t x1 = std::max<std::int64_t>(*x, e.left);
  std::int64_t x2 = std::min<std::int64_t>(static_cast<std::int64_t>(*x) + *count, e.right);
  if (y < e.top || y >= e.bottom || x2 <= x1)
  {
    *count = 0;
    return;
  }
  *x = static_cast<int>(x1);
  *count = static_cast<int>(x2 - x1);
}

int CTiledImage::ClipRectToRepeat(int* x, int* y, int* w, int* h)
{
  int type = EffectiveType(*this);
  if (type == 1 || type == 2)
    return 1;
  if (*w <= 0 || *h <= 0)
    return 0;
  RECT e = GetRepeatExtent();
  std::int64_t x1 = std::max<std::int64_t>(*x, e.left);
  std::int64_t x2 = std::min<std::int64_t>(static_cast<std::int64_t>(*x) + *w, e.right);
  std::int64_t y1 = std::max<std::int64_t>(*y, e.top);
  std::int64_t y2 = std::min<std::int64_t>(static_cast<std::int64_t>(*y) + *h, e.bottom);
  if (x2 <= x1 || y2 <= y1)
  {
    *w = 0;
    *h = 0;
    return 0;
  }
  *x = static_cast<int>(x1);
  *y = static_cast<int>(y1);
  *w = static_cast<int>(x2 - x1);
  *h = static_cast<int>(y2 - y1);
  return 1;
}

namespace {

// One piece of a row of the plane that lies in a single copy: the mapped start
// (mx, my), the orientation code and the pixel count c.
struct RepeatPiece
{
  int mx;
  int my;
  int code;
  int c;
};

// A piece starts at (x, y) and runs at most count pixels: along the image row
// or column the copy shows, and never past the copy's right edge in the plane,
// so that a turned copy of a non-square image hands out no pixel outside the
// image. A point no copy covers gives a one-pixel piece of code 4.
RepeatPiece NextPiece(CTiledImage& img, int x, int y, int count)
{
  RepeatPiece p{x, y, 0, 1};
  p.code = img.MapRepeat(&p.mx, &p.my);
  const int W = img.m_nWidth, H = img.m_nHeight;
  std::int64_t c = count;
  switch (p.code)
  {
  case 0: c = std::min<std::int64_t>(c, W - p.mx); break;
  case 1: c = std::min<std::int64_t>(c, p.mx + 1); break;
  case 2: c = std::min<std::int64_t>(c, H - p.my); break;
  case 3: c = std::min<std::int64_t>(c, p.my + 1); break;
  default: c = 1; break;
  }
  int type = img.m_bRepeat ? img.m_nRepeatType : 0;
  if (type >= 3 && type <= 20 && x >= 0)
    c = std::min<std::int64_t>(c, (x < W ? W : 2 * static_cast<std::int64_t>(W)) - x);
  p.c = static_cast<int>(std::max<std::int64_t>(c, 1));
  return p;
}

void ReverseSpan(BYTE* p, int count, int bpp)
{
  for (int i = 0, j = count - 1; i < j; ++i, --j)
    std::swap_ranges(p + static_cast<std::size_t>(i) * bpp, p + static_cast<std::size_t>(i + 1) * bpp,
                     p + static_cast<std::size_t>(j) * bpp);
}

void FillPixels(BYTE* dst, int count, DWORD fill, int bpp)
{
  if (count <= 0)
    return;
  if (bpp == 1)
  {
    std::memset(dst, static_cast<BYTE>(fill), count);
    return;
  }
  for (int i = 0; i < count; ++i, dst += 3)
  {
    dst[0] = static_cast<BYTE>(fill);
    dst[1] = static_cast<BYTE>(fill >> 8);
    dst[2] = static_cast<BYTE>(fill >> 16);
  }
}

} // namespace

void CTiledImage::ReadRowRepeat(int x, int y, int count, BYTE* dst)
{
  const int bpp = GetBytesPerPixel();
  while (count > 0)
  {
    RepeatPiece p = NextPiece(*this, x, y, count);
    switch (p.code)
    {
    case 0: ReadRowSpan(dst, p.my, p.mx, p.c); break;
    case 1:
      ReadRowSpan(dst, p.my, p.mx - p.c + 1, p.c);
      ReverseSpan(dst, p.c, bpp);
      break;
    case 2: ReadColumnSpan(dst, p.mx, p.my, p.c); break;
    case 3:
      ReadColumnSpan(dst, p.mx, p.my - p.c + 1, p.c);
      ReverseSpan(dst, p.c, bpp);
      break;
    default: std::memset(dst, GetBlankByte(), static_cast<std::size_t>(p.c) * bpp); break;
    }
    x += p.c;
    dst += static_cast<std::size_t>(p.c) * bpp;
    count -= p.c;
  }
}

void CTiledImage::WriteRowRepeat(int x, int y, int count, BYTE* src)
{
  const int bpp = GetBytesPerPixel();
  while (count > 0)
  {
    RepeatPiece p = NextPiece(*this, x, y, count);
    switch (p.code)
    {
    case 0: WriteRowSpan(src, p.my, p.mx, p.c); break;
    case 1:
      ReverseSpan(src, p.c, bpp);
      WriteRowSpan(src, p.my, p.mx - p.c + 1, p.c);
      break;
    case 2: WriteColumnSpan(src, p.mx, p.my, p.c); break;
    case 3:
      ReverseSpan(src, p.c, bpp);
      WriteColumnSpan(src, p.mx, p.my - p.c + 1, p.c);
      break;
    default: break;
    }
    x += p.c;
    src += static_cast<std::size_t>(p.c) * bpp;
    count -= p.c;
  }
}

void CTiledImage::FillRowRepeat(int x, int y, int count, DWORD value)
{
  while (count > 0)
  {
    RepeatPiece p = NextPiece(*this, x, y, count);
    switch (p.code)
    {
    case 0: FillRowSpan(value, p.my, p.mx, p.c); break;
    case 1: FillRowSpan(value, p.my, p.mx - p.c + 1, p.c); break;
    case 2: FillColumnSpan(value, p.mx, p.my, p.c); break;
    case 3: FillColumnSpan(value, p.mx, p.my - p.c + 1, p.c); break;
    default: break;
    }
    x += p.c;
    count -= p.c;
  }
}

void CTiledImage::FillRectRepeat(int x, int y, int w, int h, DWORD value)
{
  for (int r = 0; r < h; ++r)
    FillRowRepeat(x, y + r, w, value);
}

void CTiledImage::ReadRectRepeat(int x, int y, int w, int h, BYTE* dst)
{
  const std::size_t rowBytes = static_cast<std::size_t>(std::max(w, 0)) * GetBytesPerPixel();
  for (int r = 0; r < h; ++r)
    ReadRowRepeat(x, y + r, w, dst + r * rowBytes);
}

void CTiledImage::GetRow(int x, int y, int count, BYTE* dst, DWORD fill)
{
  if (count <= 0)
    return;
  const int bpp = GetBytesPerPixel();
  int cx = x, cc = count;
  ClipRowToRepeat(&cx, y, &cc);
  if (cc == 0)
  {
    FillPixels(dst, count, fill, bpp);
    return;
  }
  int before = cx - x;
  FillPixels(dst, before, fill, bpp);
  ReadRowRepeat(cx, y, cc, dst + static_cast<std::size_t>(before) * bpp);
  FillPixels(dst + static_cast<std::size_t>(before + cc) * bpp, count - before - cc, fill, bpp);
}

void GetRowBits(CTiledImage& image, int x, int y, int count, BYTE* dst)
{
  if (count <= 0 || image.m_nBits != 1)
    return;
  ClearBits(dst, 0, count);
  int cx = x, cc = count;
  image.ClipRowToRepeat(&cx, y, &cc);
  int at = cx - x;
  std::vector<BYTE> piece;
  while (cc > 0)
  {
    const RepeatPiece p = NextPiece(image, cx, y, cc);
    if (p.code == 0 && at % 8 == 0)
      image.ReadRowSpanBits(dst + at / 8, p.my, p.mx, p.c);
    else if (p.code == 0)
    {
      piece.assign(static_cast<std::size_t>(p.c + 7) / 8, 0);
      image.ReadRowSpanBits(piece.data(), p.my, p.mx, p.c);
      CopyBits(dst, piece.data(), at, 0, p.c);
    }
    else if (p.code != 4)
    {
      piece.resize(static_cast<std::size_t>(p.c));
      image.ReadRowRepeat(cx, y, p.c, piece.data());
      PackBytesToBits(dst, piece.data(), at, p.c);
    }
    cx += p.c;
    at += p.c;
    cc -= p.c;
  }
}

void CTiledImage::GetRowClipped(int* x, int y, int* count, BYTE* dst)
{
  ClipRowToRepeat(x, y, count);
  if (*count > 0)
    ReadRowRepeat(*x, y, *count, dst);
}

void CTiledImage::PutRow(int x, int y, int count, BYTE* src)
{
  int cx = x, cc = count;
  ClipRowToRepeat(&cx, y, &cc);
  if (cc > 0)
    WriteRowRepeat(cx, y, cc, src + static_cast<std::size_t>(cx - x) * GetBytesPerPixel());
}

void CTiledImage::GetRect(int x, int y, int w, int h, BYTE* dst, DWORD fill)
{
  if (w <= 0 || h <= 0)
    return;
  const int bpp = GetBytesPerPixel();
  const std::size_t rowBytes = static_cast<std::size_t>(w) * bpp;
  // Outside pixels get the fill's low byte in every byte, unlike GetRow.
  const BYTE fillByte = static_cast<BYTE>(fill);
  int cx = x, cy = y, cw = w, ch = h;
  if (!ClipRectToRepeat(&cx, &cy, &cw, &ch))
  {
    std::memset(dst, fillByte, rowBytes * h);
    return;
  }
  std::memset(dst, fillByte, rowBytes * (cy - y));
  std::size_t left = static_cast<std::size_t>(cx - x) * bpp;
  std::size_t inner = static_cast<std::size_t>(cw) * bpp;
  for (int r = 0; r < ch; ++r)
  {
    BYTE* row = dst + (cy - y + r) * rowBytes;
    std::memset(row, fillByte, left);
    ReadRowRepeat(cx, cy + r, cw, row + left);
    std::memset(row + left + inner, fillByte, rowBytes - left - inner);
  }
  std::memset(dst + (cy - y + ch) * rowBytes, fillByte, rowBytes * (y + h - cy - ch));
}

void CTiledImage::GetRectClipped(int* x, int* y, int* w, int* h, BYTE* dst)
{
  if (!ClipRectToRepeat(x, y, w, h))
  {
    *w = 0;
    *h = 0;
    return;
  }
  ReadRectRepeat(*x, *y, *w, *h, dst);
}

void CTiledImage::PutRect(int x, int y, int w, int h, BYTE* src)
{
  int cx = x, cy = y, cw = w, ch = h;
  if (!ClipRectToRepeat(&cx, &cy, &cw, &ch))
    return;
  const int bpp = GetBytesPerPixel();
  const std::size_t rowBytes = static_cast<std::size_t>(w) * bpp;
  for (int r = 0; r < ch; ++r)
    WriteRowRepeat(cx, cy + r, cw, src + (cy - y + r) * rowBytes + static_cast<std::size_t>(cx - x) * bpp);
}
