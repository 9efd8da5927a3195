#include "jobs/JobViewDisplay.h"

#include "imaging/PaintContext.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kInchPerCm = 0.39370078740157477;

// A truncated source coordinate kept inside 0 .. limit - 1.
int SourceStart(double v, int limit)
{
  const double t = std::trunc(v);
  if (!(t > 0))
    return 0;
  return t >= limit ? limit - 1 : static_cast<int>(t);
}

} // namespace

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
  const double frameW = (cropped ? p->m_dCropWidth : p->m_dBaseWidth) * canvasDpi * kInchPerCm;
  const double frameH = (cropped ? p->m_dCropHeight : p->m_dBaseHeight) * canvasDpi * kInchPerCm;
  const double Wc = p->m_dWidth * canvasDpi * kInchPerCm;
  const double Hc = p->m_dHeight * canvasDpi * kInchPerCm;
  if (!(frameW > 0) || !(frameH > 0))
    return FALSE;
  int a = p->m_nSrcLeft, b = p->m_nSrcRight;
  if (p->m_bMirror)
  {
    a = R - p->m_nSrcRight;
    b = R - p->m_nSrcLeft;
  }
  // Pixel counts of the printed part (inclusive bounds).
  const double pw = std::max(b - a + 1, 1);
  const double ph = std::max(p->m_nSrcBottom - p->m_nSrcTop + 1, 1);
  JOBDISPLAYSOURCE s;
  s.dScaleX = imageWidth / frameW;
  s.dScaleY = imageHeight / frameH;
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
  s.cx = std::clamp(static_cast<int>(std::min(std::trunc((vr - vl) * s.dScaleX), 1e9)), 1, imageWidth - s.x);
  s.cy = std::clamp(static_cast<int>(std::min(std::trunc((vb - vt) * s.dScaleY), 1e9)), 1, imageHeight - s.y);
  *out = s;
  return TRUE;
}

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
  if (!image || image->m_nBits == 24)
    return colors;
  const int n = image->m_nBits == 1 ? 2 : 256;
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
    return colors;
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
  return colors;
}

const JOBFLATIMAGE* CJobDisplayCache::Get(const SharedImage& image)
{
  if (!image || image->m_nWidth < 1 || image->m_nHeight < 1)
    return nullptr;
  if (auto found = m_index.find(image.get()); found != m_index.end())
  {
    auto it = found->second;
    if (!it->image.expired() && it->image.lock() == image)
    {
      m_entries.splice(m_entries.begin(), m_entries, it);
      return m_entries.front().flat.get();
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
    flat->indexes.resize(pixels);
    for (int y = 0; y < flat->nHeight; ++y)
      image->ReadRow(flat->indexes.data() + static_cast<std::size_t>(y) * flat->nWidth, y);
    bytes = pixels;
  }
  m_entries.push_front(Entry{image, image.get(), std::move(flat), bytes});
  m_index[image.get()] = m_entries.begin();
  m_nBytes += bytes;
  // The newest entry stays even when it alone is over the budget.
  while (m_nBytes > m_nBudget && m_entries.size() > 1)
  {
    m_nBytes -= m_entries.back().nBytes;
    m_index.erase(m_entries.back().pKey);
    m_entries.pop_back();
  }
  return m_entries.front().flat.get();
}
