/*
 * Turns ink cards into rows of colour patches with labels and prints them through a printer
 * device, halftoning each channel row by row. ParseCardFile has ReadCards feed cards to
 * BuildCardRows, which appends rows of columns holding a flag and an amount per channel;
 * PrintInkAndColorCard then hands these rows to CCardPrinter, which breaks them into pages and
 * sends header, patches and value lines. Dot sizes come from Geometry, so layout and printing
 * agree on the column pitch. PreparePrint must succeed before anything is printed, because it
 * loads the settings, checks the device and fits the character cell. The label font and the
 * diffusion file path are kept between calls and shared by all callers.
 */
#include "rip/CardPrint.h"

#include "halftone/ErrorDiffusion.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/FontRaster.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

std::string& DiffusionFile()
{
  static std::string path;
  return path;
}

// "Arial" of a cell height with its characters scaled across to a width:
// the width is that of an "x", as a font made with a height and a width asks
// for; 0 keeps the face's own proportions.
class CLabelFont
{
public:
  bool Open(int height, int width)
  {
    if (height < 1)
      return false;
    // The face is reopened only for a new height. A new width changes just the scale factor, so
    // FitLabelFont can try many widths at one height cheaply.
    if (!m_font.IsOpen() || m_font.GetCellHeight() != height)
    {
      m_font.Close();
      if (!m_font.Open("Arial", height))
        return false;
      m_nNatural = m_font.MeasureText("x").cx;
    }
    // Scale divides by this width, so a face that measures nothing is refused here.
    if (m_nNatural < 1)
      return false;
    m_nWidth = width > 0 ? width : m_nNatural;
    return true;
  }
  int Measure(const std::string& text)
  {
    return Scale(m_font.MeasureText(text).cx);
  }
  // One byte per pixel, 1 where the monochrome rasteriser sets the scaled
  // face, in a box of exactly the text's extent.
  bool Render(const std::string& text, std::vector<BYTE>* out, int* width, int* height)
  {
    TEXTBITMAP bm;
    if (!m_font.RenderText(text, 1, &bm))
      return false;
    *width = Scale(bm.width);
    *height = bm.height;
    // Starts at 0 and is stored row by row with a stride of *width, the layout RenderTextToBitmap
    // copies from.
    out->assign(static_cast<std::size_t>(*width) * static_cast<std::size_t>(bm.height), 0);
    for (int x = 0; x < *width; ++x)
    {
      // Nearest-neighbour scaling, across only: with a 10-pixel bitmap drawn 20 wide, x = 19 reads
      // column 9. The index stays below bm.width because x stays below *width.
      const int sx = static_cast<int>((static_cast<std::int64_t>(x) * bm.width) / *width);
      for (int y = 0; y < bm.height; ++y)
        (*out)[static_cast<std::size_t>(y) * static_cast<std::size_t>(*width) + static_cast<std::size_t>(x)] =
          static_cast<BYTE>(bm.IsInk(sx, y));
    }
    return true;
  }

private:
  int Scale(int natural) const
  {
    // Rounds to the nearest dot, with a 64-bit product: at m_nWidth 7 and m_nNatural 5, a natural
    // width of 34 gives (238 + 2) / 5 = 48.
    return static_cast<int>((static_cast<std::int64_t>(natural) * m_nWidth + m_nNatural / 2) / m_nNatural);
  }
  CFontRaster m_font;
  int m_nNatural = 1;
  int m_nWidth = 1;
};

// The one label font: card printing draws many labels of one size.
CLabelFont& LabelFont()
{
  // The height and width last opened persist between calls, so a user must call Open before
  // measuring or rendering.
  static CLabelFont font;
  return font;
}

// Card layout in dots: R and Ry are the resolutions across and along, W and H the patch size, Gx
// and Gy the gaps, and P the pitch from one column to the next.
struct CARDGEOMETRY
{
  int R = 0, Ry = 0;
  int W = 0, Gx = 0, P = 0;
  int H = 0, Gy = 0;
};

CARDGEOMETRY Geometry(const CPrinterSession& session)
{
  // Without a printer every value stays 0, which ComputeCardColumns reports as -1.
  CARDGEOMETRY g;
  double rx = 0, ry = 0;
  if (session.m_pPrinter)
    session.m_pPrinter->GetResolution(&rx, &ry);
  g.R = static_cast<int>(rx);
  g.Ry = static_cast<int>(ry);
  // Millimetres to dots, cut to whole dots: 20 mm at 360 DPI is 283.46, so 283. The pitch is the
  // sum of the cut values, so column c starts exactly at c x P.
  g.W = static_cast<int>(g.R * session.m_dBlockWidth / 25.4);
  g.Gx = static_cast<int>(g.R * session.m_dHorSpace / 25.4);
  g.P = g.W + g.Gx;
  g.H = static_cast<int>(g.Ry * session.m_dBlockHeight / 25.4);
  g.Gy = static_cast<int>(g.Ry * session.m_dVerSpace / 25.4);
  return g;
}

double Clamp01(double a)
{
  return std::clamp(a, 0.0, 1.0); // NaN-free inputs: values are parsed digits
}

// Splits a line of columns into rows of at most cols columns; a continuation
// row starts with an empty column where the previous one ended.
void SplitLine(const std::vector<CardColumn>& line, int cols, std::vector<CardRow>& rows)
{
  const int T = static_cast<int>(line.size());
  if (T == 0)
    return;
  // Each pass moves on by w - 1 columns, so a row of one column would never advance.
  cols = std::max(cols, 2);
  int s = 0;
  for (;;)
  {
    const int w = std::min(cols, T - s);
    CardRow row;
    row.columns.assign(line.begin() + s, line.begin() + s + w);
    if (s != 0)
      row.columns[0] = CardColumn();
    rows.push_back(std::move(row));
    // Rows overlap by one column, which the next row blanks because it has already been printed.
    // Ten columns at cols = 4 give rows 0-3, 3-6 and 6-9, with columns 3 and 6 empty where they
    // open a row.
    s += w - 1;
    if (s >= T - 1)
      break;
  }
}

} // namespace

// The path is read when each page sets up its diffusers, so a change applies from the next page.
// An empty path leaves the diffusers without a parameter file.
void SetCardDiffusionFile(const std::string& path)
{
  DiffusionFile() = path;
}

// Returns the dots the layout takes across, or -1 when the page holds fewer than two columns. Each
// output pointer may be null, and those given are written even when the result is -1.
int ComputeCardColumns(const CPrinterSession& session, int pageMm, int groupSize, int* columns, int* groups,
                       int* blockWidth, int* gap)
{
  const CARDGEOMETRY g = Geometry(session);
  const int Wp = static_cast<int>(pageMm * g.R / 25.4);
  if (blockWidth)
    *blockWidth = g.W;
  if (gap)
    *gap = g.Gx;
  // The last column needs no gap after it, so one gap is added to the page: with 990 dots, W = 90
  // and Gx = 10, (990 + 10) / 100 gives 10 columns, where 990 / 100 would give 9.
  int cols = g.P > 0 ? (Wp + g.Gx) / g.P : 0;
  if (columns)
    *columns = cols;
  if (groups)
    *groups = 0;
  if (cols < 2 || g.W < 1)
    return -1;
  cols = std::min(cols, 1000);
  if (columns)
    *columns = cols;
  if (groupSize >= 1)
  {
    // A group takes a label column, its patches and an empty column, and the last group drops the
    // empty one. For 20 columns and groups of 5, 21 / 7 = 3 groups, which fill 7 x 3 - 1 = 20
    // columns.
    const int n = (cols + 1) / (groupSize + 2);
    if (groups)
      *groups = n;
    // A group wider than the page is split into rows: the row is the page.
    if (n >= 1)
      return g.P * ((groupSize + 2) * n - 1) - g.Gx;
  }
  return cols * g.P - g.Gx;
}

// Appends to rows and never clears them, so the cards of a file gather in order. Kind 0 adds an
// empty row, which prints as blank space one patch high; kind 1 steps all varying inks together
// along one line; other kinds cross them in a grid.
void BuildCardRows(const CPrinterSession& session, int kind, std::vector<CardRow>& rows, const CardSpec& given,
                   int pageMm)
{
  if (kind == 0)
  {
    rows.emplace_back();
    return;
  }
  const CardSpec card = ReorderCardInks(given);
  if (card.inkCount < 1)
    return;
  // The code below takes inks 0 to n - 1 as varying and the rest as constant, so it depends on the
  // order of the reordered card, not of the given one.
  const int n = CountVaryingInks(card);
  int m = 0;
  for (int i = 0; i < card.inkCount; ++i)
    m = std::max(m, card.valueCount[i]);
  int cols = 0;
  // The return value can be ignored: cols is set even on failure, and SplitLine and the group
  // count below both cope with 0.
  ComputeCardColumns(session, pageMm, card.valueCount[0], &cols, nullptr, nullptr, nullptr);
  // Amounts outside 0..100 % would reach the halftoner as levels it has no
  // dots for.
  auto amount = [&card](int i, int v) { return Clamp01(card.amount[i][static_cast<std::size_t>(v)]); };

  if (kind == 1)
  {
    std::vector<CardColumn> line(static_cast<std::size_t>(m) + 1);
    for (int i = 0; i < card.inkCount; ++i)
    {
      const int ch = card.channel[i];
      // With all inks varying, the label column only names them. Otherwise it carries the constant
      // inks with their values, and the varying ones are identified under the patches.
      if (n == card.inkCount)
        line[0].flag[ch] = CARDFLAG_LABEL;
      else if (i >= n)
      {
        line[0].flag[ch] = CARDFLAG_LABEL | CARDFLAG_VALUE;
        line[0].amount[ch] = amount(i, 0);
      }
      for (int c = 1; c <= m; ++c)
      {
        CardColumn& col = line[static_cast<std::size_t>(c)];
        col.flag[ch] = i < n ? CARDFLAG_FILL | CARDFLAG_UNDER : CARDFLAG_FILL;
        // An ink with fewer values than the longest one holds its last value: with 3 values in a
        // line of 5 patches, patches 4 and 5 repeat the third.
        col.amount[ch] = amount(i, std::min(c, card.valueCount[i]) - 1);
      }
    }
    SplitLine(line, cols, rows);
    return;
  }

  // In the grid the first ink varies across a group and the second down its lines. Each
  // combination of the remaining varying inks gets a group of its own.
  const int count0 = card.valueCount[0];
  const int count1 = n >= 2 ? card.valueCount[1] : 1;
  int g = (cols + 1) / (count0 + 2);
  if (n <= 1)
    g = std::min(g, 1);
  const int G = std::max(g, 1);
  // Counts of 5, 4, 3 and 2 give 3 x 2 = 6 combinations. On 20 columns three groups of 5 fit side
  // by side, so they print as two bands of four lines.
  long long combinations = 1;
  for (int k = 2; k < n; ++k)
    combinations *= card.valueCount[k];
  // Works as an odometer whose third ink turns fastest. It is kept across bands, so each band goes
  // on from the combination where the last one stopped.
  std::vector<int> wheel(static_cast<std::size_t>(CardSpec::MAX_INKS), 0);
  const int firstTwo = std::min(n, 2);
  const bool nameFirstTwo = n == card.inkCount && card.inkCount <= 2;

  for (long long start = 0; start < combinations;)
  {
    // The last band holds only the groups that remain, which may be fewer than fit.
    const int U = static_cast<int>(std::min<long long>(G, combinations - start));
    // The combination of each group of the band.
    std::vector<std::vector<int>> combo(static_cast<std::size_t>(U));
    for (int w = 0; w < U; ++w)
    {
      combo[static_cast<std::size_t>(w)] = wheel;
      for (int k = 2; k < n; ++k)
      {
        if (++wheel[static_cast<std::size_t>(k)] < card.valueCount[k])
          break;
        wheel[static_cast<std::size_t>(k)] = 0;
      }
    }
    for (int r = 0; r < count1; ++r)
    {
      std::vector<CardColumn> line(static_cast<std::size_t>((count0 + 2) * U - 1));
      for (int w = 0; w < U; ++w)
      {
        const std::vector<int>& cmb = combo[static_cast<std::size_t>(w)];
        // Entries 0 and 1 of a combination stay 0, since the first two varying inks take their
        // values from the patch column and the line instead.
        auto inkAmount = [&](int i) { return i < n ? amount(i, cmb[static_cast<std::size_t>(i)]) : amount(i, 0); };
        // The label column of group w: with 5 patches per group, group 2 has its label at 14 and
        // its patches at 15 to 19.
        const std::size_t b = static_cast<std::size_t>(w) * static_cast<std::size_t>(count0 + 2);
        for (int i = 0; i < card.inkCount; ++i)
        {
          const int ch = card.channel[i];
          // Labels stand only beside the first line of a band, because they hold for all lines
          // below it.
          if (r == 0)
          {
            if (i >= firstTwo)
            {
              line[b].flag[ch] = CARDFLAG_LABEL | CARDFLAG_VALUE;
              line[b].amount[ch] = inkAmount(i);
            }
            else if (nameFirstTwo)
              line[b].flag[ch] = CARDFLAG_LABEL;
          }
          for (int j = 1; j <= count0; ++j)
          {
            CardColumn& col = line[b + static_cast<std::size_t>(j)];
            if (i == 0 && n >= 1)
            {
              col.flag[ch] = CARDFLAG_FILL | CARDFLAG_UNDER;
              col.amount[ch] = amount(0, j - 1);
            }
            else if (i == 1 && n >= 2)
            {
              col.flag[ch] = CARDFLAG_FILL | CARDFLAG_UNDER;
              col.amount[ch] = amount(1, r);
            }
            else
            {
              col.flag[ch] = CARDFLAG_FILL;
              col.amount[ch] = inkAmount(i);
            }
          }
        }
      }
      SplitLine(line, cols, rows);
    }
    start += U;
  }
}

// Finds the widest character width at which the sample is no wider than widthMm, and returns -1,
// leaving *cw and *ch unwritten, when no usable font results.
int FitLabelFont(double widthMm, double rx, double ry, int* cw, int* ch, const std::string& sample)
{
  if (sample.empty() || rx <= 0 || ry <= 0)
    return -1;
  const int Tw = static_cast<int>(widthMm * rx / 25.4);
  int Cw = Tw / static_cast<int>(sample.size());
  // The height follows from the first guess, corrected for unequal resolutions (40 dots at 360 x
  // 720 DPI gives 80), and is not changed while the width is searched.
  const int Ch = static_cast<int>(Cw * ry / rx);
  CLabelFont& font = LabelFont();
  if (Cw < 1 || !font.Open(Ch, Cw))
    return -1;
  int previous = 0;
  // Each step is smaller than the one before, so the search settles; the
  // bound only guards against a face whose widths do not grow with Cw.
  for (int guard = 0; guard < 100000; ++guard)
  {
    const int cx = font.Measure(sample);
    int step = static_cast<int>((Tw - cx) * 0.75 / 7);
    // A step larger than the previous one is cut to one less than it: after a step of 4, a
    // computed 6 becomes 3. This keeps the search from swinging ever wider.
    if (previous != 0 && std::abs(step) > std::abs(previous))
      step = (step > 0 ? 1 : -1) * (std::abs(previous) - 1);
    // Once the computed step rounds to nothing, the search goes on dot by dot until it crosses the
    // target.
    if (step == 0)
      step = Tw < cx ? -1 : 1;
    // One dot more has just made the sample too wide, so the previous width is the answer. It is
    // at least 1, because the search only goes on from such widths.
    if (previous == 1 && step == -1)
    {
      --Cw;
      break;
    }
    // The width one dot larger was too wide and this one fits, so it is kept.
    if (previous == -1 && step == 1)
      break;
    Cw += step;
    if (Cw < 1 || !font.Open(Ch, Cw))
      return -1;
    previous = step;
  }
  *cw = Cw;
  *ch = Ch;
  return 0;
}

void RenderTextToBitmap(const std::string& text, int height, int width, int x, int y, int bufWidth,
                        int bufHeight, BYTE* buffer, int clear)
{
  // Clearing comes before the text and font checks, so the caller gets an empty buffer even when
  // nothing can be drawn.
  if (clear == 1 && bufWidth > 0 && bufHeight > 0)
    std::memset(buffer, 0, static_cast<std::size_t>(bufWidth) * static_cast<std::size_t>(bufHeight));
  CLabelFont& font = LabelFont();
  if (text.empty() || !font.Open(height, width))
    return;
  if (font.Measure(text) >= 32768)
  {
    CardMessage("System Error (CreateBitmap)");
    return;
  }
  std::vector<BYTE> bits;
  int tw = 0, th = 0;
  if (!font.Render(text, &bits, &tw, &th) || x < 0 || y < 0)
    return;
  const int rows = std::min(th, bufHeight - y);
  // Text running past the right edge loses its right-hand columns.
  const int cols = std::min(tw, bufWidth - x);
  if (rows <= 0 || cols <= 0)
    return;
  // A text taller than the room left keeps its bottom rows.
  const int skip = th - rows;
  // Copies the whole text box, zeros included, so a text drawn later replaces what lies under its
  // box rather than merging with it.
  for (int r = 0; r < rows; ++r)
    std::memcpy(buffer + static_cast<std::size_t>(y + r) * static_cast<std::size_t>(bufWidth) + x,
                bits.data() + static_cast<std::size_t>(skip + r) * static_cast<std::size_t>(tw),
                static_cast<std::size_t>(cols));
}

namespace {

const char* ModeName(int mode)
{
  return mode == 1 ? "Ink" : mode == 2 ? "Color" : "Ink and Color";
}

// Label lines under the patches of a row: the most channels with a value
// under one patch, two lines each in value mode 0.
int LabelLines(const CardRow& row, int channels, int mode)
{
  // Must count exactly what ValueLine treats as an entry, zero amounts included, because the page
  // length is computed from this. Two channels under a patch give four lines in mode 0.
  int most = 0;
  for (const CardColumn& col : row.columns)
  {
    int k = 0;
    for (int d = 0; d < channels; ++d)
      k += (col.flag[d] & CARDFLAG_UNDER) != 0;
    most = std::max(most, k);
  }
  return mode == 0 ? 2 * most : most;
}

// The channel at position e among the channels whose flag has one of bits.
int EntryAt(const CardColumn& col, int channels, int bits, int e)
{
  for (int d = 0; d < channels; ++d)
    if (col.flag[d] & bits)
    {
      if (e == 0)
        return d;
      --e;
    }
  return -1;
}

// Prints finished rows page by page. m_nRow is the next dot row of the current page, and every
// step that prints or skips rows must advance it by what RowHeight and GapBefore counted.
class CCardPrinter
{
public:
  // The device is dereferenced here, so PreparePrint must have found one. Only channels known to
  // both device and session are printed.
  CCardPrinter(CPrinterSession& session, int cw, int ch, int mirror)
    : m_session(session), m_device(*session.GetPrinterDevice()), m_nCw(cw), m_nCh(ch), m_bMirror(mirror),
      m_g(Geometry(session)), m_nChannels(std::min(m_device.GetChannelCount(), session.GetChannelCount())),
      m_nMode(session.m_nColorOrInk), m_nTextInk(m_device.m_nTextColorInk)
  {
  }

  void Print(std::vector<CardRow>& rows, const std::string& halftone)
  {
    int maxCols = 1;
    for (const CardRow& row : rows)
      maxCols = std::max(maxCols, static_cast<int>(row.columns.size()));
    // Sized for the widest row of the whole run, so the buffers serve each page even though pages
    // may differ in width.
    const int bufWidth = std::max(maxCols * m_g.P - m_g.Gx, 1);
    m_levels.assign(static_cast<std::size_t>(bufWidth), 0);
    m_band.assign(static_cast<std::size_t>(bufWidth) * static_cast<std::size_t>(m_nCh), 0);

    CTimedProgressCtrl progress(static_cast<int>(rows.size()), "");
    int done = 0;
    // Has to match the three HeaderLine calls below, each of which takes one text height and one
    // gap.
    const int header = 3 * (m_nCh + m_g.Gy);
    const int media = m_device.m_nMediaLength;
    int page = 1;
    for (std::size_t first = 0; first < rows.size(); ++page)
    {
      // Rows while they fit the media; a row that fits no page is printed
      // on a page of its own, so the loop always moves on.
      int length = header;
      int cols = 0;
      std::size_t end = first;
      while (end < rows.size())
      {
        // With a media length of 5000, a header of 600, rows of 1500 and gaps of 100, two rows
        // reach 3700 and a third would need 5300, so it opens the next page.
        const int h = RowHeight(rows[end]) + GapBefore(rows, first, end);
        if (end > first && length + h > media)
          break;
        length += h;
        cols = std::max(cols, static_cast<int>(rows[end].columns.size()));
        ++end;
      }
      m_nWidth = std::clamp(cols * m_g.P - m_g.Gx, 1, bufWidth);
      m_device.StartJob(length, m_nWidth);
      m_nRow = 0;
      char text[512];
      std::snprintf(text, sizeof text, "    Printer: %s  - Page %d  (%s)", m_device.m_strPrinterName.c_str(), page,
                    ModeName(m_nMode));
      HeaderLine(text);
      std::snprintf(text, sizeof text, "    Halftone: %s  -  %4d x %4d DPI", halftone.c_str(), m_g.R, m_g.Ry);
      HeaderLine(text);
      const std::time_t now = std::time(nullptr);
      std::string time = std::ctime(&now);
      // std::ctime ends its text with a newline, which must not reach the label font.
      while (!time.empty() && (time.back() == '\n' || time.back() == '\r'))
        time.pop_back();
      std::snprintf(text, sizeof text, "    Time: %s", time.c_str());
      HeaderLine(text);

      m_diffusion.clear();
      for (int d = 0; d < m_nChannels; ++d)
      {
        // New diffusers for each page match that page's width and carry no error over from the
        // page before.
        m_diffusion.push_back(std::make_unique<CErrorDiffusion>());
        if (!DiffusionFile().empty())
          m_diffusion.back()->SetParameterFile(DiffusionFile());
        m_diffusion.back()->Init(m_nWidth, nullptr);
      }
      for (std::size_t i = first; i < end; ++i)
      {
        m_nRow += GapBefore(rows, first, i);
        PrintRow(rows[i]);
        progress.Step(++done);
      }
      m_device.EndJob();
      m_diffusion.clear();
      first = end;
    }
  }

private:
  // The row gap follows every row with patches; an empty row has none.
  int GapBefore(const std::vector<CardRow>& rows, std::size_t first, std::size_t i) const
  {
    // The first row of a page needs no gap, since the last header line already leaves one.
    return i != first && !rows[i - 1].columns.empty() ? m_g.Gy : 0;
  }
  int RowHeight(const CardRow& row) const
  {
    return row.columns.empty() ? m_g.H : m_g.H + LabelLines(row, m_nChannels, m_nMode) * m_nCh;
  }

  void Draw(const std::string& text, int x)
  {
    // Draws without clearing, since the labels of several columns share one band; callers clear it
    // first. The stride is the page width, as SendBand expects.
    RenderTextToBitmap(text, m_nCh, m_nCw, x, 0, m_nWidth, m_nCh, m_band.data(), 0);
  }
  void ClearBand() { std::fill(m_band.begin(), m_band.end(), 0); }
  void SendBand()
  {
    PrintRowHeader h{m_nWidth, m_nRow, static_cast<BYTE>(m_nTextInk), -1};
    // The band's rows are m_nWidth wide: draw and send through a packed copy.
    m_session.WriteRows(m_band.data(), m_nCh, h, m_bMirror);
    // The row is read back from the header, so the next output starts where WriteRows left it.
    m_nRow = h.nRow;
  }
  void HeaderLine(const std::string& text)
  {
    ClearBand();
    Draw(text, 0);
    SendBand();
    m_nRow += m_g.Gy;
  }

  // Whether label line k shows the value (else the level), and its entry.
  bool ShowsValue(int k) const { return m_nMode == 1 || (m_nMode == 0 && k % 2 == 0); }
  int EntryIndex(int k) const { return m_nMode == 0 ? k / 2 : k; }

  std::string ValueText(int d, double amount, bool value) const
  {
    char buf[128];
    const std::string& name = m_device.m_astrInkName[d];
    // Amounts are shown in percent: 0.5 of ink "C" reads " C50.0". In mode 0 the level line has
    // two blanks for the name, which stands on the value line above it; in mode 2 there is no such
    // line, so the level carries the name.
    if (value)
      CLocaleSnprintf(buf, sizeof buf, "%2s%4.1f", name.c_str(), amount * 100);
    else
      CLocaleSnprintf(buf, sizeof buf, "%2s%4.1f", m_nMode == 2 ? name.c_str() : "  ",
                      m_session.InkToLevel(d, amount) * 100);
    return buf;
  }

  // Label column texts of line k of the patch band.
  void LabelColumnLine(const CardRow& row, int k)
  {
    ClearBand();
    const int e = EntryIndex(k);
    for (std::size_t c = 0; c < row.columns.size(); ++c)
    {
      const CardColumn& col = row.columns[c];
      // Entry 0 is left blank, so the labels start one entry below the top edge of the patches.
      if (e < 1)
        continue;
      const int d = EntryAt(col, m_nChannels, CARDFLAG_LABEL | CARDFLAG_VALUE, e - 1);
      if (d < 0)
        continue;
      std::string text;
      // With both low flag bits set the label shows the amount. Otherwise it only identifies the
      // channel: by ink name, and in mode 0 by channel number on the second line.
      if ((col.flag[d] & 3) == 3)
        text = ValueText(d, col.amount[d], ShowsValue(k));
      else if (m_nMode == 0 && !ShowsValue(k))
        text = "(H: " + std::to_string(d) + ")";
      else
      {
        char buf[64];
        std::snprintf(buf, sizeof buf, "I: %2s", m_device.m_astrInkName[d].c_str());
        text = buf;
      }
      Draw(text, static_cast<int>(c) * m_g.P);
    }
  }

  // Value line k under the patches; false when no column has an entry.
  bool ValueLine(const CardRow& row, int k)
  {
    ClearBand();
    const int e = EntryIndex(k);
    bool any = false;
    for (std::size_t c = 0; c < row.columns.size(); ++c)
    {
      const CardColumn& col = row.columns[c];
      const int d = EntryAt(col, m_nChannels, CARDFLAG_UNDER, e);
      if (d < 0)
        continue;
      // A zero amount prints no text but still counts as an entry, so the line is sent and the row
      // keeps its computed height.
      any = true;
      if (col.amount[d] > 0)
        Draw(ValueText(d, col.amount[d], ShowsValue(k)), static_cast<int>(c) * m_g.P);
    }
    return any;
  }

  void PrintRow(const CardRow& row)
  {
    if (row.columns.empty())
    {
      m_nRow += m_g.H;
      return;
    }
    for (int y = 0; y < m_g.H; ++y)
    {
      if (y % m_nCh == 0)
        LabelColumnLine(row, y / m_nCh);
      for (int d = 0; d < m_nChannels; ++d)
      {
        bool filled = false;
        // The label text is laid first and patches of the same ink then overwrite their own
        // columns, so text that runs into a patch is covered there.
        if (d == m_nTextInk)
        {
          const BYTE* band = m_band.data() + static_cast<std::size_t>(y % m_nCh) * static_cast<std::size_t>(m_nWidth);
          for (int x = 0; x < m_nWidth; ++x)
            m_levels[static_cast<std::size_t>(x)] = band[x] ? CErrorDiffusion::MAX_LEVEL : 0;
        }
        else
          std::fill(m_levels.begin(), m_levels.end(), 0);
        for (std::size_t c = 0; c < row.columns.size(); ++c)
        {
          const CardColumn& col = row.columns[c];
          if (!(col.flag[d] & CARDFLAG_FILL))
            continue;
          filled = true;
          // Clamped again because AdjustInkAmounts works on the amounts after BuildCardRows has
          // limited them.
          const auto level = static_cast<unsigned short>(Clamp01(col.amount[d]) * CErrorDiffusion::MAX_LEVEL);
          const int x0 = static_cast<int>(c) * m_g.P;
          const int x1 = std::min(x0 + m_g.W, m_nWidth);
          for (int x = x0; x < x1; ++x)
            m_levels[static_cast<std::size_t>(x)] = level;
        }
        // Overwrites m_levels with the result, so the buffer has to be filled afresh for each
        // channel. Channels without a patch are run too, which keeps each diffuser in step with
        // the dot rows.
        m_diffusion[static_cast<std::size_t>(d)]->HalftoneLevelRows(m_levels.data(), m_nWidth, m_nWidth, 1, 0);
        // The text ink is sent even when blank, so each dot row reaches the device at least once;
        // other channels are sent only where they have a patch.
        if (d == m_nTextInk || filled)
        {
          PrintRowHeader h{m_nWidth, m_nRow, static_cast<BYTE>(d), m_session.m_aChannels[static_cast<std::size_t>(d)].nSameInk};
          // The level row's low bytes are the dots.
          m_session.WriteRowRepeated(reinterpret_cast<const BYTE*>(m_levels.data()), 1, h, m_bMirror);
        }
      }
      // Advances once all channels are done, since they print onto the same dot row.
      ++m_nRow;
    }
    // Stops at the first line without an entry, which gives as many lines as LabelLines counted.
    for (int k = 0; ValueLine(row, k); ++k)
      SendBand();
  }

  CPrinterSession& m_session;
  CPrinterDevice& m_device;
  int m_nCw, m_nCh;
  BOOL m_bMirror;
  CARDGEOMETRY m_g;
  int m_nChannels;
  int m_nMode;
  int m_nTextInk;
  // Width of the current page in dots, and also the stride of m_band.
  int m_nWidth = 1;
  int m_nRow = 0;
  std::vector<unsigned short> m_levels;
  std::vector<BYTE> m_band;
  // One per channel, indexed by channel number, and kept only for the page being printed.
  std::vector<std::unique_ptr<CErrorDiffusion>> m_diffusion;
};

// Reloads the settings and checks what every print needs; -1 after a
// message.
int PreparePrint(CPrinterSession& session, double widthMm, int* cw, int* ch)
{
  session.LoadColorSettings();
  CPrinterDevice* device = session.GetPrinterDevice();
  if (!device)
  {
    CardMessage("System Error!");
    return -1;
  }
  double rx = 0, ry = 0;
  device->GetResolution(&rx, &ry);
  // The sample has seven characters, as many as a value label with a two-letter ink name and
  // 100.0, so such labels roughly fit the given width.
  if (FitLabelFont(widthMm, rx, ry, cw, ch, "MM88.88") != 0)
  {
    CardMessage("System Error!");
    return -1;
  }
  return 0;
}

} // namespace

// Returns -1 after a message, before the device is opened, when a check fails. With adjust set,
// the amounts in the caller's rows are changed in place.
int PrintInkAndColorCard(CPrinterSession& session, std::vector<CardRow>& rows, const std::string& halftone,
                         int mirror, int /*pageMm*/, int adjust, double idealTotal, double permittedTotal)
{
  int cw = 0, ch = 0;
  if (PreparePrint(session, session.m_dBlockWidth, &cw, &ch) != 0)
    return -1;
  CPrinterDevice& device = *session.GetPrinterDevice();
  // Header and labels go to the text ink, and its rows carry every dot row.
  if (device.m_nTextColorInk < 0 || device.m_nTextColorInk >= std::min(device.GetChannelCount(), session.GetChannelCount()))
  {
    CardMessage("The text ink is not one of the printer's channels.");
    return -1;
  }
  if (adjust)
    for (CardRow& row : rows)
      for (CardColumn& col : row.columns)
        session.AdjustInkAmounts(col.amount, col.flag, idealTotal, permittedTotal);

  device.Reopen();
  CCardPrinter printer(session, cw, ch, mirror);
  printer.Print(rows, halftone);
  device.Close();
  return 0;
}

// Prints the number of each channel in that channel's own ink, side by side in one line of text,
// as a quick check of all inks.
int PrintInkTestBar(CPrinterSession& session)
{
  int cw = 0, ch = 0;
  if (PreparePrint(session, 100.0, &cw, &ch) != 0)
    return -1;
  CPrinterDevice& device = *session.GetPrinterDevice();
  const int channels = device.GetChannelCount();
  std::vector<std::vector<BYTE>> digits(static_cast<std::size_t>(channels));
  for (int j = 0; j < channels; ++j)
  {
    digits[static_cast<std::size_t>(j)].assign(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch), 0);
    // Four fifths of the cell width leaves space between neighbouring numbers.
    RenderTextToBitmap(std::to_string(j + 1), ch, cw * 4 / 5, 0, 0, cw, ch, digits[static_cast<std::size_t>(j)].data(), 1);
  }
  CTimedProgressCtrl progress(ch, "InkTestBar Printing");
  device.Reopen();
  const int width = channels * cw;
  device.StartJob(ch, width);
  std::vector<BYTE> row(static_cast<std::size_t>(width));
  for (int l = 0; l < ch; ++l)
  {
    for (int j = 0; j < channels; ++j)
    {
      // Each channel's row is blank outside its own cell: channel 2 fills only columns 2 x cw to 3
      // x cw - 1. The 0 and 1 bytes go out as dots without halftoning.
      std::fill(row.begin(), row.end(), 0);
      std::memcpy(row.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(cw),
                  digits[static_cast<std::size_t>(j)].data() + static_cast<std::size_t>(l) * static_cast<std::size_t>(cw),
                  static_cast<std::size_t>(cw));
      device.WriteRowToDevice({width, l, static_cast<BYTE>(j), -1}, row.data());
    }
    progress.Step(l + 1);
  }
  device.EndJob();
  device.Close();
  return 0;
}

int ParseCardFile(CPrinterSession& session, const std::string& path, const std::string& halftone, int pageMm,
                  int mirror, int adjust, double idealTotal, double permittedTotal)
{
  // A page too narrow for two columns is refused before the file is read.
  if (ComputeCardColumns(session, pageMm, 0, nullptr, nullptr, nullptr, nullptr) < 0)
  {
    CardMessage("Page width is too short!");
    return -1;
  }
  std::vector<CardRow> rows;
  const CardSpec none;
  // Both callbacks append to the same rows, so blank rows and cards keep the order in which
  // ReadCards reports them. Nothing is printed until the whole file has been read successfully.
  CardSink sink{[&] { BuildCardRows(session, 0, rows, none, pageMm); },
                [&](const CardSpec& card) { BuildCardRows(session, card.kind, rows, card, pageMm); }};
  if (ReadCards(session, path, sink) != 0)
    return -1;
  if (PrintInkAndColorCard(session, rows, halftone, mirror, pageMm, adjust, idealTotal, permittedTotal) != 0)
    return -1;
  return 0;
}

void WriteDefaultInkCard(CPrinterSession& session, const std::string& halftone, int pageMm, int mirror)
{
  std::string path;
  if (!SaveCard("Ink.crd", MakeDefaultInkCardText(session), &path))
    return;
  // Prints from the saved file rather than from the text in memory, and without ink adjustment.
  if (CardQuestion("Output to Printer?"))
    ParseCardFile(session, path, halftone, pageMm, mirror, 0, 0, 0);
}

void WriteDefaultColorCard(CPrinterSession& session, const std::string& halftone, int pageMm, int mirror,
                           double grayLimit, double blackLimit, int adjust, double idealTotal,
                           double permittedTotal)
{
  const std::string text = MakeDefaultColorCardText(session, grayLimit, blackLimit);
  // An empty text means there is no card to offer, so nothing is saved or asked.
  if (text.empty())
    return;
  std::string path;
  if (!SaveCard("Color.crd", text, &path))
    return;
  if (CardQuestion("Output to Printer?"))
    ParseCardFile(session, path, halftone, pageMm, mirror, adjust, idealTotal, permittedTotal);
}
