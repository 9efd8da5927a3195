// Register crosses, trade mark, hint and coverage text and colour labels:
// their scale, the margins they add around the picture, the cross positions
// of every cross mode, and their stamping into film rows.
#include "halftone/FilmTrans.h"

#include "halftone/FilmRounding.h"
#include "halftone/FilmStrings.h"
#include "imaging/BitOps.h"
#include "imaging/Label.h"
#include "imaging/MarkScale.h"
#include "imaging/PaintContext.h"
#include "platform/core/StringTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A positive scale multiplies and a negative one divides: 40 becomes 120 at 3 and 13 at -3. The
// scale must not be 0, as the second branch would divide by it.
int Scaled(int size, int s)
{
  return s > 0 ? size * s : size / -s;
}

} // namespace

int CTransDlg::MarkScale(int dpi)
{
  return MarkScaleForDpi(dpi);
}

// Needs m_Geo.dpi to be set. At 600 dpi, 5 mm is 118.11 pixels, rounded to 118.
int CTransDlg::Mm(int mm) const
{
  return RoundHalfUp(mm * static_cast<double>(m_Geo.dpi) / 25.4);
}

void CTransDlg::ScaleMark(const std::vector<BYTE>& bits, int w, int h, FILMMARK* out) const
{
  out->bits = ScaleMarkBits(bits.data(), bits.size(), w, h, m_nScale, out->width, out->height);
}

// Also used for the trade mark. An absent image leaves an empty mark, which the layout and the
// stamping then skip. Each row of bits takes whole bytes, so a width of 33 uses 5 bytes.
void CTransDlg::BuildScaledCross(const BYTE* bits, int w, int h, FILMMARK* out) const
{
  if (!bits || w <= 0 || h <= 0)
  {
    *out = FILMMARK();
    return;
  }
  ScaleMark(std::vector<BYTE>(bits, bits + static_cast<size_t>((w + 7) / 8) * h), w, h, out);
}

static bool LoadLabel(const char* side, int number, FILMMARK* mark)
{
  char name[32];
  std::snprintf(name, sizeof name, "\\_@%s%d.tif", side, number);
  std::unique_ptr<BYTE[]> bits;
  int w = 0, h = 0;
  *mark = FILMMARK();
  if (!LoadMonoImage(name, bits, &w, &h) || w <= 0 || h <= 0)
    return false;
  mark->bits.assign(bits.get(), bits.get() + static_cast<size_t>((w + 7) / 8) * h);
  mark->width = w;
  mark->height = h;
  return true;
}

void CTransDlg::LoadLeftLabel()
{
  LoadLabel("l", m_nLabelNo, &m_LeftLabel);
}

void CTransDlg::LoadRightLabel()
{
  LoadLabel("r", m_nLabelNo, &m_RightLabel);
}

// Fills the lists with cross centres in film pixels, counted from the picture's top left corner;
// negative values lie in the margins. It needs the geometry and the scaled crosses, because the
// distances depend on the cross sizes. StampMarks adds the margins later.
void CTransDlg::PlaceCrosses()
{
  m_Crosses.clear();
  m_BigCrosses.clear();
  const FILMGEOMETRY& g = m_Geo;
  const int W = g.resizedW, H = g.resizedH;
  const int cw = m_Cross.width, ch = m_Cross.height, bw = m_BigCross.width;
  const int d = m_bSmooth ? 2 : 1;
  auto add = [this](int x, int y) { m_Crosses.push_back(POINT{x, y}); };
  switch (m_nCrossMode)
  {
  case CROSS_DEFAULT:
    // Leaves one cross width free beside the picture: with cw = 40 the centre is at -60 and the
    // cross covers -80 to -41.
    add(-cw / 2 - cw, 0);
    add(-cw / 2 - cw, H / 2);
    add(-cw / 2 - cw, H);
    add(W + cw / 2 + cw, 0);
    add(W + cw / 2 + cw, H);
    add(W + cw / 2 + cw, H / 2);
    add(W / 2, -ch / 2 - ch);
    add(W / 2, H + ch / 2 + ch);
    if (m_bCentralCross)
      add(W / 2, H / 2);
    break;
  case CROSS_ROZID:
  {
    // At least 2 pairs are needed, as the spacing below divides by p - 1.
    const int p = std::clamp(m_nRozidPairs, 2, 12);
    long long xs, ys, xw, yh;
    // Source pixels become film pixels: doubled and zoomed here, at the
    // screen's resolution in the screened generator.
    const double scale = FilmPerSourcePixel();
    const double pitchScale = scale / d; // the pitch is already doubled
    if (m_nOperateMode == FILM_REPEAT_MASK)
    {
      xs = RoundHalfUp((m_nCrossFX - g.x0) * scale);
      ys = RoundHalfUp((m_nCrossFY - g.y0) * scale);
      xw = RoundHalfUp(TruncTimes(m_dTimesX) * static_cast<double>(g.pitchW) * pitchScale);
      yh = RoundHalfUp(TruncTimes(m_dTimesY) * static_cast<double>(g.pitchH) * pitchScale);
    }
    else
    {
      // Without masks the crosses enclose whole repeats, with the leftover split evenly on both
      // sides. With outW 2500, baseW 1000 and a pitch scale of 1, rw is 500 and xs is 250; a
      // zoomedW of 2500 then gives xw = 2000.
      const int rw = g.baseW > 0 ? g.outW % g.baseW : 0, rh = g.baseH > 0 ? g.outH % g.baseH : 0;
      xs = RoundHalfUp(rw * pitchScale) / 2;
      ys = RoundHalfUp(rh * pitchScale) / 2;
      xw = g.zoomedW - RoundHalfUp(rw * pitchScale);
      yh = g.zoomedH - RoundHalfUp(rh * pitchScale);
    }
    if (m_bResizeX)
    {
      xs = RoundHalfUp(xs * m_dRatioX);
      xw = RoundHalfUp(xw * m_dRatioX);
    }
    if (m_bResizeY)
    {
      ys = RoundHalfUp(ys * m_dRatioY);
      yh = RoundHalfUp(yh * m_dRatioY);
    }
    std::vector<POINT> pairs;
    for (int k = 0; k < p; ++k)
      if (!m_bVerticalCross)
      {
        // Multiplying first keeps rounding from adding up and puts the last pair exactly at xs +
        // xw. With xs = 10, xw = 900 and p = 4 the positions are 10, 310, 610 and 910.
        const int x = static_cast<int>(xs + k * xw / (p - 1));
        pairs.push_back(POINT{x, static_cast<int>(ys)});
        pairs.push_back(POINT{x, static_cast<int>(ys + yh)});
      }
      else
      {
        const int y = static_cast<int>(ys + k * yh / (p - 1));
        pairs.push_back(POINT{static_cast<int>(xs), y});
        pairs.push_back(POINT{static_cast<int>(xs + xw), y});
      }
    m_Crosses = pairs;
    // Adds the midpoint of the first and last pair, or of every pair with the central cross on.
    // For p = 4 this makes 10 or 12 crosses. The ends are read from pairs because add can
    // reallocate m_Crosses and invalidate references into it.
    for (int k = 0; k < p; ++k)
      if (m_bCentralCross || k == 0 || k == p - 1)
      {
        const POINT& a = pairs[2 * k];
        const POINT& b = pairs[2 * k + 1];
        add((a.x + b.x) / 2, (a.y + b.y) / 2);
      }
    break;
  }
  case CROSS_SPECIAL:
    // The distance is a fixed 400 film pixels, whatever the resolution.
    add(-cw / 2 - 400, H / 2);
    add(W + 400 + cw / 2, H / 2);
    break;
  case CROSS_SELF:
    for (int i = 0; i < std::clamp(m_nSelfCrossCount, 0, FILM_MAX_SELF_CROSSES); ++i)
    {
      // Source position to film position, in this order: 100 with x0 = 20 becomes 80, then 160 at
      // a scale of 2, then 240 at a ratio of 1.5.
      long long x = m_aSelfCross[i].x, y = m_aSelfCross[i].y;
      if (m_nOperateMode == FILM_REPEAT_MASK)
      {
        x -= g.x0;
        y -= g.y0;
      }
      x = RoundHalfUp(x * FilmPerSourcePixel());
      y = RoundHalfUp(y * FilmPerSourcePixel());
      if (m_bResizeX)
        x = RoundHalfUp(x * m_dRatioX);
      if (m_bResizeY)
        y = RoundHalfUp(y * m_dRatioY);
      add(static_cast<int>(x), static_cast<int>(y));
    }
    break;
  case CROSS_BIG_SMALL:
    add(-cw / 2 - cw, H / 2);
    add(W + cw / 2 + cw, H / 2);
    add(W / 2, -ch / 2 - ch);
    add(W / 2, H + ch / 2 + ch);
    // The big crosses sit at the picture's corners, one small cross width away sideways: with cw =
    // 40 and bw = 100 the left ones cover -140 to -41.
    for (POINT pt : {POINT{-(cw + bw / 2), 0}, POINT{-(cw + bw / 2), H}, POINT{W + cw + bw / 2, 0},
                     POINT{W + cw + bw / 2, H}})
      m_BigCrosses.push_back(pt);
    break;
  default:
    break;
  }
}

// Scales the marks, stacks the left column, sets the labels beside the picture, places the crosses
// and takes the margins from the space all of these need. The left margin is in bytes, because the
// picture's rows are written from a byte boundary; the other three are in pixels. Until the
// margins are settled, mark rows count from the picture's top.
void CTransDlg::ComputeMarkLayout()
{
  const FILMGEOMETRY& g = m_Geo;
  const int W = g.resizedW, H = g.resizedH;
  const int dpi = std::max(g.dpi, 1);
  m_nScale = MarkScale(dpi);
  BuildScaledCross(g_paintContext.m_pCrossBits.get(), g_paintContext.m_nCrossWidth, g_paintContext.m_nCrossHeight,
                   &m_Cross);
  BuildScaledCross(g_paintContext.m_pBCrossBits.get(), g_paintContext.m_nBCrossWidth, g_paintContext.m_nBCrossHeight,
                   &m_BigCross);
  int left = 0, right = 0, top = 0, bottom = 0;
  FILMMARK left0, right0;
  if (m_bColorLabel)
  {
    // Labels are kept until the number changes. When neither side could be loaded, the next layout
    // tries again.
    if (m_nLoadedLabelNo != m_nLabelNo || (!m_LeftLabel.Present() && !m_RightLabel.Present()))
    {
      m_nLoadedLabelNo = m_nLabelNo;
      LoadLeftLabel();
      LoadRightLabel();
    }
    if (m_nLabelSide != 1)
      left0 = m_LeftLabel;
    if (m_nLabelSide != 0)
      right0 = m_RightLabel;
  }
  m_ScaledLeft = FILMMARK();
  m_ScaledRight = FILMMARK();
  const int gapX = Mm(m_nLabelGapX), gapY = Mm(m_nLabelGapY);
  if (left0.Present())
  {
    ScaleMark(left0.bits, left0.width, left0.height, &m_ScaledLeft);
    // Rounded to the nearest byte: a gap of 30 and a width of 100 give 16 bytes, so the picture
    // starts at pixel 128.
    left = (gapX + m_ScaledLeft.width + 4) / 8;
    m_ScaledLeft.byteX = 0;
    m_ScaledLeft.firstRow = gapY;
    m_ScaledLeft.endRow = gapY + m_ScaledLeft.height;
  }
  if (right0.Present())
  {
    ScaleMark(right0.bits, right0.width, right0.height, &m_ScaledRight);
    m_ScaledRight.byteX = left + (gapX + W + 4) / 8;
    const int end = m_ScaledRight.byteX * 8 + m_ScaledRight.width + (m_nScale < 0 ? 1 : 0);
    right = end - left * 8 - W;
    m_ScaledRight.firstRow = gapY;
    m_ScaledRight.endRow = gapY + m_ScaledRight.height;
  }
  // The left column: trade mark, hint, coverage, stacked from the top.
  m_ScaledTrade = FILMMARK();
  m_ScaledHint = FILMMARK();
  m_ScaledCoverage = FILMMARK();
  if (m_bTradeMark && g_paintContext.m_pLogoBits)
    BuildScaledCross(g_paintContext.m_pLogoBits.get(), g_paintContext.m_nLogoWidth, g_paintContext.m_nLogoHeight,
                     &m_ScaledTrade);
  if (m_Hint.Present())
    ScaleMark(m_Hint.bits, m_Hint.width, m_Hint.height, &m_ScaledHint);
  if (m_bCoverage)
  {
    if (m_CoverageText.Present())
      ScaleMark(m_CoverageText.bits, m_CoverageText.width, m_CoverageText.height, &m_ScaledCoverage);
    else
    {
      // Before the run the widest text stands in for it.
      char text[64];
      std::snprintf(text, sizeof text, LoadString(IDS_FILM_COVERAGE).c_str(), 888);
      int th = 0, tw = 0;
      if (MeasureLabel(text, &th, &tw))
      {
        // The text stands rotated on the film, so its height becomes the mark's width and its
        // width the mark's height.
        m_ScaledCoverage.width = Scaled(th, m_nScale);
        m_ScaledCoverage.height = Scaled(tw, m_nScale);
      }
    }
  }
  int row = 0, column = 0;
  if (m_ScaledTrade.width > 0)
  {
    m_ScaledTrade.firstRow = 0;
    m_ScaledTrade.endRow = m_ScaledTrade.height;
    // Half an inch is left below the trade mark and beside the column: at 600 dpi a mark 200 rows
    // high puts the hint at row 500.
    row = m_ScaledTrade.endRow + dpi / 2;
    column = std::max(column, m_ScaledTrade.width + dpi / 2);
  }
  if (m_ScaledHint.width > 0)
  {
    m_ScaledHint.firstRow = row;
    m_ScaledHint.endRow = row + m_ScaledHint.height;
    column = std::max(column, m_ScaledHint.width + dpi / 2);
  }
  if (m_ScaledCoverage.width > 0)
  {
    m_ScaledCoverage.firstRow = m_ScaledHint.width > 0 ? m_ScaledHint.endRow + dpi * 3 / 4 : row;
    m_ScaledCoverage.endRow = m_ScaledCoverage.firstRow + m_ScaledCoverage.height;
    column = std::max(column, m_ScaledCoverage.width + dpi / 2);
  }
  // Rounded up to whole bytes. The column stands to the left of the left label, so both labels and
  // the picture move right by the same amount.
  const int columnBytes = (column + 7) / 8;
  left += columnBytes;
  m_ScaledLeft.byteX += columnBytes;
  m_ScaledRight.byteX += columnBytes;

  PlaceCrosses();
  FILMMARK* marks[] = {&m_ScaledTrade, &m_ScaledHint, &m_ScaledCoverage, &m_ScaledLeft, &m_ScaledRight};
  int lowest = 0, rightEdge = W, leftEdge = 0, topEdge = 0;
  for (const FILMMARK* m : marks)
    if (m->width > 0)
      lowest = std::max(lowest, m->endRow);
  auto extend = [&](const std::vector<POINT>& list, int w, int h) {
    for (const POINT& p : list)
    {
      // Halves round up here and down on the top and left, matching StampMarks: a cross 41 high
      // covers 20 rows above its centre, the centre row and 20 below.
      lowest = std::max(lowest, p.y + (h + 1) / 2);
      rightEdge = std::max(rightEdge, p.x + (w + 1) / 2);
      leftEdge = std::min(leftEdge, p.x - w / 2);
      topEdge = std::min(topEdge, p.y - h / 2);
    }
  };
  extend(m_Crosses, m_Cross.width, m_Cross.height);
  extend(m_BigCrosses, m_BigCross.width, m_BigCross.height);
  if (leftEdge < 0)
  {
    // Rounds up to bytes: an edge at -80 needs 10, one at -81 needs 11. Crosses share the margin
    // with the marks, so it grows only when they reach further out, and the marks then shift to
    // keep their distance from the picture.
    const int need = (7 - leftEdge) / 8;
    if (need > left)
    {
      for (FILMMARK* m : marks)
        m->byteX += need - left;
      left = need;
    }
  }
  if (topEdge < 0)
  {
    // Mark rows now count from the top of the film. The crosses stay relative to the picture,
    // since StampMarks adds the top margin for them.
    top = -topEdge;
    for (FILMMARK* m : marks)
    {
      m->firstRow += top;
      m->endRow += top;
    }
  }
  right = std::max(right, rightEdge - W);
  // lowest was taken before the marks moved down, so it still counts from the picture's top and
  // can be compared with H.
  bottom = std::max(0, lowest - H);
  m_nLeftMargin = left;
  m_nRightMargin = right;
  m_nTopMargin = top;
  m_nBottomMargin = bottom;
  m_nTotalWidth = left * 8 + W + right;
  m_nTotalHeight = top + H + bottom;
  m_dFinalMmX = Round2(m_nTotalWidth * 25.4 / dpi);
  m_dFinalMmY = Round2(m_nTotalHeight * 25.4 / dpi);
}

// Trims a copy, so m_strHints keeps its own blanks; a hint of blanks alone leaves no mark. Text
// that cannot be rendered is cleared from m_strHints. The mark is unscaled until ComputeMarkLayout
// runs.
void CTransDlg::RenderTexts()
{
  m_Hint = FILMMARK();
  std::string hint = m_strHints;
  hint.erase(0, hint.find_first_not_of(" \t\r\n"));
  hint.erase(hint.find_last_not_of(" \t\r\n") + 1);
  std::vector<BYTE> bits;
  int h = 0, w = 0;
  if (!hint.empty())
  {
    if (RenderLabelRotated(hint, &bits, &h, &w) && h > 0 && w > 0)
    {
      m_Hint.bits = bits;
      m_Hint.width = h;
      m_Hint.height = w;
    }
    else
      m_strHints.clear();
  }
}

void CTransDlg::RenderCoverageText()
{
  m_CoverageText = FILMMARK();
  if (!m_bCoverage || m_nCoverage < 1)
    return;
  char text[64];
  std::snprintf(text, sizeof text, LoadString(IDS_FILM_COVERAGE).c_str(), std::min(m_nCoverage, 100));
  std::vector<BYTE> bits;
  int h = 0, w = 0;
  // On failure coverage is switched off, so a later layout does not reserve room for text that
  // will not appear.
  if (RenderLabelRotated(text, &bits, &h, &w) && h > 0 && w > 0)
  {
    m_CoverageText.bits = bits;
    m_CoverageText.width = h;
    m_CoverageText.height = w;
  }
  else
    m_bCoverage = FALSE;
}

// Marks are byte-aligned and overwrite the row, while crosses go to any bit position by XOR and so
// stay visible over a filled picture. The crosses must come last, or a mark could wipe them out.
void CTransDlg::StampMarks(BYTE* row, int n)
{
  const int total = m_nTotalWidth;
  for (const FILMMARK* m : {&m_ScaledTrade, &m_ScaledHint, &m_ScaledCoverage, &m_ScaledLeft, &m_ScaledRight})
  {
    if (!m->Present() || n < m->firstRow || n >= m->endRow)
      continue;
    const int stride = (m->width + 7) / 8;
    const int bytes = std::min(stride, (total + 7) / 8 - m->byteX);
    if (bytes > 0)
      std::copy_n(&m->bits[static_cast<size_t>(n - m->firstRow) * stride], bytes, row + m->byteX);
  }
  auto stamp = [&](const std::vector<POINT>& list, const FILMMARK& cross) {
    if (!cross.Present())
      return;
    const int stride = (cross.width + 7) / 8;
    for (const POINT& p : list)
    {
      // The row within the cross: with a top margin of 80, p.y = 0 and height 40, film row 60
      // gives 0, the cross's first row.
      const int m = cross.height / 2 + n - p.y - m_nTopMargin;
      if (m < 0 || m >= cross.height)
        continue;
      int at = m_nLeftMargin * 8 + p.x - cross.width / 2;
      int from = 0, count = cross.width;
      // A cross starting at -5 skips its first 5 bits and is drawn from pixel 0; the right end is
      // cut at the film's width in the same way.
      if (at < 0)
      {
        from = -at;
        count += at;
        at = 0;
      }
      count = std::min(count, total - at);
      if (count > 0)
        XorBitsAt(row, &cross.bits[static_cast<size_t>(m) * stride], at, from, count);
    }
  };
  stamp(m_Crosses, m_Cross);
  stamp(m_BigCrosses, m_BigCross);
}
