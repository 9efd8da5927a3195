/*
 * Reduces the colours an indexed image uses to a few clusters and recolours the image with them.
 * Run counts the pixels of each palette index, repeatedly merges the cheapest pair of records and
 * renumbers the survivors from 0; SeparateClusters builds an image from the resulting map and
 * colours, so Run has to come first. A record serves both as palette entry and as cluster: a
 * cluster lives in the record of its lowest member, and byLabel ties the others to it.
 */
#include "separation/AutoSelect.h"

#include "platform/core/StringTable.h"
#include "separation/OverlapSeparation.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

constexpr int kIdsAutoSelect = 98; // "Auto Select"
constexpr double kNoCost = 1e300;

} // namespace

// The counts become doubles before they are multiplied, so a large image cannot overflow the
// product. Counts of 1 and 100 weigh 0.99, 100 and 100 weigh 50, so rare colours tend to merge
// first.
double CAutoSelect::Cost(int a, int b) const
{
  const AUTOCLUSTER& x = m_aAutoClusters[a];
  const AUTOCLUSTER& y = m_aAutoClusters[b];
  const double dr = x.byRed - y.byRed, dg = x.byGreen - y.byGreen, db = x.byBlue - y.byBlue;
  const double na = x.nCount, nb = y.nCount;
  return na * nb / (na + nb) * (4 * dr * dr + 8 * dg * dg + db * db);
}

COLORREF CAutoSelect::ClusterColor(int m) const
{
  const AUTOCLUSTER& c = m_aAutoClusters[m_abAutoRep[m]];
  return RGB(c.byRed, c.byGreen, c.byBlue);
}

// Searches only higher indexes, so each pair is held once, by its lower record, and record 255
// never has a partner. On equal costs the lowest j stays.
void CAutoSelect::FindPartner(int i)
{
  m_partner[i] = -1;
  m_cost[i] = kNoCost;
  for (int j = i + 1; j < 256; ++j)
    if (m_aAutoClusters[j].bActive)
    {
      const double c = Cost(i, j);
      if (c < m_cost[i])
        m_cost[i] = c, m_partner[i] = j;
    }
}

int CAutoSelect::Run(CTiledImage& src, int target)
{
  // The records are worked on in a copy, so that a stopped run leaves the
  // results of the last one.
  CAutoSelect work;
  work.m_onMerge = m_onMerge;
  AUTOCLUSTER* rec = work.m_aAutoClusters;
  for (int i = 0; i < 256; ++i)
  {
    const RGBQUAD& e = src.m_pPalette[i];
    rec[i] = AUTOCLUSTER{1, static_cast<BYTE>(i), e.rgbRed, e.rgbGreen, e.rgbBlue, 0, 0, 0, 0};
  }
  {
    CTimedProgressCtrl progress(src.m_nHeight, LoadString(kIdsAutoSelect).c_str());
    std::vector<BYTE> row(static_cast<size_t>(src.m_nWidth) + 1);
    for (int y = 0; y < src.m_nHeight; ++y)
    {
      progress.Step(y); // the histogram is not stopped by Esc
      src.GetRow(0, y, src.m_nWidth, row.data(), 0xFF);
      for (int x = 0; x < src.m_nWidth; ++x)
        ++rec[row[static_cast<size_t>(x)]].nCount;
    }
  }
  int active = 0;
  for (AUTOCLUSTER& r : work.m_aAutoClusters)
  {
    // Left active, an unused entry would cost 0 to merge with a used one, and two of them would
    // divide 0 by 0.
    if (r.nCount == 0)
    {
      r.bActive = 0;
      continue;
    }
    r.dSumRed = static_cast<double>(r.byRed) * r.nCount;
    r.dSumGreen = static_cast<double>(r.byGreen) * r.nCount;
    r.dSumBlue = static_cast<double>(r.byBlue) * r.nCount;
    ++active;
  }
  for (int i = 0; i < 256; ++i)
    if (rec[i].bActive)
      work.FindPartner(i);

  CTimedProgressCtrl progress(256, LoadString(kIdsAutoSelect).c_str());
  int position = 256 - active;
  progress.Step(position);
  int a = -1, b = -1;
  while (active > target && active >= 2)
  {
    // The previous round changed a and retired b. Records partnered with either search again,
    // including a, whose partner was b. Other records below a only check whether the new a is
    // cheaper; those above it hold no pair with a.
    if (a >= 0)
      for (int l = 0; l < 256; ++l)
      {
        if (!rec[l].bActive)
          continue;
        if (work.m_partner[l] == a || work.m_partner[l] == b)
          work.FindPartner(l);
        else if (l < a)
        {
          const double c = work.Cost(a, l);
          if (c < work.m_cost[l])
            work.m_cost[l] = c, work.m_partner[l] = a;
        }
      }
    double best = kNoCost;
    a = -1;
    for (int i = 0; i < 255; ++i)
      if (rec[i].bActive && work.m_cost[i] < best)
        best = work.m_cost[i], a = i;
    if (a < 0)
      break;
    b = work.m_partner[a];
    if (work.m_onMerge)
      work.m_onMerge(work, a, b);
    AUTOCLUSTER& x = rec[a];
    const AUTOCLUSTER& y = rec[b];
    x.nCount += y.nCount;
    x.dSumRed += y.dSumRed;
    x.dSumGreen += y.dSumGreen;
    x.dSumBlue += y.dSumBlue;
    // The mean is truncated, but the sums stay exact, so the loss does not build up: counts 1 and
    // 3 with red 10 and 20 give 70 / 4, stored as 17.
    x.byRed = static_cast<BYTE>(x.dSumRed / x.nCount);
    x.byGreen = static_cast<BYTE>(x.dSumGreen / x.nCount);
    x.byBlue = static_cast<BYTE>(x.dSumBlue / x.nCount);
    const BYTE from = rec[b].byLabel;
    for (int i = a; i < 256; ++i)
      if (rec[i].byLabel == from)
        rec[i].byLabel = rec[a].byLabel;
    rec[b].bActive = 0;
    --active;
    StepOrBreak(progress, ++position);
  }

  int m = 0;
  for (int i = 0; i < 256 && m < kAutoSelectMaxClusters; ++i)
  {
    if (!rec[i].bActive)
      continue;
    work.m_abAutoRep[m] = static_cast<BYTE>(i);
    const BYTE label = rec[i].byLabel;
    // At most i clusters come before this one, so m never exceeds i and a number already given
    // cannot match the label of a later cluster.
    for (int j = i; j < 256; ++j)
      if (rec[j].byLabel == label)
        rec[j].byLabel = static_cast<BYTE>(m);
    ++m;
  }
  for (int i = 0; i < 256; ++i)
    work.m_abAutoMap[i] = rec[i].byLabel;
  work.m_nClusters = m;
  std::copy(std::begin(work.m_aAutoClusters), std::end(work.m_aAutoClusters), m_aAutoClusters);
  std::copy(std::begin(work.m_abAutoMap), std::end(work.m_abAutoMap), m_abAutoMap);
  std::copy(std::begin(work.m_abAutoRep), std::end(work.m_abAutoRep), m_abAutoRep);
  m_nClusters = m;
  return m;
}

std::unique_ptr<CTiledImage> SeparateClusters(CTiledImage& src, const CAutoSelect& clusters)
{
  BYTE map[256];
  // The addition wraps for label 255, which becomes 0, the white entry.
  for (int i = 0; i < 256; ++i)
    map[i] = static_cast<BYTE>(clusters.m_abAutoMap[i] + 1);
  COLORREF colours[kAutoSelectMaxClusters];
  for (int m = 0; m < clusters.m_nClusters; ++m)
    colours[m] = clusters.ClusterColor(m);
  return RecolorIndexed(src, map, colours, clusters.m_nClusters);
}
