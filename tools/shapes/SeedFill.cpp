#include "tools/shapes/SeedFill.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PlainFill.h"
#include "imaging/RegionFill.h"
#include "imaging/RegionTracer.h"
#include "imaging/TiledImage.h"
#include "platform/core/Processors.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace
{
// Opens the fill's undo step and closes it on every path out.
class CUndoStep
{
public:
  CUndoStep() { AppState().m_undo.BeginStep(FALSE); }
  ~CUndoStep() { AppState().m_undo.EndStep(); }
  CUndoStep(const CUndoStep&) = delete;
  CUndoStep& operator=(const CUndoStep&) = delete;
};

// A fill takes a thread per this many pixels of its traced rectangle, up to
// eight, when its runs may be painted from several threads.
constexpr std::int64_t kPixelsPerThread = 1 << 20;

struct CEscPressed
{
};
} // namespace

void SEEDFILLSETTINGS::ParseBoundary(const char* text)
{
  nBoundaryCount = 0;
  if (!text)
    return;
  const std::string_view all(text, strnlen(text, kTextLimit));
  int tokens[1 + 4 * kMaxBoundary];
  int n = 0;
  std::size_t i = 0;
  while (i < all.size() && n < static_cast<int>(std::size(tokens)))
  {
    while (i < all.size() && (all[i] == ' ' || all[i] == ','))
      ++i;
    if (i == all.size())
      break;
    const std::size_t start = i;
    while (i < all.size() && all[i] != ' ' && all[i] != ',')
      ++i;
    // A token's own number: leading digits with a sign, saturated, 0 for none.
    const std::string token(all.substr(start, i - start));
    tokens[n++] = static_cast<int>(std::clamp(std::strtoll(token.c_str(), nullptr, 10), -2147483647LL, 2147483647LL));
  }
  if (n == 0)
    return;
  const int wanted = std::clamp(tokens[0], 0, kMaxBoundary);
  const int complete = (n - 1) / 4;
  nBoundaryCount = std::min(wanted, complete);
  for (int k = 0; k < nBoundaryCount; ++k)
  {
    const int* e = tokens + 1 + 4 * k;
    aBoundary[k].cr = RGB(e[0] & 0xFF, e[1] & 0xFF, e[2] & 0xFF);
    aBoundary[k].nIndex = e[3];
  }
}

std::string SEEDFILLSETTINGS::FormatBoundary() const
{
  char part[64];
  std::snprintf(part, sizeof part, "%0d,", nBoundaryCount);
  std::string text = part;
  for (int k = 0; k < nBoundaryCount; ++k)
  {
    const COLORREF c = aBoundary[k].cr;
    std::snprintf(part, sizeof part, "%0d %0d %0d,%0d, ", GetRValue(c), GetGValue(c), GetBValue(c), aBoundary[k].nIndex);
    text += part;
  }
  return text;
}

BOOL SEEDFILLSETTINGS::AddBoundary(COLORREF cr, int index, bool indexed)
{
  if (nBoundaryCount >= kMaxBoundary)
    return FALSE;
  for (int k = 0; k < nBoundaryCount; ++k)
    if (indexed ? aBoundary[k].nIndex == index : aBoundary[k].cr == cr)
      return FALSE;
  aBoundary[nBoundaryCount++] = {index & 0xFF, cr};
  return TRUE;
}

void SEEDFILLSETTINGS::RemoveBoundary(int k)
{
  if (k < 0 || k >= nBoundaryCount)
    return;
  std::copy(aBoundary + k + 1, aBoundary + nBoundaryCount, aBoundary + k);
  --nBoundaryCount;
}

int SeedFillAt(CTiledImage& layer, POINT seed, const SEEDFILLSETTINGS& settings, int* runs)
{
  if (runs)
    *runs = 0;
  const CColorMaskOff maskOff(layer);
  CRegionTracer tracer;
  RECT rc{};
  const int count = std::clamp(settings.nBoundaryCount, 0, SEEDFILLSETTINGS::kMaxBoundary);
  if (count > 0)
  {
    DWORD values[SEEDFILLSETTINGS::kMaxBoundary];
    for (int k = 0; k < count; ++k)
    {
      const COLORREF c = settings.aBoundary[k].cr;
      values[k] = layer.m_nBits == 8 ? static_cast<DWORD>(settings.aBoundary[k].nIndex) : TracerColorValue(c);
    }
    tracer.TraceToBoundary(&rc, &layer, seed.x, seed.y, values, count);
    if (rc.right <= rc.left || rc.bottom <= rc.top)
      return SEEDFILL_NONE;
  }
  else if (settings.nTolerance > 0)
    tracer.TraceByTolerance(&rc, &layer, seed.x, seed.y, settings.nTolerance);
  else
    tracer.TraceSameColor(&rc, &layer, seed.x, seed.y);

  const CUndoStep step;
  if (rc.right <= rc.left || rc.bottom <= rc.top || AppState().m_undo.SaveRectLTRB(rc.left, rc.top, rc.right, rc.bottom) != 0)
    return SEEDFILL_EMPTY;
  const int value = layer.m_nBits == 24 ? static_cast<int>(settings.crFill) : settings.nFillIndex;
  const int n = tracer.GetRunCount();
  if (runs)
    *runs = n;
  // A large region inside the layer, painted without a selection or
  // protected colours to honour: the runs go straight to the tiles from
  // several threads, the same pixels as FillSpan gives them one by one.
  const std::int64_t plain = PlainFillValue(&layer, value);
  const std::int64_t area = static_cast<std::int64_t>(rc.right - rc.left) * (rc.bottom - rc.top);
  const int threads =
      area < kPixelsPerThread ? 1 : static_cast<int>(std::min<std::int64_t>({GetUsableProcessorCount(), 8, area / kPixelsPerThread + 1}));
  if (plain >= 0 && threads > 1 && rc.left >= 0 && rc.top >= 0 && rc.right <= layer.m_nWidth &&
      rc.bottom <= layer.m_nHeight)
  {
    // Esc stops the painting at the batches already handed out, as the
    // run-by-run loop stops after the current run.
    CTimedProgressCtrl progress(n, nullptr);
    try
    {
      FillPlainRuns(layer, tracer.m_pRunStart, n, static_cast<DWORD>(plain), threads, [&](int end) {
        if (progress.Step(end) == VK_ESCAPE)
          throw CEscPressed{};
      });
    }
    catch (const CEscPressed&)
    {
    }
    return SEEDFILL_PAINTED;
  }
  CTimedProgressCtrl progress(n, nullptr);
  for (int i = 0; i < n; ++i)
  {
    if (progress.Step(i + 1) == VK_ESCAPE)
      break;
    const SCANRUN& r = tracer.m_pRunStart[i];
    g_paintContext.FillSpan(&layer, value, std::min(r.x1, r.x2), r.y, std::abs(r.x2 - r.x1));
  }
  return SEEDFILL_PAINTED;
}
