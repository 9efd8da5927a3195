/*
 * Prepares template pictures for the brushes and turns page curves into lookup tables. A curve,
 * parsed from text or set directly, passes through SetPoints, which caps the points and traces
 * them into one height per percent column; ValueAt then just reads an array, and BuildRadialTable
 * resamples that array into levels. Loading and rescaling report a failed read or scaling step
 * through PaintHost and answer with null or the source picture.
 */
#include "tools/brushes/BrushTemplate.h"

#include "imaging/CurveTrace.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace
{
// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where floor(v + 0.5)
// alone would give -2.
int RoundHalfAway(double v)
{
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}
} // namespace

std::unique_ptr<CTiledImage> LoadTemplatePicture(const char* path)
{
  auto image = std::make_unique<CTiledImage>();
  try
  {
    image->LoadFile(path);
    return image;
  }
  catch (...)
  {
    PaintHost().ShowMessage(BRUSH_STRING_TEMPLATE_READ);
    return nullptr;
  }
}

void InvertTemplate(CTiledImage* image)
{
  if (!image || image->m_nBits != 8)
    return;
  std::vector<BYTE> row(static_cast<std::size_t>(image->m_nWidth));
  for (int y = 0; y < image->m_nHeight; ++y)
  {
    image->ReadRow(row.data(), y);
    for (BYTE& v : row)
      v = static_cast<BYTE>(255 - v);
    image->WriteRow(row.data(), y);
  }
}

std::unique_ptr<CTiledImage> RescaleTemplate(std::unique_ptr<CTiledImage> image, int step)
{
  if (!image || image->m_nBits == 24 || step == 0)
    return image;
  try
  {
    step = std::clamp(step, -BRUSH_TEMPLATE_MAX_STEP, BRUSH_TEMPLATE_MAX_STEP);
    const double z = step > 0 ? std::pow(1.15, step) : std::pow(1.2, step);
    const int w = image->m_nWidth, h = image->m_nHeight;
    // Tested in floating point before the sizes are converted to int, which a large step could
    // overflow. The throw takes the path of a real allocation failure: the memory box, then the
    // source picture back.
    if (w * z > BRUSH_TEMPLATE_MAX_SIDE + 0.5 || h * z > BRUSH_TEMPLATE_MAX_SIDE + 0.5)
      throw std::bad_alloc();
    auto out = std::make_unique<CTiledImage>();
    out->Create(RoundHalfAway(w * z), RoundHalfAway(h * z), 8, 255);
    if (image->m_pPalette && out->m_pPalette)
      std::copy(image->m_pPalette, image->m_pPalette + image->GetPaletteSize(), out->m_pPalette);
    out->m_bRepeat = TRUE;
    // A side that rounded to 0 took the default size: that image stays blank.
    if (RoundHalfAway(w * z) > 0 && RoundHalfAway(h * z) > 0)
    {
      const int nw = out->m_nWidth, nh = out->m_nHeight;
      std::vector<BYTE> src(static_cast<std::size_t>(w)), dst(static_cast<std::size_t>(nw));
      std::vector<int> column(static_cast<std::size_t>(nw));
      // The column table is worked out once and serves all rows. The remainder matters once the
      // width doubles: 10 pixels at step 5 become 20, column 19 gives 9.5, rounds to 10 and wraps
      // to source column 0.
      for (int j = 0; j < nw; ++j)
        column[j] = RoundHalfAway(static_cast<double>(j) * w / nw) % w;
      for (int i = 0; i < nh; ++i)
      {
        image->ReadRow(src.data(), RoundHalfAway(static_cast<double>(i) * h / nh) % h);
        for (int j = 0; j < nw; ++j)
          dst[j] = src[column[j]];
        out->WriteRow(dst.data(), i);
      }
    }
    return out;
  }
  catch (const std::bad_alloc&)
  {
    PaintHost().ShowMemoryError();
  }
  catch (...)
  {
    PaintHost().ShowMessage(BRUSH_STRING_TEMPLATE_READ);
  }
  return image;
}

CBrushCurve::CBrushCurve(const std::string& text)
{
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  int count = 0;
  // Zeroed, so a slot the parser leaves alone reads (0, 0); the reported count is clamped before
  // it serves as a length.
  POINT points[kCurvePointCapacity] = {};
  ParseCurvePoints(buffer.data(), &count, points);
  SetPoints(std::vector<POINT>(points, points + std::clamp(count, 0, static_cast<int>(kMaxPoints))));
}

void CBrushCurve::SetPoints(const std::vector<POINT>& upward)
{
  // The cap also keeps Trace within its fixed array of kMaxPoints, and Trace must follow any
  // change of the points or ValueAt would answer for the old curve.
  m_points.assign(upward.begin(), upward.begin() + std::min<std::size_t>(upward.size(), kMaxPoints));
  Trace();
}

std::string CBrushCurve::Text() const
{
  std::string text = std::to_string(m_points.size()) + " ";
  for (const POINT& p : m_points)
    text += std::to_string(p.x) + " " + std::to_string(p.y) + " ";
  return text;
}

void CBrushCurve::Trace()
{
  std::fill(std::begin(m_values), std::end(m_values), 0);
  // The editor holds y downwards and traces its percent points.
  POINT pts[kMaxPoints];
  const int n = static_cast<int>(m_points.size());
  for (int i = 0; i < n; ++i)
    pts[i] = {m_points[i].x, 100 - m_points[i].y};
  POINT traced[1024];
  const int count = n > 0 ? TraceCurve(n, pts, 1024, traced) : -1;
  if (count < 1)
    return;
  // Heights count upwards; a column the trace skips reads 0, as the editor's.
  const auto up = [](const POINT& p) { return 100 - static_cast<int>(p.y); };
  // Columns left of the trace take its first height, columns right of it the last. Inside, the
  // first traced pixel found in a column decides.
  for (int x = 0; x < 100; ++x)
  {
    int v = 0;
    if (x < traced[0].x)
      v = up(traced[0]);
    else if (x > traced[count - 1].x)
      v = up(traced[count - 1]);
    else
      for (int i = 0; i < count; ++i)
        if (traced[i].x == x)
        {
          v = up(traced[i]);
          break;
        }
    m_values[x] = v;
  }
}

std::vector<int> BuildRadialTable(const CBrushCurve& curve, int count)
{
  count = std::max(count, 1);
  std::vector<int> table(static_cast<std::size_t>(count) + 1);
  // A count of 4 reads the curve at 0, 25, 50 and 75 percent, and entry 4 repeats entry 3. A
  // height of 40 ends as level 102.
  for (int k = 0; k < count; ++k)
    table[k] = curve.ValueAt(static_cast<int>(std::floor(k * 100.0 / count + 0.5)));
  table[count] = table[count - 1];
  for (int& v : table)
    v = RoundHalfAway(v * 2.55);
  return table;
}
