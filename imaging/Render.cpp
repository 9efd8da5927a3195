// Rendering of an image into a bitmap or another image: the blend tables and
// their row routines, the step tables with the horizontal scalers and the
// vertical loops, and the common core that checks the rectangles and runs
// them.
#include "imaging/Render.h"

#include "imaging/BitOps.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

namespace {

RenderErrorHandler g_renderErrorHandler = nullptr;

// Opacity is a percentage; a value outside 0..100 (a damaged layer file)
// would push the blends outside a byte.
int Opacity(const CTiledImage& img)
{
  return std::clamp(img.m_nOpacity, 0, 100);
}

BYTE FadeToWhite(int s, int o)
{
  return static_cast<BYTE>(255 - (255 - s) * o / 100);
}

BYTE MixChannel(int mode, int s, int d, int o)
{
  switch (mode)
  {
  case 2: return static_cast<BYTE>(std::max(0, d - (255 - s) * o / 100));
  case 3: return static_cast<BYTE>(std::max(0, s - (255 - d) * o / 100));
  default: return static_cast<BYTE>((s * o + d * (100 - o)) / 100);
  }
}

// The row routines. Bitmap routines write into the bitmap row from pixel dx;
// image routines build the row in scratch and write it through the repeat
// (the destination span lies inside the image, so it is written as it is).

void BlendRowToImage(const BYTE* src, BYTE*, BYTE* scratch, int count, const BYTE*, CTiledImage* image, int dx, int y)
{
  // WriteRowRepeat may reverse pieces of its buffer, and the scaled row can
  // feed several destination rows: hand it a copy.
  std::memcpy(scratch, src, static_cast<std::size_t>(count) * image->GetBytesPerPixel());
  image->WriteRowRepeat(dx, y, count, scratch);
}

void BlendRowToDib24(const BYTE* src, BYTE* dst, BYTE*, int count, const BYTE*, CTiledImage*, int dx, int)
{
  std::memcpy(dst + static_cast<std::size_t>(dx) * 3, src, static_cast<std::size_t>(count) * 3);
}

void BlendRowToDib8(const BYTE* src, BYTE* dst, BYTE*, int count, const BYTE*, CTiledImage*, int dx, int)
{
  std::memcpy(dst + dx, src, static_cast<std::size_t>(count));
}

void BlendRowToDibBits(const BYTE* src, BYTE* dst, BYTE*, int count, const BYTE*, CTiledImage*, int dx, int)
{
  // Pixel dx + i goes to bit 7 - ((dx + i) mod 8) of byte (dx + i) / 8; the
  // other bits of the first and last byte keep their values.
  PackBytesToBits(dst + dx / 8, src, dx % 8, count);
}

void BlendRowTableToImage(const BYTE* src, BYTE*, BYTE* scratch, int count, const BYTE* table, CTiledImage* image,
                          int dx, int y)
{
  const std::size_t n = static_cast<std::size_t>(count) * 3;
  for (std::size_t k = 0; k < n; ++k)
    scratch[k] = table[src[k]];
  image->WriteRowRepeat(dx, y, count, scratch);
}

void BlendRowTableToDib(const BYTE* src, BYTE* dst, BYTE*, int count, const BYTE* table, CTiledImage*, int dx, int)
{
  BYTE* d = dst + static_cast<std::size_t>(dx) * 3;
  const std::size_t n = static_cast<std::size_t>(count) * 3;
  for (std::size_t k = 0; k < n; ++k)
    d[k] = table[src[k]];
}

// Palette tables hold four bytes per entry (blue, green, red, 0); only three
// are stored per pixel, so nothing after the row is touched.
void PaletteRow(const BYTE* src, BYTE* d, int count, const BYTE* table)
{
  for (int i = 0; i < count; ++i, d += 3)
  {
    const BYTE* e = table + 4 * src[i];
    d[0] = e[0];
    d[1] = e[1];
    d[2] = e[2];
  }
}

void BlendRowPaletteToImage(const BYTE* src, BYTE*, BYTE* scratch, int count, const BYTE* table, CTiledImage* image,
                            int dx, int y)
{
  PaletteRow(src, scratch, count, table);
  image->WriteRowRepeat(dx, y, count, scratch);
}

void BlendRowPaletteToDib(const BYTE* src, BYTE* dst, BYTE*, int count, const BYTE* table, CTiledImage*, int dx, int)
{
  PaletteRow(src, dst + static_cast<std::size_t>(dx) * 3, count, table);
}

void MixRow(const BYTE* src, const BYTE* d, BYTE* out, int count, const BYTE* table)
{
  const std::size_t n = static_cast<std::size_t>(count) * 3;
  for (std::size_t k = 0; k < n; ++k)
    out[k] = table[(static_cast<std::size_t>(src[k]) << 8) | d[k]];
}

void BlendRowMixToImage(const BYTE* src, BYTE* dst, BYTE* scratch, int count, const BYTE* table, CTiledImage* image,
                        int dx, int y)
{
  MixRow(src, dst, scratch, count, table);
  image->WriteRowRepeat(dx, y, count, scratch);
}

void BlendRowMixToDib(const BYTE* src, BYTE* dst, BYTE*, int count, const BYTE* table, CTiledImage*, int dx, int)
{
  BYTE* d = dst + static_cast<std::size_t>(dx) * 3;
  MixRow(src, d, d, count, table);
}

void MixPaletteRow(const BYTE* src, const BYTE* d, BYTE* out, int count, const BYTE* table)
{
  for (int i = 0; i < count; ++i, d += 3, out += 3)
  {
    const BYTE* e = table + static_cast<std::size_t>(src[i]) * 768;
    out[0] = e[d[0]];
    out[1] = e[256 + d[1]];
    out[2] = e[512 + d[2]];
  }
}

void BlendRowMixPaletteToImage(const BYTE* src, BYTE* dst, BYTE* scratch, int count, const BYTE* table,
                               CTiledImage* image, int dx, int y)
{
  MixPaletteRow(src, dst, scratch, count, table);
  image->WriteRowRepeat(dx, y, count, scratch);
}

void BlendRowMixPaletteToDib(const BYTE* src, BYTE* dst, BYTE*, int count, const BYTE* table, CTiledImage*, int dx,
                             int)
{
  BYTE* d = dst + static_cast<std::size_t>(dx) * 3;
  MixPaletteRow(src, d, d, count, table);
}

// One call's work: the source rectangle, the destination, the tables and the
// rows. Destination row i of the rectangle is image row dy + i, or stored
// bitmap row dy + dh - 1 - i.
struct CRenderJob
{
  CTiledImage* src = nullptr;
  int bpp = 1; // bytes per source pixel in a row buffer: 3 for 24-bit, else 1
  int sx = 0, sy = 0, sw = 0, sh = 0;
  int dx = 0, dy = 0, dw = 0, dh = 0;

  std::vector<int> xSteps;
  std::vector<int> ySteps;
  const BYTE* (*scale)(CRenderJob&, const BYTE*) = nullptr;
  std::vector<BYTE> srcRow;
  std::vector<BYTE> scaledRow;

  BlendRowProc blend = nullptr;
  std::unique_ptr<BYTE[]> table;

  CTiledImage* dstImage = nullptr;
  bool readDstRow = false;
  std::vector<BYTE> dstRow;
  std::vector<BYTE> scratch;
  BYTE* bits = nullptr;
  std::size_t stride = 0;

  const BYTE* ReadScaled(int row)
  {
    src->ReadRowRepeat(sx, row, sw, srcRow.data());
    return scale(*this, srcRow.data());
  }

  void Emit(const BYTE* row, int i)
  {
    if (dstImage)
    {
      int y = dy + i;
      if (readDstRow)
        dstImage->ReadRowSpan(dstRow.data(), y, dx, dw);
      blend(row, dstRow.data(), scratch.data(), dw, table.get(), dstImage, dx, y);
    }
    else
      blend(row, bits + static_cast<std::size_t>(dy + dh - 1 - i) * stride, nullptr, dw, table.get(), nullptr, dx, 0);
  }
};

// Horizontal scalers: each returns the scaled row of dw pixels.

const BYTE* ScaleRowCopy(CRenderJob&, const BYTE* s)
{
  return s;
}

const BYTE* ScaleRowEnlargeInt8(CRenderJob& job, const BYTE* s)
{
  const int factor = job.xSteps[2];
  BYTE* d = job.scaledRow.data();
  for (int i = 0; i < job.sw; ++i, d += factor)
    std::memset(d, s[i], static_cast<std::size_t>(factor));
  return job.scaledRow.data();
}

const BYTE* ScaleRowEnlargeInt24(CRenderJob& job, const BYTE* s)
{
  const int factor = job.xSteps[2];
  BYTE* d = job.scaledRow.data();
  for (int i = 0; i < job.sw; ++i, s += 3)
    for (int k = 0; k < factor; ++k, d += 3)
    {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  return job.scaledRow.data();
}

const BYTE* ScaleRowReduceInt8(CRenderJob& job, const BYTE* s)
{
  const std::size_t factor = static_cast<std::size_t>(job.xSteps[2]);
  BYTE* d = job.scaledRow.data();
  for (int i = 0; i < job.dw; ++i, s += factor)
    d[i] = *s;
  return job.scaledRow.data();
}

const BYTE* ScaleRowReduceInt24(CRenderJob& job, const BYTE* s)
{
  const std::size_t pitch = static_cast<std::size_t>(job.xSteps[2]) * 3;
  BYTE* d = job.scaledRow.data();
  for (int i = 0; i < job.dw; ++i, s += pitch, d += 3)
  {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
  return job.scaledRow.data();
}

// The counts add up to dw; the bound only keeps a bad table inside the row.
const BYTE* ScaleRowEnlarge8(CRenderJob& job, const BYTE* s)
{
  BYTE* d = job.scaledRow.data();
  int done = 0;
  for (int i = 0; i < job.sw; ++i)
  {
    int n = std::min(job.xSteps[i + 1], job.dw - done);
    std::memset(d + done, s[i], static_cast<std::size_t>(n));
    done += n;
  }
  return d;
}

const BYTE* ScaleRowEnlarge24(CRenderJob& job, const BYTE* s)
{
  BYTE* d = job.scaledRow.data();
  int done = 0;
  for (int i = 0; i < job.sw; ++i, s += 3)
    for (int n = std::min(job.xSteps[i + 1], job.dw - done); n > 0; --n, ++done)
    {
      BYTE* p = d + static_cast<std::size_t>(done) * 3;
      p[0] = s[0];
      p[1] = s[1];
      p[2] = s[2];
    }
  return d;
}

// Target pixel 0 is source pixel 0, target pixel i source pixel step1 + ...
// + stepi; the steps before the last add up to less than sw.
const BYTE* ScaleRowReduce8(CRenderJob& job, const BYTE* s)
{
  BYTE* d = job.scaledRow.data();
  std::size_t pos = 0;
  for (int i = 0; i < job.dw; ++i)
  {
    d[i] = s[pos];
    pos += job.xSteps[i + 1];
  }
  return d;
}

const BYTE* ScaleRowReduce24(CRenderJob& job, const BYTE* s)
{
  BYTE* d = job.scaledRow.data();
  std::size_t pos = 0;
  for (int i = 0; i < job.dw; ++i, d += 3)
  {
    const BYTE* p = s + pos * 3;
    d[0] = p[0];
    d[1] = p[1];
    d[2] = p[2];
    pos += job.xSteps[i + 1];
  }
  return job.scaledRow.data();
}

// Vertical loops: each source row they read is read and scaled once.

void RenderRowsOneToOne(CRenderJob& job)
{
  for (int i = 0; i < job.dh; ++i)
    job.Emit(job.ReadScaled(job.sy + i), i);
}

void RenderRowsEnlargeInt(CRenderJob& job)
{
  const int factor = job.ySteps[2];
  for (int r = 0, i = 0; r < job.sh; ++r)
  {
    const BYTE* row = job.ReadScaled(job.sy + r);
    for (int k = 0; k < factor; ++k)
      job.Emit(row, i++);
  }
}

void RenderRowsReduceInt(CRenderJob& job)
{
  const int factor = job.ySteps[2];
  for (int i = 0; i < job.dh; ++i)
    job.Emit(job.ReadScaled(job.sy + i * factor), i);
}

void RenderRowsEnlarge(CRenderJob& job)
{
  for (int r = 0, i = 0; r < job.sh && i < job.dh; ++r)
  {
    const BYTE* row = job.ReadScaled(job.sy + r);
    for (int k = 0; k < job.ySteps[r + 1] && i < job.dh; ++k)
      job.Emit(row, i++);
  }
}

void RenderRowsReduce(CRenderJob& job)
{
  int row = job.sy;
  for (int i = 0; i < job.dh; ++i)
  {
    job.Emit(job.ReadScaled(row), i);
    row += job.ySteps[i + 1];
  }
}

// The source's repeat settings for one call, put back however the call ends.
class CRepeatOverride
{
public:
  CRepeatOverride(CTiledImage& img, int type) : m_img(img), m_nType(img.m_nRepeatType), m_bRepeat(img.m_bRepeat)
  {
    img.m_nRepeatType = type;
    img.m_bRepeat = TRUE;
  }
  ~CRepeatOverride()
  {
    m_img.m_nRepeatType = m_nType;
    m_img.m_bRepeat = m_bRepeat;
  }
  CRepeatOverride(const CRepeatOverride&) = delete;
  CRepeatOverride& operator=(const CRepeatOverride&) = delete;

private:
  CTiledImage& m_img;
  int m_nType;
  BOOL m_bRepeat;
};

struct RenderTarget
{
  const BITMAPINFOHEADER* header = nullptr;
  BYTE* bits = nullptr;
  CTiledImage* image = nullptr;
};

bool IsDepth(int bits)
{
  return bits == 1 || bits == 8 || bits == 24;
}

// The common core. Returns -1 without drawing when the arguments are refused.
int RunRender(CTiledImage& src, const RenderTarget& target, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
              int sh, int repeatType, int mode)
{
  CRepeatOverride repeat(src, repeatType);

  if (!src.m_bTilesAllocated || src.m_nWidth <= 0 || src.m_nHeight <= 0 || !IsDepth(src.m_nBits))
    return -1;
  // The source rectangle must lie inside the repeat extent of the type.
  int cx = sx, cy = sy, cw = sw, ch = sh;
  if (!src.ClipRectToRepeat(&cx, &cy, &cw, &ch) || cw != sw || ch != sh)
    return -1;

  CRenderJob job;
  std::int64_t width, height;
  int dstBits;
  if (target.image)
  {
    if (!target.image->m_bTilesAllocated)
      return -1;
    width = target.image->m_nWidth;
    height = target.image->m_nHeight;
    dstBits = target.image->m_nBits;
    job.dstImage = target.image;
  }
  else
  {
    if (!target.header || !target.bits)
      return -1;
    width = target.header->biWidth;
    height = target.header->biHeight;
    dstBits = target.header->biBitCount;
    job.bits = target.bits;
    job.stride = static_cast<std::size_t>((static_cast<std::int64_t>(dstBits) * width + 31) / 32 * 4);
  }
  // A bitmap with a negative height (stored top-down) fails here too.
  if (dx + static_cast<std::int64_t>(dw) > width || dy + static_cast<std::int64_t>(dh) > height)
    return -1;
  if (!IsDepth(dstBits) || ((mode != 0 || dstBits != src.m_nBits) && dstBits != 24))
    return -1;

  job.table = BuildBlendTable(src, static_cast<WORD>(dstBits), mode, &job.blend, target.image != nullptr);
  if (!job.blend)
    return -1;

  job.src = &src;
  job.bpp = src.GetBytesPerPixel();
  job.sx = sx, job.sy = sy, job.sw = sw, job.sh = sh;
  job.dx = dx, job.dy = dy, job.dw = dw, job.dh = dh;
  job.srcRow.resize(static_cast<std::size_t>(sw) * job.bpp);
  if (sw != dw)
    job.scaledRow.resize(static_cast<std::size_t>(dw) * job.bpp);
  if (job.dstImage)
  {
    const std::size_t rowBytes = static_cast<std::size_t>(dw) * job.dstImage->GetBytesPerPixel();
    job.scratch.resize(rowBytes);
    if (mode >= 2)
    {
      job.readDstRow = true;
      job.dstRow.resize(rowBytes);
    }
  }

  const bool rgb = job.bpp == 3;
  job.xSteps = BuildScaleSteps(sw, dw);
  if (job.xSteps[0] == 0)
  {
    if (job.xSteps[1] < 0)
      job.scale = rgb ? ScaleRowReduceInt24 : ScaleRowReduceInt8;
    else if (job.xSteps[2] == 1)
      job.scale = ScaleRowCopy;
    else
      job.scale = rgb ? ScaleRowEnlargeInt24 : ScaleRowEnlargeInt8;
  }
  else if (job.xSteps[0] < 0)
    job.scale = rgb ? ScaleRowReduce24 : ScaleRowReduce8;
  else
    job.scale = rgb ? ScaleRowEnlarge24 : ScaleRowEnlarge8;

  job.ySteps = BuildScaleSteps(sh, dh);
  if (job.ySteps[0] == 0)
  {
    if (job.ySteps[1] < 0)
      RenderRowsReduceInt(job);
    else if (job.ySteps[2] == 1)
      RenderRowsOneToOne(job);
    else
      RenderRowsEnlargeInt(job);
  }
  else if (job.ySteps[0] < 0)
    RenderRowsReduce(job);
  else
    RenderRowsEnlarge(job);
  return 0;
}

void ReportRenderError(std::exception_ptr failure)
{
  if (RenderErrorHandler handler = g_renderErrorHandler)
  {
    try
    {
      handler(std::move(failure));
    }
    catch (...)
    {
    }
  }
}

// Failures never leave the renderer: the caller sees -1. Bad sizes and
// offsets are refused before anything is touched, so that no row is ever
// addressed outside the bitmap, and both ends of each rectangle must fit an
// int so that no coordinate overflows on the way.
int Render(CTiledImage* src, const RenderTarget& target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
           int repeatType, int mode)
{
  if (!src || dx < 0 || dy < 0 || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || mode < 0)
    return -1;
  if (static_cast<std::int64_t>(sx) + sw > INT_MAX || static_cast<std::int64_t>(sy) + sh > INT_MAX)
    return -1;
  try
  {
    return RunRender(*src, target, dx, dy, dw, dh, sx, sy, sw, sh, repeatType, mode);
  }
  catch (const std::bad_alloc&)
  {
    ReportRenderError(std::make_exception_ptr(CMemoryException()));
  }
  catch (...)
  {
    // A damaged tile throws its string id; it is reported like any other
    // failure, so the layer that stays blank says why.
    ReportRenderError(std::current_exception());
  }
  return -1;
}

} // namespace

int RenderToDib(CTiledImage* src, const BITMAPINFOHEADER* dst, BYTE* bits, int dx, int dy, int dw, int dh, int sx,
                int sy, int sw, int sh, int repeatType, int mode)
{
  RenderTarget target;
  target.header = dst;
  target.bits = bits;
  return Render(src, target, dx, dy, dw, dh, sx, sy, sw, sh, repeatType, mode);
}

int RenderToImage(CTiledImage* src, CTiledImage* dst, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                  int repeatType, int mode)
{
  if (!dst)
    return -1;
  RenderTarget target;
  target.image = dst;
  return Render(src, target, dx, dy, dw, dh, sx, sy, sw, sh, repeatType, mode);
}

std::vector<int> BuildScaleSteps(int n, int m)
{
  if (n <= 0 || m <= 0)
    return {};
  if (m < n && n % m == 0)
    return {0, -m, n / m};
  if (m >= n && m % n == 0)
    return {0, n, m / n};
  // m steps of about n / m source pixels (reduction) or n counts of about
  // m / n target pixels (enlargement), the remainder spread by the carry.
  const bool reduce = m < n;
  const int entries = reduce ? m : n;
  const double ratio = reduce ? static_cast<double>(n) / m : static_cast<double>(m) / n;
  std::vector<int> table(static_cast<std::size_t>(entries) + 1);
  table[0] = reduce ? -m : n;
  double carry = 0.5;
  for (int k = entries; k >= 1; --k)
  {
    double v = ratio + carry;
    int whole = static_cast<int>(v);
    table[k] = whole;
    carry = v - whole;
  }
  return table;
}

std::unique_ptr<BYTE[]> BuildBlendTable(const CTiledImage& src, WORD dstBits, int mode, BlendRowProc* out,
                                        BOOL toImage)
{
  *out = nullptr;
  const int srcBits = src.m_nBits;
  if (mode < 0 || !IsDepth(srcBits) || ((mode != 0 || dstBits != srcBits) && dstBits != 24))
    return nullptr;
  const int o = Opacity(src);

  if (mode == 0 && dstBits == srcBits)
  {
    if (toImage)
      *out = BlendRowToImage;
    else
      *out = srcBits == 24 ? BlendRowToDib24 : srcBits == 8 ? BlendRowToDib8 : BlendRowToDibBits;
    return nullptr;
  }

  if (srcBits == 24)
  {
    if (mode == 1)
    {
      auto table = std::make_unique<BYTE[]>(256);
      for (int v = 0; v < 256; ++v)
        table[v] = FadeToWhite(v, o);
      *out = toImage ? BlendRowTableToImage : BlendRowTableToDib;
      return table;
    }
    auto table = std::make_unique<BYTE[]>(65536);
    for (int s = 0; s < 256; ++s)
      for (int d = 0; d < 256; ++d)
        table[s * 256 + d] = MixChannel(mode, s, d, o);
    *out = toImage ? BlendRowMixToImage : BlendRowMixToDib;
    return table;
  }

  // Indexed source: the channels of each palette entry, blue, green, red.
  const int entries = srcBits == 1 ? 2 : 256;
  if (mode <= 1)
  {
    auto table = std::make_unique<BYTE[]>(static_cast<std::size_t>(entries) * 4);
    for (int i = 0; i < entries; ++i)
    {
      const RGBQUAD& q = src.m_pPalette[i];
      const BYTE channels[3] = {q.rgbBlue, q.rgbGreen, q.rgbRed};
      for (int c = 0; c < 3; ++c)
        table[i * 4 + c] = mode == 0 ? channels[c] : FadeToWhite(channels[c], o);
      table[i * 4 + 3] = 0;
    }
    *out = toImage ? BlendRowPaletteToImage : BlendRowPaletteToDib;
    return table;
  }
  auto table = std::make_unique<BYTE[]>(static_cast<std::size_t>(entries) * 768);
  for (int i = 0; i < entries; ++i)
  {
    const RGBQUAD& q = src.m_pPalette[i];
    const BYTE channels[3] = {q.rgbBlue, q.rgbGreen, q.rgbRed};
    for (int c = 0; c < 3; ++c)
      for (int d = 0; d < 256; ++d)
        table[i * 768 + c * 256 + d] = MixChannel(mode, channels[c], d, o);
  }
  *out = toImage ? BlendRowMixPaletteToImage : BlendRowMixPaletteToDib;
  return table;
}

RenderErrorHandler SetRenderErrorHandler(RenderErrorHandler handler)
{
  RenderErrorHandler old = g_renderErrorHandler;
  g_renderErrorHandler = handler;
  return old;
}

int CTiledImage::RenderToDib(const BITMAPINFOHEADER* hdr, BYTE* bits, int dx, int dy, int dw, int dh, int sx, int sy,
                             int sw, int sh, int repeatType, int mode)
{
  return ::RenderToDib(this, hdr, bits, dx, dy, dw, dh, sx, sy, sw, sh, repeatType, mode);
}

int CTiledImage::RenderToImage(CTiledImage* dst, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                               int repeatType, int mode)
{
  return ::RenderToImage(this, dst, dx, dy, dw, dh, sx, sy, sw, sh, repeatType, mode);
}
