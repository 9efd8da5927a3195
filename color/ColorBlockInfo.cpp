/*
 * Turns a text description of chart pages into ink-indexed chart images, saved one by one. Load
 * goes through the pages twice: PlanBytes reads and lays out each one to count its bytes, then the
 * file is set back and GeneratePage draws. Both passes go through ReadPage and PlanPage, so they
 * work from the same sizes. m_options must be complete before the first pass; m_page is the shared
 * working page, made new before each read. Bad data and the user's break travel as thrown ids.
 */
#include "color/ColorBlockInfo.h"

#include "color/ColorChart.h"
#include "color/InkDefineTable.h"
#include "color/TextRasterizer.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// Both passes read with buffers of this size, so they see the same lines.
constexpr int kLineSize = 1024;
constexpr char kFontFamily[] = "Arial Narrow";
// Fonts of more pixels than this refuse the page: no chart text needs them.
constexpr int kMaxFontPixels = 4096;

// Changes only the letters a to z, in place, and keeps the length; other bytes stay as they are.
void UpperCase(char* s, int len)
{
  for (int i = 0; i < len; ++i)
    if (s[i] >= 'a' && s[i] <= 'z')
      s[i] = static_cast<char>(s[i] - 'a' + 'A');
}

// Closes the file on every way out of Load, exceptions included; unique_ptr does not call it for a
// null pointer.
struct FileCloser
{
  void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

// One chart image of a page as it will be drawn.
struct CCICHARTPLAN
{
  // Rows of the page's grid, counted from 0.
  int firstRow = 0, nRows = 0;
  SIZE label = {0, 0};
  // 64 bits wide, so that cell sizes times counts do not wrap before PlanPage tests them. y0 is
  // the top of the first row of cells; it stays 0 after the first image, as only that one carries
  // the title.
  std::int64_t cellW = 0, cellH = 0, width = 0, height = 0, y0 = 0;
};

// A page laid out: its measures in pixels, the fonts and the charts.
struct CCIPAGEPLAN
{
  // perImage counts grid rows, not blocks.
  int perImage = 0, images = 0;
  int gapX = 0, gapY = 0, labelGap = 0, blockW = 0, blockH = 0, m2 = 0, m5 = 0;
  CFontRaster titleFont, blockFont;
  CWrapTextRasterizer text;
  SIZE title = {0, 0};
  std::vector<CCICHARTPLAN> charts;
};

// Until a NINKSORT line says otherwise, channel i has ink id i.
CCIOPTIONS::CCIOPTIONS()
{
  for (int i = 0; i < 100; ++i)
    aInkIds[i] = i;
}

CColorBlockInfoFile::CColorBlockInfoFile()
{
  m_reader.AddSeparators("_=", 2);
  m_reader.AddCommentChars(";", 1);
}

CColorBlockInfoFile::~CColorBlockInfoFile() = default;

bool CColorBlockInfoFile::NextLine(std::FILE* f, char* buf, int size, int* len)
{
  *len = m_reader.ReadLine(f, buf, size);
  // Tested before the comment is stripped, so a line that holds nothing but a comment does not
  // pass for the end of the file.
  if (*len == 0)
    return false;
  m_reader.StripComment(buf, len);
  UpperCase(buf, *len);
  return true;
}

// Cuts the line up in place: each token then ends in a zero, so callers compare or copy the whole
// line first. One token more than allowed is asked for, so that too many show as 101 instead of
// being dropped unseen; starts therefore needs MAX_TOKENS + 1 places.
int CColorBlockInfoFile::Split(char* line, int len, int* starts)
{
  int count = 0;
  m_reader.Tokenize(line, len, starts, &count, MAX_TOKENS + 1);
  if (count > MAX_TOKENS)
    throw IDS_FILE_BAD_DATA;
  return count;
}

void CColorBlockInfoFile::Load(const std::string& path, const std::function<bool(std::int64_t)>& confirmLarge)
{
  // Cleared before the early returns, so the list never shows files of an earlier Load.
  m_generated.clear();
  if (path.empty())
    return;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
  if (!file)
    return;
  std::FILE* f = file.get();
  char buf[kLineSize];
  int len = 0;
  if (!NextLine(f, buf, kLineSize, &len) || std::strcmp(buf, MAGIC) != 0)
    throw CMessageException(path + " : Invalidate file!");

  // "charts/a.cci" gives the folder "charts/a". It is made here because FreeDiscBytes asks about
  // it before anything is saved.
  std::filesystem::path folder(path);
  folder.replace_extension();
  std::error_code ec;
  std::filesystem::create_directory(folder, ec); // a failure shows when saving
  const std::string out = folder.string() + "/";

  try
  {
    if (NextLine(f, buf, kLineSize, &len) && std::strcmp(buf, "[OPTION]") == 0)
      ReadOptions(f, buf, kLineSize);
    // What the pages will take is known before the first is written: more
    // than the disc holds is refused, a size to think twice about is asked.
    const long pagesAt = std::ftell(f);
    const std::int64_t bytes = PlanBytes(f);
    // bytes is a sum of positive products, so the cast to unsigned cannot turn it into a huge
    // number.
    if (static_cast<std::uintmax_t>(bytes) > FreeDiscBytes(folder.string()))
      ThrowFileException(CFileException::diskFull, folder.string());
    if (bytes > m_nAskBytes && !(confirmLarge && confirmLarge(bytes)))
      return;
    // Planning has moved the file on, as a rule to its end. Seeking back also clears the
    // end-of-file mark. pagesAt is negative when ftell failed.
    if (pagesAt < 0 || std::fseek(f, pagesAt, SEEK_SET) != 0)
      ThrowFileException(CFileException::badSeek, path);
    bool atEnd = false;
    while (!atEnd)
    {
      // ReadPage sets only what the page's lines name, so an old page would pass on its title and
      // grid. The ink count must be there first: it tells where a VALUE line's label stands.
      m_page = CCIPAGE();
      m_page.nInkCount = m_options.nInkCount;
      if (ReadPage(f, buf, kLineSize, &atEnd))
        GeneratePage(out);
    }
  }
  catch (int id)
  {
    // Only ids are caught here; exceptions of class type pass straight through.
    if (id != IDS_USER_BREAK)
      throw;
  }
}

void CColorBlockInfoFile::ReadOptions(std::FILE* f, char* buf, int size)
{
  int len = 0;
  int starts[MAX_TOKENS + 1];
  while (NextLine(f, buf, size, &len))
  {
    // Compared before Split cuts the line up.
    if (std::strcmp(buf, "[/OPTION]") == 0)
      return;
    const int count = Split(buf, len, starts);
    if (count >= 2)
      ApplyOption(buf, starts, count);
  }
}

// Keys not in the table are ignored. Values are stored as they come, and text that is no number
// gives 0; so "NDPI=X" is refused only when PlanPage finds a resolution of 0.
void CColorBlockInfoFile::ApplyOption(char* line, int* starts, int count)
{
  const char* key = line + starts[0];
  const int value = std::atoi(line + starts[1]);
  struct KEY
  {
    const char* name;
    int CCIOPTIONS::*member;
  };
  static const KEY keys[] = {
    {"NVERSION", &CCIOPTIONS::nVersion},           {"NTOTALPAGES", &CCIOPTIONS::nTotalPages},
    {"NDPI", &CCIOPTIONS::nDpi},                   {"NBLOCKWIDTH", &CCIOPTIONS::nBlockWidth},
    {"NBLOCKHEIGHT", &CCIOPTIONS::nBlockHeight},   {"NGAPX", &CCIOPTIONS::nGapX},
    {"NGAPY", &CCIOPTIONS::nGapY},                 {"NGAPDEFAULT", &CCIOPTIONS::nGapDefault},
    {"NTITLEFONTHEIGHT", &CCIOPTIONS::nTitleFontHeight}, {"NBLOCKFONTHEIGHT", &CCIOPTIONS::nBlockFontHeight},
    {"BAUTONEWLINE", &CCIOPTIONS::bAutoNewLine},
  };
  if (std::strcmp(key, "NINKCOUNT") == 0)
  {
    // The first four channels are always cyan, magenta, yellow and black,
    // and a colour entry has room for 20 amounts.
    if (value < 4 || value > MAX_INKS)
      throw IDS_FILE_BAD_DATA;
    m_options.nInkCount = value;
    return;
  }
  if (std::strcmp(key, "NINKSORT") == 0)
  {
    // Uses the ink count and version known so far, so NINKCOUNT and NVERSION have to stand before
    // NINKSORT. Under version 1 the ids move up by one: "NINKSORT=0 1 2 3" stores 1, 2, 3, 4.
    const int n = std::min(m_options.nInkCount, count - 1);
    for (int i = 0; i < n; ++i)
      m_options.aInkIds[i] = std::atoi(line + starts[1 + i]) + (m_options.nVersion == 1 ? 1 : 0);
    return;
  }
  for (const KEY& k : keys)
    if (std::strcmp(key, k.name) == 0)
      m_options.*k.member = value;
}

void CColorBlockInfoFile::AllocateGrid()
{
  const int rows = m_page.nRows, cols = m_page.nCols;
  // Counts beyond what a page can show are refused before any arithmetic
  // (a row count near the int range would wrap below).
  if (cols > MAX_COLUMNS || rows > MAX_IMAGES_PER_PAGE * BLOCKS_PER_IMAGE)
    throw IDS_FILE_BAD_DATA;
  // A grid row is never split between images. With 20 columns an image takes 254 / 20 = 12 rows,
  // so 30 rows need (30 + 11) / 12 = 3 images. ReadPage calls this only with both counts above 0,
  // which keeps the division valid.
  const int perImage = std::min(rows, BLOCKS_PER_IMAGE / cols);
  if (perImage < 1 || (rows + perImage - 1) / perImage > MAX_IMAGES_PER_PAGE)
    throw IDS_FILE_BAD_DATA;
  // A later NROW or NCOL line changes nRows or nCols but not the blocks, so indexing goes by these
  // copies.
  m_page.nGridRows = rows;
  m_page.nGridCols = cols;
  m_page.blocks.assign(static_cast<std::size_t>(rows) * cols, CCIBLOCK());
}

// Lines may come in any order, except that VALUE lines are skipped until NROW and NCOL have both
// been read, as only then is there a grid. Unknown keys are ignored.
bool CColorBlockInfoFile::ReadPage(std::FILE* f, char* buf, int size, bool* atEnd)
{
  int len = 0;
  int starts[MAX_TOKENS + 1];
  while (true)
  {
    if (!NextLine(f, buf, size, &len))
    {
      *atEnd = true;
      return false; // cut off by the end of the file
    }
    if (std::strcmp(buf, "[/PAGE]") == 0)
      return m_page.bStarted;
    // The title keeps the line's text between its first and last words.
    const std::string whole(buf, static_cast<std::size_t>(len));
    const int count = Split(buf, len, starts);
    // This also passes over a "[PAGE]" without a number, which leaves the page unstarted.
    if (count < 2)
      continue;
    const char* key = buf + starts[0];
    if (std::strcmp(key, "[PAGE]") == 0)
    {
      m_page.bStarted = true;
      m_page.nNumber = std::atoi(buf + starts[1]);
    }
    else if (std::strcmp(key, "STRPAGETITLE") == 0)
    {
      // The offsets found in the cut-up line hold for the copy too. In "STRPAGETITLE=CYAN_AND
      // MAGENTA" the title runs from 13 to 22 + 7 = 29, and its "_" becomes a blank below.
      const int end = starts[count - 1] + static_cast<int>(std::strlen(buf + starts[count - 1]));
      std::string title = whole.substr(static_cast<std::size_t>(starts[1]), static_cast<std::size_t>(end - starts[1]));
      for (char& c : title)
        if (m_reader.IsSeparator(c))
          c = ' ';
      m_page.strTitle = title;
    }
    else if (std::strcmp(key, "NROW") == 0 || std::strcmp(key, "NCOL") == 0)
    {
      (key[1] == 'R' ? m_page.nRows : m_page.nCols) = std::atoi(buf + starts[1]);
      // Allocates once per page, when the second of the two counts arrives. With a count of 0 or
      // less there is no grid, and PlanPage returns false.
      if (m_page.blocks.empty() && m_page.nRows > 0 && m_page.nCols > 0)
        AllocateGrid();
    }
    else if (std::strcmp(key, "VALUE") == 0)
    {
      const int n = m_page.nInkCount;
      // Key, row, column, n amounts and label: "VALUE 1 1 40 0 0 0 C40" has 4 + 4 tokens, the
      // amounts at 3 to 6 and the label at 7. Tokens after the label are ignored.
      if (count < n + 4 || m_page.blocks.empty())
        continue;
      const int row = std::atoi(buf + starts[1]), col = std::atoi(buf + starts[2]);
      if (row < 1 || row > m_page.nGridRows || col < 1 || col > m_page.nGridCols)
        continue;
      // Rows and columns count from 1 in the file: row 2, column 3 of a grid with 5 columns is
      // block 1 x 5 + 2 = 7. A repeated VALUE line overwrites the block.
      CCIBLOCK& block = m_page.blocks[static_cast<std::size_t>(row - 1) * m_page.nGridCols + (col - 1)];
      block.bFilled = true;
      block.values.resize(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i)
        block.values[i] = static_cast<short>(std::clamp(std::atoi(buf + starts[3 + i]), 0, 100));
      block.strLabel = buf + starts[3 + n];
    }
  }
}

std::string CColorBlockInfoFile::TitleToFileName(const std::string& title, int pageNumber)
{
  std::string name = title;
  for (char& c : name)
    if (c == '/' || c == '\\')
      c = '_';
  // Each turn breaks one pair by changing its second dot, so the loop ends: "A...B" becomes
  // "A._.B".
  for (std::size_t at; (at = name.find("..")) != std::string::npos;)
    name[at + 1] = '_';
  if (name.empty())
    name = "PAGE " + std::to_string(pageNumber);
  return name;
}

// Works from m_page and m_options alone and draws nothing. It appends to plan.charts, so each call
// needs a fresh plan.
bool CColorBlockInfoFile::PlanPage(CCIPAGEPLAN& plan)
{
  const CCIPAGE& page = m_page;
  if (page.blocks.empty())
    return false; // no grid: nothing to show
  const CCIOPTIONS& o = m_options;
  // Pixels per millimetre: at 300 dpi 11.81, so px turns 25 mm into 295 pixels, 5 mm into 59 and 2
  // mm into 24.
  const double p = o.nDpi / 25.4;
  auto px = [p](int mm) { return static_cast<int>(mm * p + 0.5); };
  const int rows = page.nGridRows, cols = page.nGridCols;
  // The same formula as in AllocateGrid, so its limit on images per page holds here.
  plan.perImage = std::min(rows, BLOCKS_PER_IMAGE / cols);
  plan.images = (rows + plan.perImage - 1) / plan.perImage;
  plan.gapX = px(o.nGapX), plan.gapY = px(o.nGapY), plan.labelGap = px(o.nGapDefault);
  plan.blockW = px(o.nBlockWidth), plan.blockH = px(o.nBlockHeight);
  plan.m2 = px(2), plan.m5 = px(5);
  if (o.nDpi <= 0 || plan.blockW < 1 || plan.blockH < 1)
    throw IDS_FILE_BAD_DATA;

  // The fonts take their pixel height at the chart's resolution.
  const int titlePixels = px(o.nTitleFontHeight), blockPixels = px(o.nBlockFontHeight);
  if (titlePixels < 1 || blockPixels < 1 || titlePixels > kMaxFontPixels || blockPixels > kMaxFontPixels)
    throw IDS_FILE_BAD_DATA;
  if (!plan.titleFont.Open(kFontFamily, titlePixels) || !plan.blockFont.Open(kFontFamily, blockPixels))
    throw IDS_FILE_BAD_DATA;
  CWrapTextRasterizer& text = plan.text;
  plan.title = text.MeasureText(page.strTitle, &plan.titleFont, 0);

  for (int image = 0; image < plan.images; ++image)
  {
    CCICHARTPLAN chart;
    chart.firstRow = image * plan.perImage;
    // The last image takes what is left: 30 rows at 12 per image give 12, 12 and 6.
    chart.nRows = std::min(plan.perImage, rows - chart.firstRow);
    // The label box.
    SIZE& label = chart.label;
    // With wrapping, the label box is as wide as a block and as high as the tallest label of this
    // image, so cell heights may differ between images. Without it, each label gets the box of one
    // sample text, whatever its own length.
    if (o.bAutoNewLine)
    {
      // The break characters are the first letters of the inks' names. Without a mix table the
      // rasterizer keeps those it has.
      if (const CInkDefineTable* inks = GetInkMixTable())
      {
        std::string letters;
        for (int i = 0; i < inks->GetKind1Count(); ++i)
          if (inks->GetKind1Inks()[i].szName[0])
            letters += inks->GetKind1Inks()[i].szName[0];
        text.SetBreakChars(letters.data(), static_cast<int>(letters.size()));
      }
      label = {plan.blockW, 0};
      for (int r = chart.firstRow; r < chart.firstRow + chart.nRows; ++r)
        for (int c = 0; c < cols; ++c)
          label.cy = std::max(label.cy, text.MeasureText(page.blocks[static_cast<std::size_t>(r) * cols + c].strLabel,
                                                         &plan.blockFont, plan.blockW).cy);
    }
    else
      label = text.MeasureText("CMYKBR", &plan.blockFont, 0);

    chart.cellW = plan.blockW + plan.gapX;
    chart.cellH = static_cast<std::int64_t>(plan.blockH) + plan.labelGap + label.cy + plan.gapY;
    // A left margin of 5 mm, the cells without the gap after the last one, and a right margin of 2
    // mm. With the default measures and 2 columns: 59 + 2 x 319 - 24 + 24 = 697 pixels.
    chart.width = plan.m5 + cols * chart.cellW - plan.gapX + plan.m2;
    chart.height = chart.nRows * chart.cellH;
    // The first image adds room for the title above its cells. The last of several swaps the gap
    // below its bottom row for a 2 mm margin; a page with a single image takes only the first
    // branch.
    if (image == 0)
    {
      chart.y0 = plan.m2 + plan.title.cy + plan.labelGap;
      chart.height += chart.y0;
    }
    else if (image == plan.images - 1)
      chart.height += plan.m2 - plan.gapY;
    // The sides are tested before the area: at 2^24 at most, their product fits 64 bits, and
    // GeneratePage can cast them to int.
    if (chart.width < 1 || chart.height < 1 || chart.width > (1 << 24) || chart.height > (1 << 24) ||
        chart.width * chart.height > m_nMaxImagePixels)
      throw IDS_FILE_BAD_DATA;
    plan.charts.push_back(chart);
  }
  return true;
}

// When the query fails the result is the largest value there is, which no plan exceeds, so Load
// goes on.
std::uintmax_t CColorBlockInfoFile::FreeDiscBytes(const std::string& folder) const
{
  std::error_code ec;
  const std::filesystem::space_info space = std::filesystem::space(folder, ec);
  // Where the free room cannot be told, the saves tell when it runs out.
  return ec ? static_cast<std::uintmax_t>(-1) : space.available;
}

std::int64_t CColorBlockInfoFile::PlanBytes(std::FILE* f)
{
  // Every page is laid out as generating would lay it out, and nothing is
  // drawn: the charts' pixels, one byte each, are what the files take. A
  // page that fails ends the count; generating stops at it as well.
  std::int64_t bytes = 0;
  char buf[kLineSize];
  // An id thrown by a bad page is dropped here, because the second pass meets the same page and
  // throws it again, after the pages before it have been saved.
  try
  {
    bool atEnd = false;
    while (!atEnd)
    {
      m_page = CCIPAGE();
      m_page.nInkCount = m_options.nInkCount;
      CCIPAGEPLAN plan;
      if (ReadPage(f, buf, kLineSize, &atEnd) && PlanPage(plan))
        for (const CCICHARTPLAN& chart : plan.charts)
          bytes += chart.width * chart.height;
    }
  }
  catch (int)
  {
  }
  m_page = CCIPAGE();
  return bytes;
}

// Lays the page out anew, then draws, saves and frees one image at a time, so only one chart is
// held in memory.
void CColorBlockInfoFile::GeneratePage(const std::string& folder)
{
  CCIPAGEPLAN plan;
  if (!PlanPage(plan))
    return;
  const CCIPAGE& page = m_page;
  const CCIOPTIONS& o = m_options;
  const int cols = page.nGridCols, n = page.nInkCount;
  const int blockW = plan.blockW, blockH = plan.blockH, labelGap = plan.labelGap, m2 = plan.m2, m5 = plan.m5;
  CWrapTextRasterizer& text = plan.text;
  const SIZE title = plan.title;

  std::vector<short> ids(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    ids[i] = static_cast<short>(o.aInkIds[i]);
  // SetInkCombinationEntry stores amounts by ascending ink id, so the table's channel list has to
  // be in that order too, not in that of the VALUE columns.
  std::vector<short> sortedIds = ids;
  std::sort(sortedIds.begin(), sortedIds.end());
  const std::string name = TitleToFileName(page.strTitle, page.nNumber);
  const int images = plan.images;

  for (int image = 0; image < images; ++image)
  {
    const CCICHARTPLAN& at = plan.charts[image];
    const int firstRow = at.firstRow, nRows = at.nRows;
    const SIZE label = at.label;
    const std::int64_t cellW = at.cellW, cellH = at.cellH, y0 = at.y0;

    std::string file = folder + name;
    // The second of three images ends in "_2_3.zus".
    if (images > 1)
      file += "_" + std::to_string(image + 1) + "_" + std::to_string(images);
    file += ".zus";
    const std::string caption = "Generating " + file;
    CTimedProgressCtrl progress(cols * nRows, caption.c_str());

    auto chart = std::make_unique<CColorChartImage>();
    chart->Create(static_cast<int>(at.width), static_cast<int>(at.height), 8, 255);
    chart->m_nDpi = o.nDpi;
    for (int i = 0; i < 256; ++i)
      chart->m_pPalette[i] = {0, 0, 0, 0};
    BYTE* textEntry = chart->m_ColorEntries[CHART_TEXT_INDEX];
    std::memset(textEntry, 0, CHART_ENTRY_SIZE);
    textEntry[4] = static_cast<BYTE>(n);
    // Byte 4 holds the channel count and the amounts start at byte 5, so this sets the fourth
    // channel to 100 percent. The colour bytes stay 0, which is black.
    textEntry[5 + 3] = 100;
    BYTE* paperEntry = chart->m_ColorEntries[CHART_PAPER_INDEX];
    std::memset(paperEntry, 0, CHART_ENTRY_SIZE);
    paperEntry[0] = paperEntry[1] = paperEntry[2] = 255;
    paperEntry[4] = static_cast<BYTE>(n);
    chart->m_pPalette[CHART_PAPER_INDEX] = {255, 255, 255, 0};

    if (image == 0)
    {
      text.SelectFont(&plan.titleFont);
      RECT r = {m5, m2, m5 + title.cx, m2 + title.cy};
      text.DrawWrappedText(chart.get(), page.strTitle, CHART_TEXT_INDEX, &r, 0, 0);
    }
    std::vector<BYTE> fill(static_cast<std::size_t>(blockW) * blockH);
    // The colour index of the next filled block, starting again with each image. An image has at
    // most 254 blocks, so it stays at 253 or below and fits a pixel's byte.
    int k = 0;
    for (int r = 0; r < nRows; ++r)
      for (int c = 0; c < cols; ++c)
      {
        const CCIBLOCK& block = page.blocks[static_cast<std::size_t>(firstRow + r) * cols + c];
        const int x = static_cast<int>(m5 + c * cellW), y = static_cast<int>(y0 + r * cellH);
        if (block.bFilled)
        {
          // A block no VALUE line filled stays paper.
          SetInkCombinationEntry(block.values.data(), ids.data(), n, chart.get(), k);
          std::fill(fill.begin(), fill.end(), static_cast<BYTE>(k));
          chart->PutRect(x, y, blockW, blockH, fill.data());
          text.SelectFont(&plan.blockFont);
          // The label stands under its block, labelGap pixels lower.
          RECT box = {x, y + blockH + labelGap, x + label.cx, y + blockH + labelGap + label.cy};
          if (label.cx > 0 && label.cy > 0)
            text.DrawWrappedText(chart.get(), block.strLabel, CHART_TEXT_INDEX, &box, 0, o.bAutoNewLine ? blockW : 0);
          ++k;
        }
        // Counts unfilled blocks too, to match the total given to progress. A break here comes
        // before the save, so the image in work leaves no file.
        StepOrBreak(progress, r * cols + c + 1);
      }

    auto table = std::make_unique<CHARTINKTABLE>();
    table->bPresent = TRUE;
    // Copied only now, since the loop above fills the entries.
    std::memcpy(table->aEntries, chart->m_ColorEntries, sizeof table->aEntries);
    table->aChannels[0] = static_cast<BYTE>(n);
    for (int i = 0; i < n; ++i)
      table->aChannels[1 + i] = static_cast<BYTE>(sortedIds[i]);
    table->nKind = 2;
    table->nMode = 0;
    // Sets aChannels[0] again, to the largest channel count in the entries; the text and paper
    // entries carry n, so it remains n.
    ComputeColorTableMaxLevel(table.get());
    SaveColorChart(file.c_str(), chart.get(), *table);
    // Listed only once the save has returned without throwing.
    m_generated.push_back(file);
  }
}
