#pragma once
// Auto Select: the colours an indexed image uses merged into at most a target
// number of clusters, agglomeratively, weighted by their pixel counts. The
// cost of merging clusters a and b is n_a n_b / (n_a + n_b) times
// 4 dR^2 + 8 dG^2 + dB^2 of their colours; each step merges the cheapest pair
// (the lower record takes the higher in), and the partner list is kept up to
// date incrementally.
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

#include <functional>
#include <memory>

struct AUTOCLUSTER
{
  BYTE bActive = 0;
  BYTE byLabel = 0;
  BYTE byRed = 0, byGreen = 0, byBlue = 0;
  double dSumRed = 0, dSumGreen = 0, dSumBlue = 0;
  DWORD nCount = 0;
};

// At most this many clusters are numbered; the rest keep labels of 30 or
// more.
constexpr int kAutoSelectMaxClusters = 30;

class CAutoSelect
{
public:
  // Clusters src (8 bits) into at most target clusters and numbers them;
  // returns the number numbered. The histogram's progress has no Esc; Esc
  // while merging throws IDS_USER_BREAK and leaves the results as they were.
  int Run(CTiledImage& src, int target);

  // The cost of merging records a and b.
  double Cost(int a, int b) const;
  // The colour of cluster m, red in the low byte.
  COLORREF ClusterColor(int m) const;

  AUTOCLUSTER m_aAutoClusters[256];
  BYTE m_abAutoMap[256] = {}; // palette index -> cluster number
  BYTE m_abAutoRep[256] = {}; // cluster number -> heading palette index
  int m_nClusters = 0;
  // Told before each merge of record b into record a (for checks).
  std::function<void(const CAutoSelect&, int a, int b)> m_onMerge;

private:
  void FindPartner(int i);
  int m_partner[256] = {};
  double m_cost[256] = {};
};

// The immediate separation: an indexed image of the clusters (entry 0 white,
// 1..n the cluster colours) in which each pixel index p becomes its cluster
// number + 1; indexes of clusters past the thirtieth come out white. As
// RecolorIndexed (OverlapSeparation.h): at most 20 ranges, layer colour -1.
std::unique_ptr<CTiledImage> SeparateClusters(CTiledImage& src, const CAutoSelect& clusters);
