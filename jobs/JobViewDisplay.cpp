/*
 * Works out which image pixels stand behind the screen pixels of a placed record, and draws the
 * record from cached flat copies. JobDisplaySource maps a part of the record to the image through
 * crop, mirroring and rotation; JobSampleGrid builds on it to give an image column for each screen
 * column and an image row for each screen row. RenderRecordPart gets the flat copy from Find,
 * fills the colour table, then the grid, and copies pixels by it. The cache keeps the entry used
 * last at the front of m_entries, and Trim drops from the back.
 */
#include "jobs/JobViewDisplay.h"

#include "imaging/PaintContext.h"

#include <algorithm>
#include <cmath>

namespace {

// A truncated source coordinate kept inside 0 .. limit - 1.
int SourceStart(double v, int limit)
{
  const double t = std::trunc(v);
  // The negated test also sends a value that is not a number to 0. With limit 100, both 99.7 and
  // 100 give 99.
  if (!(t > 0))
    return 0;
  return t >= limit ? limit - 1 : static_cast<int>(t);
}

} // namespace

// The part vl, vt, vr, vb is in canvas units from the record's own corner. The image covers the
// whole frame (crop or base size), so the scales turn canvas units into image pixels and the
// offsets tell how far into the frame the printed part begins. With bounds 0 to 199, source 100 to
// 199, Wc 50, frameW 100 and an image 400 wide, dOffsetX is 50 and dScaleX 4, and vl 0 to vr 50
// gives x 200, cx 200.
BOOL JobDisplaySource(const CPlacedImage* p, int imageWidth, int imageHeight, int canvasDpi, double vl, double vt,
                      double vr, double vb, JOBDISPLAYSOURCE* out)
{
  if (!p || !out || imageWidth < 1 || imageHeight < 1 || canvasDpi < 1)
    return FALSE;
  const bool cropped = p->IsCropped();
  const int L = cropped ? p->m_nCropLeft : p->m_nImageLeft;
  const int T = cropped ? p->m_nCropTop : p->m_nImageTop;
  const int R = cropped ? p->m_nCropRight : p->m_nImageRight;
  const int B = cropped ? p->m_nCropBottom : p->m_nImageBottom;
  const double frameW = JobCmToCanvas(cropped ? p->m_dCropWidth : p->m_dBaseWidth, canvasDpi);
  const double frameH = JobCmToCanvas(cropped ? p->m_dCropHeight : p->m_dBaseHeight, canvasDpi);
  const double Wc = JobCmToCanvas(p->m_dWidth, canvasDpi);
  const double Hc = JobCmToCanvas(p->m_dHeight, canvasDpi);
  if (!(frameW > 0) || !(frameH > 0))
    return FALSE;
  int a = p->m_nSrcLeft, b = p->m_nSrcRight;
  if (p->m_bMirror)
  {
    // Mirroring counts the columns from R, so the bounds change places and a stays the lower one:
    // with R 199, columns 0 to 49 become 150 to 199.
    a = R - p->m_nSrcRight;
    b = R - p->m_nSrcLeft;
  }
  // Pixel counts of the printed part (inclusive bounds).
  const double pw = std::max(b - a + 1, 1);
  const double ph = std::max(p->m_nSrcBottom - p->m_nSrcTop + 1, 1);
  JOBDISPLAYSOURCE s;
  s.dScaleX = imageWidth / frameW;
  s.dScaleY = imageHeight / frameH;
  // Each offset is the number of source pixels left out before the printed part, times the canvas
  // units one source pixel takes. At 90 and 270 the source rows run across the canvas, hence Wc is
  // divided by ph there.
  switch (p->m_nAngle)
  {
  case 90:
    s.dOffsetX = (B - p->m_nSrcBottom) * Wc / ph;
    s.dOffsetY = (a - L) * Hc / pw;
    break;
  case 180:
    s.dOffsetX = (R - b) * Wc / pw;
    s.dOffsetY = (B - p->m_nSrcBottom) * Hc / ph;
    break;
  case 270:
    s.dOffsetX = (p->m_nSrcTop - T) * Wc / ph;
    s.dOffsetY = (R - b) * Hc / pw;
    break;
  default:
    s.dOffsetX = (a - L) * Wc / pw;
    s.dOffsetY = (p->m_nSrcTop - T) * Hc / ph;
    break;
  }
  s.x = SourceStart((vl + s.dOffsetX) * s.dScaleX, imageWidth);
  s.y = SourceStart((vt + s.dOffsetY) * s.dScaleY, imageHeight);
  // The limit of 1e9 comes before the cast, which is undefined for a double beyond int.
  // SourceStart leaves x at most imageWidth - 1, so the upper end of the clamp is at least 1.
  s.cx = std::clamp(static_cast<int>(std::min(std::trunc((vr - vl) * s.dScaleX), 1e9)), 1, imageWidth - s.x);
  s.cy = std::clamp(static_cast<int>(std::min(std::trunc((vb - vt) * s.dScaleY), 1e9)), 1, imageHeight - s.y);
  *out = s;
  return TRUE;
}

// Averages the darkness of both colours, each weighted by itself, so the darker one counts more
// and white leaves the other unchanged. A record channel of 0 over a screen channel of 155 has a
// 255 and b 100: 75025 / 355 is 211, giving 44. Two white channels would divide by zero and are
// set to 255 directly.
unsigned int JobBlendWithBackground(unsigned int record, unsigned int screen)
{
  unsigned int out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
  {
    const unsigned int a = 255 - ((record >> shift) & 0xFF), b = 255 - ((screen >> shift) & 0xFF);
    const unsigned int v = a + b > 0 ? 255 - (a * a + b * b) / (a + b) : 255;
    out |= v << shift;
  }
  return out;
}

std::vector<unsigned int> JobDisplayColors(const CPlacedImage* p, const CTiledImage* image)
{
  std::vector<unsigned int> colors;
  JobDisplayColors(p, image, &colors);
  return colors;
}

void JobDisplayColors(const CPlacedImage* p, const CTiledImage* image, std::vector<unsigned int>* out)
{
  std::vector<unsigned int>& colors = *out;
  colors.clear();
  if (!image || image->m_nBits == 24)
    return;
  const int n = image->m_nBits == 1 ? 2 : 256;
  // The table has 256 entries even for 1-bit images, so a byte used as an index finds a colour;
  // entries not set below stay opaque black.
  colors.resize(256, 0xFF000000u);
  for (int i = 0; i < n; ++i)
  {
    RGBQUAD q{};
    if (image->m_pPalette)
      q = image->m_pPalette[i];
    else if (image->m_nBits == 1)
      q = i ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0};
    else
      q = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    colors[i] = 0xFF000000u | (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue;
  }
  const bool replacement = p && !p->IsMark() && !p->m_pColorList.empty() && p->m_pColorList.front().m_pszName.empty();
  if (!replacement)
    return;
  const bool fifth = p->m_pChannels[0] == 5;
  for (const CColorEntry& e : p->m_pColorList)
  {
    const DWORD cmyk = e.m_aValues[0] | (e.m_aValues[1] << 8) | (e.m_aValues[2] << 16) |
                       (static_cast<DWORD>(e.m_aValues[3]) << 24);
    BYTE bgr[3] = {};
    g_paintContext.CmykToBgr(cmyk, bgr);
    if (fifth)
      bgr[0] = static_cast<BYTE>(std::min(255, bgr[0] + e.m_aValues[4]));
    colors[e.m_nIndex] = 0xFF000000u | (bgr[2] << 16) | (bgr[1] << 8) | bgr[0];
  }
}

// Returns the image's entry at the front of the list, loading it on a miss, or end() for a null or
// empty image. The address alone does not prove a hit, so the weak reference must still lead to
// the same image.
std::list<CJobDisplayCache::Entry>::iterator CJobDisplayCache::Find(const SharedImage& image)
{
  if (!image || image->m_nWidth < 1 || image->m_nHeight < 1)
    return m_entries.end();
  if (auto found = m_index.find(image.get()); found != m_index.end())
  {
    auto it = found->second;
    if (!it->image.expired() && it->image.lock() == image)
    {
      // splice moves the node without copying it, so the iterators stored in m_index stay valid.
      m_entries.splice(m_entries.begin(), m_entries, it);
      return m_entries.begin();
    }
  }
  // A miss: the entries of freed images go first (an address may come back
  // for a new image).
  for (auto it = m_entries.begin(); it != m_entries.end();)
  {
    if (it->image.expired())
    {
      m_nBytes -= it->nBytes;
      m_index.erase(it->pKey);
      it = m_entries.erase(it);
    }
    else
      ++it;
  }
  auto flat = std::make_unique<JOBFLATIMAGE>();
  flat->nWidth = image->m_nWidth;
  flat->nHeight = image->m_nHeight;
  flat->nBits = image->m_nBits;
  const std::size_t pixels = static_cast<std::size_t>(flat->nWidth) * flat->nHeight;
  std::size_t bytes = 0;
  if (image->m_nBits == 24)
  {
    flat->colors.resize(pixels);
    std::vector<BYTE> row(static_cast<std::size_t>(flat->nWidth) * 3);
    for (int y = 0; y < flat->nHeight; ++y)
    {
      image->ReadRow(row.data(), y);
      unsigned int* dst = flat->colors.data() + static_cast<std::size_t>(y) * flat->nWidth;
      for (int x = 0; x < flat->nWidth; ++x)
        dst[x] = 0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
    }
    bytes = pixels * 4;
  }
  else
  {
    // Indexes are kept rather than colours, so one flat copy serves records that show the image
    // with different colour lists.
    flat->indexes.resize(pixels);
    for (int y = 0; y < flat->nHeight; ++y)
      image->ReadRow(flat->indexes.data() + static_cast<std::size_t>(y) * flat->nWidth, y);
    bytes = pixels;
  }
  // Put in front before trimming, because Trim drops from the back and the caller needs this
  // entry.
  m_entries.push_front(Entry{image, image.get(), std::move(flat), nullptr, bytes});
  m_index[image.get()] = m_entries.begin();
  m_nBytes += bytes;
  Trim();
  return m_entries.begin();
}

void CJobDisplayCache::Trim()
{
  // The newest entry stays even when it alone is over the budget.
  while (m_nBytes > m_nBudget && m_entries.size() > 1)
  {
    m_nBytes -= m_entries.back().nBytes;
    m_index.erase(m_entries.back().pKey);
    m_entries.pop_back();
  }
}

const JOBFLATIMAGE* CJobDisplayCache::Get(const SharedImage& image)
{
  const auto it = Find(image);
  return it == m_entries.end() ? nullptr : it->flat.get();
}

// Needs m_grid filled for this record and the entry at the front. The copy is matched by the
// sampled columns and rows, not by screen position, so a record scrolled elsewhere reuses it while
// it samples the same pixels.
const JOBSCALEDIMAGE* CJobDisplayCache::Scaled(std::list<Entry>::iterator it)
{
  JOBSCALEDIMAGE* kept = it->scaled.get();
  if (kept && kept->columns == m_grid.columns && kept->rows == m_grid.rows)
    return kept;
  const JOBFLATIMAGE& flat = *it->flat;
  const std::size_t w = m_grid.columns.size(), h = m_grid.rows.size();
  auto scaled = std::make_unique<JOBSCALEDIMAGE>();
  scaled->columns = m_grid.columns;
  scaled->rows = m_grid.rows;
  const auto gather = [&](const auto& from, auto& to) {
    to.resize(w * h);
    for (std::size_t j = 0; j < h; ++j)
    {
      const std::size_t row = static_cast<std::size_t>(m_grid.rows[j]) * static_cast<std::size_t>(flat.nWidth);
      for (std::size_t i = 0; i < w; ++i)
        to[j * w + i] = from[row + static_cast<std::size_t>(m_grid.columns[i])];
    }
  };
  std::size_t newBytes = 0;
  if (flat.nBits == 24)
  {
    gather(flat.colors, scaled->colors);
    newBytes = w * h * 4;
  }
  else
  {
    gather(flat.indexes, scaled->indexes);
    newBytes = w * h;
  }
  // Read before the move below frees the old copy. An entry of 1200 bytes, 200 of them in the old
  // copy, becomes 1300 with a new copy of 300.
  const std::size_t oldBytes = kept ? kept->indexes.size() + kept->colors.size() * 4 : 0;
  it->nBytes = it->nBytes - oldBytes + newBytes;
  m_nBytes = m_nBytes - oldBytes + newBytes;
  it->scaled = std::move(scaled);
  ++m_nScaledMade;
  // it is the front entry, which Trim keeps.
  Trim();
  return it->scaled.get();
}

BOOL JobRecordClientRect(const JOBVIEWGEOMETRY& geo, int canvasDpi, double mediaWidth, const CPlacedImage* p,
                         RECT rc, RECT* dst)
{
  if (!p || !dst || rc.right <= rc.left || rc.bottom <= rc.top)
    return FALSE;
  const JOBPOINT a = JobClientToCanvas(geo, rc.left, rc.top);
  const JOBPOINT b = JobClientToCanvas(geo, rc.right, rc.bottom);
  const double rx0 = JobCmToCanvas(p->m_dX, canvasDpi);
  const double rx1 = JobCmToCanvas(std::min(p->m_dX + p->m_dWidth, mediaWidth), canvasDpi);
  const double ry0 = JobCmToCanvas(p->m_dY, canvasDpi);
  const double ry1 = JobCmToCanvas(p->m_dY + p->m_dHeight, canvasDpi);
  const double x0 = std::max(a.x, rx0), x1 = std::min(b.x, rx1);
  const double y0 = std::max(a.y, ry0), y1 = std::min(b.y, ry1);
  if (!(x1 > x0) || !(y1 > y0))
    return FALSE;
  const JOBPOINT c0 = JobCanvasToClient(geo, x0, y0);
  const JOBPOINT c1 = JobCanvasToClient(geo, x1, y1);
  // Edges are rounded, not the width, so records that meet at one canvas position share a pixel
  // edge. A sliver from 10.2 to 10.4 rounds to 10 on both sides and is refused below.
  const RECT r = {static_cast<LONG>(std::lround(c0.x)), static_cast<LONG>(std::lround(c0.y)),
                  static_cast<LONG>(std::lround(c1.x)), static_cast<LONG>(std::lround(c1.y))};
  if (r.right <= r.left || r.bottom <= r.top)
    return FALSE;
  *dst = r;
  return TRUE;
}

BOOL JobSampleGrid(const JOBVIEWGEOMETRY& geo, int canvasDpi, const CPlacedImage* p, int imageWidth,
                   int imageHeight, RECT dst, JOBSAMPLEGRID* out)
{
  if (!p || !out || dst.right <= dst.left || dst.bottom <= dst.top)
    return FALSE;
  JOBDISPLAYSOURCE whole;
  // The whole record is asked for even when dst is a part of it: x, y, cx and cy then bound the
  // samples to the printed part.
  if (!JobDisplaySource(p, imageWidth, imageHeight, canvasDpi, 0, 0, JobCmToCanvas(p->m_dWidth, canvasDpi),
                        JobCmToCanvas(p->m_dHeight, canvasDpi), &whole))
    return FALSE;
  const double rx0 = JobCmToCanvas(p->m_dX, canvasDpi), ry0 = JobCmToCanvas(p->m_dY, canvasDpi);
  const int w = dst.right - dst.left, h = dst.bottom - dst.top;
  out->nLeft = dst.left;
  out->nTop = dst.top;
  out->columns.resize(static_cast<std::size_t>(w));
  out->rows.resize(static_cast<std::size_t>(h));
  for (int i = 0; i < w; ++i)
  {
    // The pixel's centre is sampled at its place on screen, not within dst, so a part picks the
    // same columns as the whole record would. With dOffsetX 50, dScaleX 4 and a centre 0.5 into
    // the record, the column is floor(50.5 x 4) = 202.
    const double c = JobClientToCanvas(geo, dst.left + i + 0.5, 0).x;
    const double s = std::floor((c - rx0 + whole.dOffsetX) * whole.dScaleX);
    out->columns[static_cast<std::size_t>(i)] =
      static_cast<int>(std::clamp(s, double(whole.x), double(whole.x + whole.cx - 1)));
  }
  for (int j = 0; j < h; ++j)
  {
    const double c = JobClientToCanvas(geo, 0, dst.top + j + 0.5).y;
    const double s = std::floor((c - ry0 + whole.dOffsetY) * whole.dScaleY);
    out->rows[static_cast<std::size_t>(j)] =
      static_cast<int>(std::clamp(s, double(whole.y), double(whole.y + whole.cy - 1)));
  }
  return TRUE;
}

namespace {

// The client rectangle a whole record would cover if nothing cut it.
RECT RecordClientExtent(const JOBVIEWGEOMETRY& geo, int canvasDpi, const CPlacedImage* p)
{
  const JOBPOINT a = JobCanvasToClient(geo, JobCmToCanvas(p->m_dX, canvasDpi), JobCmToCanvas(p->m_dY, canvasDpi));
  const JOBPOINT b = JobCanvasToClient(geo, JobCmToCanvas(p->m_dX + p->m_dWidth, canvasDpi),
                                       JobCmToCanvas(p->m_dY + p->m_dHeight, canvasDpi));
  // Rounding outward, 10.3 to 20.6 becomes 10 to 21, so a part whose edges were rounded to the
  // nearest pixel still lies inside.
  const auto lo = [](double v) { return static_cast<LONG>(std::max(std::floor(v), -1e9)); };
  const auto hi = [](double v) { return static_cast<LONG>(std::min(std::ceil(v), 1e9)); };
  return RECT{lo(a.x), lo(a.y), hi(b.x), hi(b.y)};
}

bool Inside(const RECT& inner, const RECT& outer)
{
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

} // namespace

// out takes the pixels of dst row after row without padding, so it needs room for width x height
// values. Find comes first because it puts the entry in front, where Scaled needs it.
BOOL CJobDisplayCache::RenderRecordPart(const JOBVIEWGEOMETRY& geo, int canvasDpi, const CPlacedImage* p,
                                        const SharedImage& image, RECT dst, unsigned int* out)
{
  if (!p || !out || dst.right <= dst.left || dst.bottom <= dst.top)
    return FALSE;
  const auto it = Find(image);
  if (it == m_entries.end())
    return FALSE;
  const JOBFLATIMAGE& flat = *it->flat;
  JobDisplayColors(p, image.get(), &m_colors);
  const std::size_t w = static_cast<std::size_t>(dst.right - dst.left);
  const std::size_t h = static_cast<std::size_t>(dst.bottom - dst.top);
  if (p->IsMark() && m_bScaled)
  {
    // The copy holds the whole record, so that every part drawn later comes
    // from it; only while smaller than the image, so that a mark zoomed in
    // far costs no more memory than its flat copy.
    const RECT whole = RecordClientExtent(geo, canvasDpi, p);
    const double shown = (double(whole.right) - whole.left) * (double(whole.bottom) - whole.top);
    if (Inside(dst, whole) && shown <= double(flat.nWidth) * flat.nHeight &&
        JobSampleGrid(geo, canvasDpi, p, flat.nWidth, flat.nHeight, whole, &m_grid))
    {
      const JOBSCALEDIMAGE* scaled = Scaled(it);
      const std::size_t stride = scaled->columns.size();
      // A dst 5 pixels right of and 2 below the extent's corner, with a stride of 40, starts at 2
      // x 40 + 5 = 85.
      const std::size_t first = static_cast<std::size_t>(dst.top - whole.top) * stride +
                                static_cast<std::size_t>(dst.left - whole.left);
      for (std::size_t j = 0; j < h; ++j)
      {
        unsigned int* row = out + j * w;
        const std::size_t src = first + j * stride;
        if (flat.nBits == 24)
          std::copy_n(scaled->colors.data() + src, w, row);
        else
          for (std::size_t i = 0; i < w; ++i)
            row[i] = m_colors[scaled->indexes[src + i]];
      }
      return TRUE;
    }
  }
  // Here only dst is sampled, replacing whatever grid the mark path left in m_grid.
  if (!JobSampleGrid(geo, canvasDpi, p, flat.nWidth, flat.nHeight, dst, &m_grid))
    return FALSE;
  for (std::size_t j = 0; j < h; ++j)
  {
    unsigned int* row = out + j * w;
    const std::size_t src = static_cast<std::size_t>(m_grid.rows[j]) * static_cast<std::size_t>(flat.nWidth);
    if (flat.nBits == 24)
      for (std::size_t i = 0; i < w; ++i)
        row[i] = flat.colors[src + static_cast<std::size_t>(m_grid.columns[i])];
    else
      for (std::size_t i = 0; i < w; ++i)
        row[i] = m_colors[flat.indexes[src + static_cast<std::size_t>(m_grid.columns[i])]];
  }
  return TRUE;
}
