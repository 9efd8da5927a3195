#include "adjust/Mirror.h"

#include "imaging/AppState.h"
#include "imaging/ImageRotate.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"
#include "tools/brushes/SpheroidProfile.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{

constexpr int IDS_MEMORY_OUT = 33; // "Memory OUT"

// What happens to one destination pixel: the colour filter on its source,
// then a copy or, on levels layers, a blend by opacity and profile weight.
class CMirrorPixel
{
public:
  CMirrorPixel(const CTiledImage& image, const MIRROROPTIONS& o)
      : m_bpp(image.GetBytesPerPixel()), m_o(o), m_bBlend(o.bSoftCapable != FALSE),
        m_dAlpha0(o.nOpacity * 0.01)
  {
    for (int i = 0; i < o.nCount && i < MIRROR_MAX_COLORS; ++i)
      m_bListed[o.pColors[i].nIndex & 0xFF] = true;
  }

  // Every destination simply takes its source.
  bool Plain() const
  {
    return m_o.nCount <= 0 && (!m_bBlend || (m_dAlpha0 == 1.0 && (!m_o.bSoft || !m_o.pProfile)));
  }

  bool Passes(const BYTE* s) const
  {
    if (m_o.nCount <= 0)
      return true;
    if (m_bpp == 1)
      return m_bListed[s[0]];
    const COLORREF cr = s[2] | (DWORD(s[1]) << 8) | (DWORD(s[0]) << 16);
    for (int i = 0; i < m_o.nCount && i < MIRROR_MAX_COLORS; ++i)
      if (m_o.pColors[i].cr == cr)
        return true;
    return false;
  }

  // D from S with the weight at band position (bx, by).
  void Apply(BYTE* d, const BYTE* s, int bx, int by) const
  {
    if (!Passes(s))
      return;
    if (!m_bBlend)
    {
      std::copy(s, s + m_bpp, d);
      return;
    }
    double alpha = m_dAlpha0;
    if (m_o.bSoft && m_o.pProfile)
    {
      const CSpheroidProfile& p = *m_o.pProfile;
      // A band without rows (reach 0) or a point off it has no weight.
      const int w = bx >= 0 && by >= 0 && bx < p.Width() && by < p.Height() ? p.GetWeight(bx, by) : 0;
      alpha = (255 - w) * m_dAlpha0 * 0.00392156862745098;
    }
    if (alpha == 1.0)
    {
      std::copy(s, s + m_bpp, d);
      return;
    }
    for (int b = 0; b < m_bpp; ++b)
      d[b] = static_cast<BYTE>(static_cast<int>(alpha * s[b] + (1 - alpha) * d[b]));
  }

private:
  int m_bpp;
  const MIRROROPTIONS& m_o;
  bool m_bBlend;
  double m_dAlpha0;
  bool m_bListed[256] = {};
};

void SizeProfile(const MIRROROPTIONS& o, int width, int height)
{
  if (o.bSoftCapable && o.pProfile)
    o.pProfile->SetSize(width, height);
}

// Row buffers, or the "Memory OUT" box and FALSE.
BOOL Allocate(std::vector<BYTE>& buffer, std::size_t bytes)
{
  try
  {
    buffer.assign(bytes + 16, 0);
    return TRUE;
  }
  catch (const std::bad_alloc&)
  {
    PaintHost().ShowMessage(IDS_MEMORY_OUT);
    return FALSE;
  }
}

void SaveUndo(int left, int top, int right, int bottom)
{
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  undo.SaveRectLTRB(left, top, right, bottom);
  undo.EndStep();
}

int Ellipse(const MIRROROPTIONS& o, int row) { return o.pEllipse && row >= 0 ? o.pEllipse[row] : 0; }

// Pixel i of the run at up (counting right) and pixel i of the run at down
// (counting left) are mirror images: copies count pixels from down to up, or
// from up to down. The pixel size is fixed so that the loop stays tight.
template <int B>
void ReflectRun(BYTE* up, BYTE* down, int count, bool toUp)
{
  if (toUp)
  {
    for (int i = 0; i < count; ++i, up += B, down -= B)
      for (int b = 0; b < B; ++b)
        up[b] = down[b];
    return;
  }
  for (int i = 0; i < count; ++i, up += B, down -= B)
    for (int b = 0; b < B; ++b)
      down[b] = up[b];
}

} // namespace

BOOL IsMirrorSoftCapable(const CTiledImage* image)
{
  return image && (image->m_nBits == 24 || (image->m_nBits == 8 && image->m_nSepType == 2));
}

BOOL MirrorHorizontal(CTiledImage* image, int direction, RECT rect, int a, const MIRROROPTIONS& o)
{
  if (!image || (direction != MIRROR_DOWN && direction != MIRROR_UP))
    return FALSE;
  const int left = rect.left, right = rect.right, width = right - left;
  const int reach = std::min<int>(rect.bottom - a, a - rect.top);
  if (width <= 0 || reach < 0)
    return FALSE;
  const bool edge = reach == rect.bottom - a;
  SizeProfile(o, width, 2 * reach);
  const int bpp = image->GetBytesPerPixel();
  std::vector<BYTE> src, dst;
  if (!Allocate(src, static_cast<std::size_t>(width) * bpp) || !Allocate(dst, static_cast<std::size_t>(width) * bpp))
    return FALSE;
  CTimedProgressCtrl progress(reach + 1, nullptr);
  if (direction == MIRROR_DOWN)
    SaveUndo(left, a, right, a + reach + 1);
  else
    SaveUndo(left, a - reach, right, a + 1);
  image->m_bModified = TRUE;
  const CMirrorPixel pixel(*image, o);
  const bool plain = pixel.Plain();
  const int pairs = edge ? reach : reach + 1;
  for (int k = 0; k < pairs; ++k)
  {
    if (progress.Step(k + 1))
      break;
    const int near = edge ? a - 1 - k : a - k; // the row on the upper side
    if (near == a + k)
      continue; // the axis row maps onto itself
    const int e = Ellipse(o, edge ? reach - 1 - k : reach - k);
    int x = left + e, n = width - 2 * e;
    if (n <= 0)
      continue;
    int y = a + k;
    // A source row off the image takes no part, whichever side it is on.
    image->GetRowClipped(&x, direction == MIRROR_DOWN ? near : a + k, &n, src.data());
    if (n <= 0)
      continue;
    if (direction == MIRROR_UP)
      y = near;
    if (plain)
    {
      CPaintContext::PutSpanMasked(image, x, y, n, src.data());
      continue;
    }
    image->GetRow(x, y, n, dst.data(), 0xFFFFFFFF);
    for (int i = 0; i < n; ++i)
      pixel.Apply(&dst[static_cast<std::size_t>(i) * bpp], &src[static_cast<std::size_t>(i) * bpp], x + i - left,
                  reach - k);
    CPaintContext::PutSpanMasked(image, x, y, n, dst.data());
  }
  return TRUE;
}

BOOL MirrorVertical(CTiledImage* image, int direction, RECT rect, int a, const MIRROROPTIONS& o)
{
  if (!image || (direction != MIRROR_RIGHT && direction != MIRROR_LEFT))
    return FALSE;
  const int top = rect.top, height = rect.bottom - rect.top;
  const int reach = std::min<int>(rect.right - a, a - rect.left);
  if (height <= 0 || reach < 0)
    return FALSE;
  const bool edge = reach == rect.right - a;
  const int span = edge ? 2 * reach : 2 * reach + 1;
  SizeProfile(o, 2 * reach + 1, height);
  const int bpp = image->GetBytesPerPixel();
  std::vector<BYTE> row, run;
  if (!Allocate(row, static_cast<std::size_t>(span) * bpp) || !Allocate(run, static_cast<std::size_t>(span) * bpp))
    return FALSE;
  CTimedProgressCtrl progress(height, nullptr);
  if (direction == MIRROR_RIGHT)
    SaveUndo(a, top, a + reach + 1, rect.bottom);
  else
    SaveUndo(a - reach, top, a, rect.bottom);
  image->m_bModified = TRUE;
  const CMirrorPixel pixel(*image, o);
  const bool plain = pixel.Plain();
  for (int r = 0; r < height; ++r)
  {
    if (progress.Step(r + 1))
      break;
    const int y = top + r, e = Ellipse(o, r);
    int x = a - reach + e, n = span - 2 * e;
    if (n <= 0)
      continue;
    const int first = edge ? 0 : 1, last = (edge ? reach - 1 : reach) - e;
    if (plain && x >= 0 && n <= image->m_nWidth - x && y >= 0 && y < image->m_nHeight)
    {
      // Inside the image every pixel is itself: only the source side is
      // read, and only the destination side is written, reversed.
      const int count = last - first + 1;
      if (count <= 0)
        continue;
      const int lc = (edge ? a - 1 - first : a - first) - count + 1, rc = a + first;
      const bool toRight = direction == MIRROR_RIGHT;
      image->ReadRowSpan(row.data(), y, toRight ? lc : rc, count);
      ReversePixelsInto(run.data(), row.data(), count, bpp);
      CPaintContext::PutSpanMasked(image, toRight ? rc : lc, y, count, run.data());
      continue;
    }
    // The reader may start later and stop sooner at an image edge; each
    // pair is found by its columns, and only pairs read whole take part.
    image->GetRowClipped(&x, y, &n, row.data());
    if (n <= 0)
      continue;
    if (plain)
    {
      // The pairs read whole: k from first up to the nearer end of the read.
      const int lastRead = std::min(last, std::min(edge ? a - 1 - x : a - x, x + n - 1 - a));
      if (lastRead >= first)
      {
        // Column a + k pairs with the column k (or k + 1) left of the axis:
        // the right run counts up from a + first while the left one counts
        // down from its mirror; the two runs never overlap.
        BYTE* lp = &row[static_cast<std::size_t>((edge ? a - 1 - first : a - first) - x) * bpp];
        BYTE* rp = &row[static_cast<std::size_t>(a + first - x) * bpp];
        const int count = lastRead - first + 1;
        const bool toRight = direction == MIRROR_RIGHT;
        if (bpp == 3)
          ReflectRun<3>(rp, lp, count, toRight);
        else
          ReflectRun<1>(rp, lp, count, toRight);
      }
      CPaintContext::PutSpanMasked(image, x, y, n, row.data());
      continue;
    }
    for (int k = first; k <= last; ++k)
    {
      const int lc = edge ? a - 1 - k : a - k, rc = a + k;
      if (lc < x || rc >= x + n)
        continue;
      BYTE* lp = &row[static_cast<std::size_t>(lc - x) * bpp];
      BYTE* rp = &row[static_cast<std::size_t>(rc - x) * bpp];
      const int bx = edge ? reach - 1 - k : reach - k;
      if (direction == MIRROR_RIGHT)
        pixel.Apply(rp, lp, bx, r);
      else
        pixel.Apply(lp, rp, bx, r);
    }
    CPaintContext::PutSpanMasked(image, x, y, n, row.data());
  }
  return TRUE;
}

namespace
{

// The diagonal mirrors in square coordinates (u, v) = (x - left, y - top):
// "/" maps (u, v) to (s - 1 - v, s - 1 - u), "\" to (v, u). The square is
// worked in blocks: a block of destinations is read with the block of its
// sources (its mirror), each destination takes its source when that lies on
// the reflected side, and the block's rows go back through the span writer.
// Sources never are destinations (the axis maps onto itself), so the order
// of the blocks does not matter.
struct DIAGONAL
{
  bool rising;
  bool fromUpper; // "/": the upper-left triangle is the source; "\": the lower-left one
  int s;
  const MIRROROPTIONS* o;

  void Map(int u, int v, int* mu, int* mv) const
  {
    if (rising)
    {
      *mu = s - 1 - v;
      *mv = s - 1 - u;
    }
    else
    {
      *mu = v;
      *mv = u;
    }
  }
  // The band row of a source row (the ellipse row and the weight's y).
  int BandRow(int v) const { return rising && !fromUpper ? s - 1 - v : v; }
  bool IsSource(int u, int v) const
  {
    if (rising ? (fromUpper ? u + v > s - 1 : u + v < s - 1) : (fromUpper ? u > v : u < v))
      return false;
    const int e = Ellipse(*o, BandRow(v));
    return u >= e && u < s - e;
  }
};

BOOL MirrorDiagonal(CTiledImage* image, RECT square, const DIAGONAL& d, int undoGrow)
{
  const int s = d.s, left = square.left, top = square.top;
  if (!image || s <= 0)
    return FALSE;
  constexpr int kBlock = 64;
  SizeProfile(*d.o, s, s);
  const int bpp = image->GetBytesPerPixel();
  const std::size_t blockBytes = static_cast<std::size_t>(kBlock) * kBlock * bpp;
  std::vector<BYTE> dst, src;
  std::vector<char> read(static_cast<std::size_t>(kBlock) * kBlock);
  if (!Allocate(dst, blockBytes) || !Allocate(src, blockBytes))
    return FALSE;
  CTimedProgressCtrl progress(s, nullptr);
  SaveUndo(left, top, left + s + undoGrow, top + s + undoGrow);
  image->m_bModified = TRUE;
  const CMirrorPixel pixel(*image, *d.o);
  for (int bv = 0; bv < s; bv += kBlock)
  {
    if (progress.Step(bv + 1))
      break;
    const int bh = std::min(kBlock, s - bv);
    for (int bu = 0; bu < s; bu += kBlock)
    {
      const int bw = std::min(kBlock, s - bu);
      // The mirror of the block [bu, bu + bw) x [bv, bv + bh).
      int mu0, mv0, mu1, mv1;
      d.Map(bu, bv, &mu0, &mv0);
      d.Map(bu + bw - 1, bv + bh - 1, &mu1, &mv1);
      const int su = std::min(mu0, mu1), sv = std::min(mv0, mv1);
      const int sw = std::abs(mu1 - mu0) + 1, sh = std::abs(mv1 - mv0) + 1;
      bool any = false;
      for (int v = bv; v < bv + bh && !any; ++v)
        for (int u = bu; u < bu + bw && !any; ++u)
        {
          int mu, mv;
          d.Map(u, v, &mu, &mv);
          any = (mu != u || mv != v) && d.IsSource(mu, mv);
        }
      if (!any)
        continue;
      // Sources as the row reader delivers them: outside pixels take no part.
      std::fill(read.begin(), read.end(), 0);
      for (int r = 0; r < sh; ++r)
      {
        int x = left + su, n = sw;
        const int y = top + sv + r;
        image->ClipRowToRepeat(&x, y, &n);
        if (n <= 0)
          continue;
        image->ReadRowRepeat(x, y, n, &src[(static_cast<std::size_t>(r) * kBlock + (x - left - su)) * bpp]);
        std::fill_n(read.begin() + r * kBlock + (x - left - su), n, 1);
      }
      for (int r = 0; r < bh; ++r)
      {
        BYTE* row = &dst[static_cast<std::size_t>(r) * kBlock * bpp];
        const int v = bv + r;
        image->GetRow(left + bu, top + v, bw, row, 0xFFFFFFFF);
        bool changed = false;
        for (int c = 0; c < bw; ++c)
        {
          const int u = bu + c;
          int mu, mv;
          d.Map(u, v, &mu, &mv);
          if ((mu == u && mv == v) || !d.IsSource(mu, mv))
            continue;
          const int at = (mv - sv) * kBlock + (mu - su);
          if (!read[at])
            continue;
          pixel.Apply(row + static_cast<std::size_t>(c) * bpp, &src[static_cast<std::size_t>(at) * bpp], mu,
                      d.BandRow(mv));
          changed = true;
        }
        if (changed)
          CPaintContext::PutSpanMasked(image, left + bu, top + v, bw, row);
      }
    }
  }
  return TRUE;
}

} // namespace

BOOL MirrorRisingDiagonal(CTiledImage* image, int direction, RECT square, const MIRROROPTIONS& o)
{
  const DIAGONAL d{true, direction == MIRROR_DOWN || direction == MIRROR_RIGHT,
                   static_cast<int>(square.right - square.left), &o};
  return MirrorDiagonal(image, square, d, 1);
}

BOOL MirrorFallingDiagonal(CTiledImage* image, int direction, RECT square, const MIRROROPTIONS& o)
{
  const DIAGONAL d{false, direction == MIRROR_UP || direction == MIRROR_RIGHT,
                   static_cast<int>(square.right - square.left), &o};
  return MirrorDiagonal(image, square, d, 0);
}

RECT MirrorRisingSquare(int x, int y, int width, int height)
{
  const int d = x + y;
  return RECT{std::max(0, d - height), std::max(0, d - width), std::min(d, width), std::min(d, height)};
}

RECT MirrorFallingSquare(int x, int y, int width, int height)
{
  const int left = std::max(0, x - y), top = std::max(0, y - x);
  if (height - y >= width - x)
    return RECT{left, top, width, y + width - x};
  return RECT{left, top, x + height - y, height};
}
