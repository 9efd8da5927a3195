#include "tools/shapes/Stroke.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PathRaster.h"
#include "imaging/ScanRun.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "imaging/UndoManager.h"
#include "platform/core/Profile.h"
#include "tools/common/CurveEntry.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace
{
const char* const kSection = "Stroke";

std::string ShapeKey(int index)
{
  char key[32];
  std::snprintf(key, sizeof key, "PS_Shape%0d", index);
  return key;
}
} // namespace

std::vector<POINT> ParseStrokeShape(const std::string& text)
{
  std::vector<long> values;
  std::size_t i = 0;
  // Only as many numbers as the count can use are looked at, so a hostile
  // text of any length costs at most 21 numbers.
  while (i < text.size() && values.size() < 1 + 2 * kStrokeShapeMax)
  {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t'))
      ++i;
    if (i >= text.size())
      break;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != '\t')
      ++i;
    const std::string token = text.substr(start, std::min<std::size_t>(i - start, 16));
    values.push_back(std::strtol(token.c_str(), nullptr, 10));
  }
  std::vector<POINT> out;
  if (values.empty())
    return out;
  const long count = std::clamp<long>(values[0], 0, kStrokeShapeMax);
  for (long k = 0; k < count && 1 + 2 * static_cast<std::size_t>(k) < values.size(); ++k)
  {
    const std::size_t at = 1 + 2 * static_cast<std::size_t>(k);
    const long x = values[at];
    const long p = at + 1 < values.size() ? values[at + 1] : 0;
    out.push_back({static_cast<LONG>(std::clamp<long>(x, -100000, 100000)),
                   static_cast<LONG>(100 - std::clamp<long>(p, -100000, 100000))});
  }
  return out;
}

std::string FormatStrokeShape(const POINT* points, int n)
{
  n = std::clamp(n, 0, kStrokeShapeMax);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%0d ", n);
  std::string text = buf;
  for (int i = 0; i < n; ++i)
  {
    std::snprintf(buf, sizeof buf, "%0d %0d ", static_cast<int>(points[i].x), static_cast<int>(100 - points[i].y));
    text += buf;
  }
  return text;
}

std::vector<POINT> ReadStrokeShape(int index)
{
  return ParseStrokeShape(GetProfileString(kSection, ShapeKey(index).c_str(), kDefaultStrokeShape));
}

void WriteStrokeShape(int index, const POINT* points, int n)
{
  WriteProfileString(kSection, ShapeKey(index).c_str(), FormatStrokeShape(points, n).c_str());
}

void ReadStrokeSettings(STROKESETTINGS& s)
{
  s.nType = std::clamp(static_cast<int>(GetProfileInt(kSection, "m_type1", 0)), 0, 3);
  s.bIs2Edges = GetProfileInt(kSection, "m_bIs2Edges", 1) != 0;
  s.bIs3Dots = GetProfileInt(kSection, "m_bIs3Dots", 1) != 0;
  s.nDiff = static_cast<int>(GetProfileInt(kSection, "m_nDiff", 2));
  if (s.nDiff < 0 || s.nDiff > 4)
    s.nDiff = 4;
  s.nSelect = std::clamp(static_cast<int>(GetProfileInt(kSection, "m_nSelect", 0)), 0, kStrokeShapes - 1);
  s.shape = ReadStrokeShape(s.nSelect);
}

void WriteStrokeSettings(const STROKESETTINGS& s)
{
  WriteProfileInt(kSection, "m_type1", s.nType);
  WriteProfileInt(kSection, "m_bIs2Edges", s.bIs2Edges);
  WriteProfileInt(kSection, "m_bIs3Dots", s.bIs3Dots);
  WriteProfileInt(kSection, "m_nDiff", s.nDiff);
}

BOOL StrokeOutline(const POINT* points, int count, int width, const std::vector<POINT>& shape,
                   std::vector<SCANRUN>* spans, RECT* bounds)
{
  if (bounds)
    *bounds = RECT{0, 0, 0, 0};
  if (count < 2 || shape.size() < 2)
    return FALSE;
  std::vector<DPOINT> line;
  line.reserve(static_cast<std::size_t>(count) + 1);
  for (int i = 0; i < count; ++i)
    line.push_back({static_cast<double>(points[i].x), static_cast<double>(points[i].y)});
  if (count == 2)
    line.insert(line.begin() + 1, {(line[0].x + line[1].x) / 2.0, (line[0].y + line[1].y) / 2.0});
  if (line.size() == 3 && line[2].x == line[0].x && line[2].y == line[0].y)
  {
    line[2].x += 1.0;
    line[2].y += 1.0;
  }
  std::vector<DPOINT> profile;
  for (const POINT& p : shape)
    profile.push_back({static_cast<double>(p.x), (100.0 - p.y) * width * 0.005});
  if (profile.size() == 2)
    profile.insert(profile.begin() + 1, {(profile[0].x + profile[1].x) / 2.0, (profile[0].y + profile[1].y) / 2.0});

  CPathRaster raster;
  thread_local std::vector<SCANRUN> buf;
  const int r = RasterIntoBuffer(buf, [&](SCANRUN* out, int cap) {
    return raster.RasterizeVariableWidthStroke(line.data(), static_cast<int>(line.size()), profile.data(),
                                               static_cast<int>(profile.size()), out, cap);
  });
  if (r != TR_SUCCESS || raster.m_nOut <= 0)
    return FALSE;
  if (spans)
  {
    const SCANRUN* s = static_cast<const SCANRUN*>(raster.m_pOut);
    spans->assign(s, s + raster.m_nOut);
  }
  if (bounds)
  {
    // The box of the spans themselves, so that it holds every pixel painted.
    const SCANRUN* s = static_cast<const SCANRUN*>(raster.m_pOut);
    RECT b{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int i = 0; i < raster.m_nOut; ++i)
    {
      b.left = std::min<LONG>(b.left, std::min(s[i].x1, s[i].x2));
      b.right = std::max<LONG>(b.right, std::max(s[i].x1, s[i].x2) + 1);
      b.top = std::min<LONG>(b.top, s[i].y);
      b.bottom = std::max<LONG>(b.bottom, s[i].y + 1);
    }
    *bounds = b;
  }
  return TRUE;
}

void FillStrokeSpans(CTiledImage& layer, const std::vector<SCANRUN>& spans)
{
  const int colour = ForegroundOf(layer);
  for (const SCANRUN& s : spans)
    g_paintContext.FillSpan(&layer, colour, std::min(s.x1, s.x2), s.y, std::abs(s.x2 - s.x1));
}

BOOL RenderStroke(CTiledImage& layer, const POINT* points, int count, int width, const std::vector<POINT>& shape,
                  RECT* out)
{
  if (out)
    return StrokeOutline(points, count, width, shape, nullptr, out);
  thread_local std::vector<SCANRUN> spans;
  if (!StrokeOutline(points, count, width, shape, &spans, nullptr))
    return FALSE;
  FillStrokeSpans(layer, spans);
  return TRUE;
}

BOOL SaveStrokeArea(const std::vector<SCANRUN>& spans)
{
  // One pixel more on the right, as the spans' boxes reach.
  return SaveSpansArea(spans.data(), static_cast<int>(spans.size()), RECT{0, 0, 1, 0});
}

namespace
{
// Spans of a row less than this apart count as one run, as the band layout
// of SaveStrokeArea joins them.
constexpr int kJoinGap = 8;
// A band takes the next row while the pixels it saves that the rows' runs
// do not reach stay within kBandSlack a row plus a kBandShare-th of what
// the runs reach, and up to kMaxBandRows rows. The share lets the slanted
// edges of a wide stroke share one record among several rows: a record
// costs as much bookkeeping as a few hundred pixels copied, but every pixel
// saved more is read and written again by Undo, so the share stays small.
constexpr long long kBandSlack = 8;
constexpr long long kBandShare = 16;
constexpr long long kMaxBandRows = 64;
// The undo ring holds a few thousand records; strokes that need more bands
// take the band layout of SaveStrokeArea.
constexpr std::size_t kMaxBands = 1024;

struct ROWSPAN
{
  int y, x1, x2;
};

// The undo bands of the strokes' spans inside the layer, one below the
// other or side by side. A row's spans less than kJoinGap apart make one
// run; consecutive rows with as many runs are grouped while their boxes, one
// a run, stay apart and waste little, each box as wide as its runs. FALSE
// when the bands would save a quarter more than the runs reach, or on a
// layer whose repeat paints copies outside it.
bool StrokeBands(const CTiledImage& layer, const std::vector<SCANRUN>* const* strokes, int count,
                 std::vector<RECT>& bands)
{
  bands.clear();
  const RECT extent = layer.GetRepeatExtent();
  if (extent.left != 0 || extent.top != 0 || extent.right != layer.m_nWidth || extent.bottom != layer.m_nHeight)
    return false;
  thread_local std::vector<ROWSPAN> pieces;
  pieces.clear();
  for (int k = 0; k < count; ++k)
    for (const SCANRUN& s : *strokes[k])
    {
      const int x1 = std::max(std::min(s.x1, s.x2), 0);
      const int x2 = std::min(std::max(s.x1, s.x2), layer.m_nWidth);
      if (s.y >= 0 && s.y < layer.m_nHeight && x1 < x2)
        pieces.push_back({s.y, x1, x2});
    }
  // One stroke's spans come by row and left edge; a family's are merged.
  if (count > 1)
    std::sort(pieces.begin(), pieces.end(),
              [](const ROWSPAN& a, const ROWSPAN& b) { return a.y != b.y ? a.y < b.y : a.x1 < b.x1; });
  // The open band: its rows and one box (left, right) a run.
  thread_local std::vector<std::pair<int, int>> boxes, runs;
  boxes.clear();
  int top = 0, bottom = 0;
  long long bandReach = 0; // pixels the band's rows' runs reach
  long long area = 0, reach = 0, rows = 0;
  const auto close = [&] {
    if (bands.size() + boxes.size() > kMaxBands)
      return false;
    for (const auto& [left, right] : boxes)
    {
      area += static_cast<long long>(right - left) * (bottom - top);
      bands.push_back(RECT{left, top, right, bottom});
    }
    return true;
  };
  for (std::size_t i = 0; i < pieces.size();)
  {
    const int y = pieces[i].y;
    runs.assign(1, {pieces[i].x1, pieces[i].x2});
    long long rowReach = pieces[i].x2 - pieces[i].x1;
    for (++i; i < pieces.size() && pieces[i].y == y; ++i)
    {
      // A span apart from the run before starts a run; a span near it or
      // over it counts from the run's end.
      int& right = runs.back().second;
      if (pieces[i].x1 > right + kJoinGap)
      {
        runs.push_back({pieces[i].x1, pieces[i].x2});
        rowReach += pieces[i].x2 - pieces[i].x1;
        continue;
      }
      rowReach += std::max(pieces[i].x2 - right, 0);
      right = std::max(right, pieces[i].x2);
    }
    reach += rowReach;
    ++rows;
    if (y == bottom && runs.size() == boxes.size())
    {
      const long long height = bottom - top + 1;
      long long wide = 0;
      bool apart = true;
      for (std::size_t k = 0; k < runs.size(); ++k)
      {
        const int left = std::min(boxes[k].first, runs[k].first);
        wide += std::max(boxes[k].second, runs[k].second) - left;
        apart = apart && (k == 0 || left >= std::max(boxes[k - 1].second, runs[k - 1].second));
      }
      const long long bandRuns = bandReach + rowReach;
      if (apart && height <= kMaxBandRows && wide * height <= bandRuns + kBandSlack * height + bandRuns / kBandShare)
      {
        for (std::size_t k = 0; k < runs.size(); ++k)
          boxes[k] = {std::min(boxes[k].first, runs[k].first), std::max(boxes[k].second, runs[k].second)};
        bottom = y + 1;
        bandReach += rowReach;
        continue;
      }
    }
    if (!close())
      return false;
    boxes.swap(runs);
    top = y;
    bottom = y + 1;
    bandReach = rowReach;
  }
  return close() && area <= reach + reach / 4 + kBandSlack * rows;
}
} // namespace

BOOL PaintStrokeSpans(CTiledImage& layer, const std::vector<SCANRUN>* const* strokes, int count, CLiveStep& step)
{
  thread_local std::vector<RECT> bands;
  step.Begin();
  if (&layer != g_paintContext.GetActiveImage(nullptr) || !StrokeBands(layer, strokes, count, bands))
  {
    BOOL whole;
    if (count == 1)
      whole = SaveStrokeArea(*strokes[0]);
    else
    {
      std::vector<SCANRUN> all;
      for (int k = 0; k < count; ++k)
        all.insert(all.end(), strokes[k]->begin(), strokes[k]->end());
      whole = SaveStrokeArea(all);
    }
    // A step saved in part goes, and nothing is painted over it.
    if (!step.End(whole))
      return FALSE;
    for (int k = 0; k < count; ++k)
      FillStrokeSpans(layer, *strokes[k]);
    return TRUE;
  }
  if (bands.empty())
    return step.End(TRUE); // nothing on the layer: no record, no step
  // Each row is saved just before it is painted, while it is in the cache;
  // the strokes paint a row in their order, so every pixel sees the same
  // fills in the same order as stroke after stroke.
  const int colour = ForegroundOf(layer);
  thread_local std::vector<std::size_t> next;
  next.assign(static_cast<std::size_t>(count), 0);
  const auto paintRow = [&](int y) {
    for (int k = 0; k < count; ++k)
    {
      const std::vector<SCANRUN>& spans = *strokes[k];
      std::size_t& i = next[static_cast<std::size_t>(k)];
      while (i < spans.size() && spans[i].y < y)
        ++i;
      for (; i < spans.size() && spans[i].y == y; ++i)
        g_paintContext.FillSpan(&layer, colour, std::min(spans[i].x1, spans[i].x2), y,
                                std::abs(spans[i].x2 - spans[i].x1));
    }
  };
  int saved;
  try
  {
    saved = AppState().m_undo.SaveBandsChangingRows(bands.data(), static_cast<int>(bands.size()), paintRow);
  }
  catch (...)
  {
    // The step keeps the rows saved, the one being painted among them.
    step.End(TRUE);
    throw;
  }
  // A refused save changed nothing and left no record.
  return step.End(saved == 0);
}

BOOL PaintStrokeStep(CTiledImage& layer, const POINT* points, int count, int width, const std::vector<POINT>& shape,
                     CLiveStep& step)
{
  thread_local std::vector<SCANRUN> spans;
  // No outline opens no step: an empty step would take the user's next
  // Undo and change nothing.
  if (!StrokeOutline(points, count, width, shape, &spans, nullptr))
    return FALSE;
  const std::vector<SCANRUN>* const one = &spans;
  return PaintStrokeSpans(layer, &one, 1, step);
}

// --- The tools' base ----------------------------------------------------------------------

CStrokeToolBase::CStrokeToolBase(BOOL multi) : m_bMulti(multi)
{
  ReadStrokeSettings(m_settings);
  g_paintContext.EnablePenBar(TRUE, FALSE);
}

CStrokeToolBase::~CStrokeToolBase()
{
  // The page goes after the tool: its values are taken while both exist.
  ReadPage();
  WriteStrokeSettings(m_settings);
}

void CStrokeToolBase::ReadPage()
{
  if (auto* link = dynamic_cast<CStrokePageLink*>(GetPage()))
    link->ReadControls();
}

int CStrokeToolBase::PickRadius() const
{
  return ControlPointTolerance(PaintHost().GetViewZoom(m_pView));
}

CTiledImage* CStrokeToolBase::Layer() const
{
  return g_paintContext.GetActiveImage(nullptr);
}

POINT CStrokeToolBase::ToLayer(int x, int y) const
{
  const POINT client{x, y};
  POINT p{x, y};
  if (CTiledImage* layer = Layer())
    PaintHost().ViewClientToImage(m_pView, layer, &client, &p);
  return p;
}

int CStrokeToolBase::StrokeWidth()
{
  return std::max(3, AppState().m_nPenWidth);
}
