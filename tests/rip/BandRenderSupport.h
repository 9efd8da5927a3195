#pragma once
// What the band rendering tests share: items, band buffers, rendering a job
// band by band, the reference pixel rule and the job's colour transforms.
#include "rip/BandRender.h"
#include "rip/PrintSourceCache.h"
#include "tests/rip/PrintSourceFiles.h"
#include "tests/support/SourceTree.h"

#include <lcms2.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

// An item of the source rectangle rect whose inks 0..inks-1 feed job
// channels 0..inks-1; width and length are set by the test.
inline BANDITEM MakeItem(const char* file, RECT rect, int rotation, BOOL mirror, int x, int y, int inks)
{
  BANDITEM item;
  item.pszFile = file;
  item.x0 = rect.left;
  item.y0 = rect.top;
  item.x1 = rect.right;
  item.y1 = rect.bottom;
  item.nRotation = rotation;
  item.bMirror = mirror;
  item.nX = x;
  item.nY = y;
  item.nPairs = inks;
  for (int i = 0; i < inks; ++i)
  {
    item.aPairs[i][0] = i;
    item.aPairs[i][1] = i;
  }
  return item;
}

// One buffer per job channel, rows of leftOffset + width bytes.
class CBandBuffers
{
public:
  CBandBuffers(int channels, int width, int rows, int leftOffset)
      : m_nStride(leftOffset + width), m_nRows(rows), m_nLeftOffset(leftOffset),
        m_channels(static_cast<std::size_t>(channels),
                   std::vector<BYTE>(static_cast<std::size_t>(leftOffset + width) * rows))
  {
  }
  // The target of rows first .. first + rows - 1.
  BANDTARGET Target(int first = 0, int rows = -1)
  {
    BANDTARGET t;
    t.nChannels = static_cast<int>(m_channels.size());
    for (int k = 0; k < t.nChannels; ++k)
      t.apChannels[k] = m_channels[k].data() + static_cast<std::size_t>(first) * m_nStride;
    t.nStride = m_nStride;
    t.nRows = rows < 0 ? m_nRows - first : rows;
    t.nLeftOffset = m_nLeftOffset;
    return t;
  }
  BYTE At(int channel, int column, int row) const
  {
    return m_channels[channel][static_cast<std::size_t>(row) * m_nStride + column];
  }
  int Rows() const { return m_nRows; }
  const std::vector<std::vector<BYTE>>& Channels() const { return m_channels; }

private:
  int m_nStride, m_nRows, m_nLeftOffset;
  std::vector<std::vector<BYTE>> m_channels;
};

// Renders the whole job in bands of bandRows rows, as the reader does; every
// item holds one reference in the cache, as the job's items do.
inline void RenderInBands(CBandRenderer& renderer, CPrintSourceCache& cache, const std::vector<BANDITEM>& items,
                          CBandBuffers& job, int bandRows)
{
  for (const BANDITEM& item : items)
    cache.AddRef(item.pszFile);
  for (int first = 0; first < job.Rows(); first += bandRows)
  {
    int rows = std::min(bandRows, job.Rows() - first);
    ASSERT_TRUE(renderer.RenderBand(items, first, first + rows - 1, job.Rows(), job.Target(first, rows)));
  }
}

// The source pixel dot column c of item row k shows, found by turning the
// source pixel by pixel: mirror left to right, then a clockwise turn.
inline POINT ReferenceSourcePixel(const BANDITEM& item, int c, int k)
{
  int w = item.x1 - item.x0 + 1, h = item.y1 - item.y0 + 1;
  bool quarter = item.nRotation == 90 || item.nRotation == 270;
  int across = quarter ? h : w, along = quarter ? w : h;
  int g = static_cast<int>(static_cast<long long>(c) * across / item.nWidth);
  int s = static_cast<int>(static_cast<long long>(k) * along / item.nLength);
  int u = 0, v = 0; // in the mirrored image
  switch (item.nRotation)
  {
  case 0: v = s; u = g; break;
  case 90: v = h - 1 - g; u = s; break;
  case 180: v = h - 1 - s; u = w - 1 - g; break;
  case 270: v = g; u = w - 1 - s; break;
  }
  if (item.bMirror)
    u = w - 1 - u;
  return POINT{item.x0 + u, item.y0 + v};
}

// The job's transforms from the shipped default profiles (sRGB and the
// default CMYK), on the precalculated path the job uses.
struct CPrintTransforms
{
  CPrintTransforms()
  {
    hRgbProfile = cmsOpenProfileFromFile(ShippedResource("profile/input/sRGB Color Space Profile.icm").c_str(), "r");
    hCmykProfile = cmsOpenProfileFromFile(ShippedResource("profile/output/DefaultCMYK.icm").c_str(), "r");
    if (hRgbProfile && hCmykProfile)
      hRgb = cmsCreateTransform(hRgbProfile, TYPE_RGB_8, hCmykProfile, TYPE_CMYK_8, INTENT_PERCEPTUAL,
                                cmsFLAGS_HIGHRESPRECALC);
  }
  ~CPrintTransforms()
  {
    if (hRgb)
      cmsDeleteTransform(hRgb);
    if (hRgbProfile)
      cmsCloseProfile(hRgbProfile);
    if (hCmykProfile)
      cmsCloseProfile(hCmykProfile);
  }
  CPrintTransforms(const CPrintTransforms&) = delete;
  CPrintTransforms& operator=(const CPrintTransforms&) = delete;

  cmsHPROFILE hRgbProfile = nullptr, hCmykProfile = nullptr;
  cmsHTRANSFORM hRgb = nullptr;
};
