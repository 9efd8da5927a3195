#pragma once
// The colour-block information file (.CCI): a text file describing the pages
// of a printed colour chart, each a title and a grid of blocks, each block an
// ink combination (one percentage per ink) with a short label. Load reads
// the file and turns every page into one or more ink-indexed chart images
// (CColorChartImage, at most 254 blocks each), saved as .zus in a folder
// named after the file.
//
//   DUVODERE COLOR BLOCK INFOMATION FILE
//   [OPTION]
//   NINKCOUNT=4          ; NVERSION, NINKSORT, NDPI, NBLOCKWIDTH, ... (mm)
//   [/OPTION]
//   [PAGE] 1
//   STRPAGETITLE=CYAN AND MAGENTA
//   NROW=1
//   NCOL=2
//   VALUE 1 1 40 0 0 0 C40
//   [/PAGE]
//
// Lines are upper-cased before they are read, so keys are case-blind and
// titles and labels come out in capitals; tokens are separated by blanks,
// "_" and "="; ";" starts a comment. The option values persist from one Load
// to the next on the same object.
#include "color/TaggedTextReader.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class CColorChartImage;
struct CCIPAGEPLAN;

struct CCIOPTIONS
{
  int nVersion = -1; // unset: not 1
  int nInkCount = 4;
  int aInkIds[100];  // one per channel, in the order of the VALUE columns
  int nTotalPages = 0;
  int nDpi = 300;
  int nBlockWidth = 25; // millimetres from here on
  int nBlockHeight = 15;
  int nGapX = 2;
  int nGapY = 2;
  int nGapDefault = 2;
  int nTitleFontHeight = 24;
  int nBlockFontHeight = 7;
  int bAutoNewLine = 1;

  CCIOPTIONS();
};

struct CCIBLOCK
{
  bool bFilled = false; // a VALUE line set it; an unfilled block is paper
  std::string strLabel;
  std::vector<short> values; // percent per ink, in the order of the ink ids
};

struct CCIPAGE
{
  int nNumber = 0;
  bool bStarted = false; // a "[PAGE]" line was seen
  int nRows = -1;        // as the last NROW / NCOL lines said
  int nCols = -1;
  int nGridRows = 0;     // the grid as allocated: VALUE lines address only it
  int nGridCols = 0;
  std::string strTitle;
  std::vector<CCIBLOCK> blocks; // nGridRows x nGridCols, row-major
  int nInkCount = 4;
};

class CColorBlockInfoFile
{
public:
  static constexpr const char* MAGIC = "DUVODERE COLOR BLOCK INFOMATION FILE";
  static constexpr int MAX_TOKENS = 100;
  static constexpr int MAX_INKS = 20;
  static constexpr int MAX_COLUMNS = 254;
  static constexpr int MAX_IMAGES_PER_PAGE = 100;
  static constexpr int BLOCKS_PER_IMAGE = 254;

  CColorBlockInfoFile();
  virtual ~CColorBlockInfoFile();
  CColorBlockInfoFile(const CColorBlockInfoFile&) = delete;
  CColorBlockInfoFile& operator=(const CColorBlockInfoFile&) = delete;

  // Reads the file and generates and saves its pages, each as soon as it
  // has been read. A file that cannot be opened does nothing. A first line
  // other than the magic throws CMessageException("<path> : Invalidate
  // file!"); Esc in the progress ends the file quietly; any other failure
  // (more than 20 inks or 100 tokens on a line, a page too large, a save that
  // fails) ends the file and is thrown on. Pages saved before stay in the
  // list of generated files either way.
  //
  // Before the first page is written every page is laid out: charts that
  // take more than the free disc throw CFileException(diskFull) and write
  // nothing; more than m_nAskBytes are written only when confirmLarge(bytes)
  // says yes (without it, or with no, nothing is written and Load returns).
  void Load(const std::string& path, const std::function<bool(std::int64_t)>& confirmLarge = {});

  // The .zus files made by the last Load, in order of generation.
  const std::vector<std::string>& GetGeneratedFiles() const { return m_generated; }

  CCIOPTIONS m_options;
  // The largest chart image a page may make (pixels); larger pages are
  // refused as bad data.
  std::int64_t m_nMaxImagePixels = std::int64_t(1) << 28;
  // The size of a file's charts (bytes) above which Load asks first.
  std::int64_t m_nAskBytes = std::int64_t(1) << 30;

  // The file name a page title becomes: separators and ".." cannot leave
  // the output folder; an empty title names the page by its number.
  static std::string TitleToFileName(const std::string& title, int pageNumber);

protected:
  // Generates and saves the images of the page just read.
  virtual void GeneratePage(const std::string& folder);
  // The bytes free for new files in folder.
  virtual std::uintmax_t FreeDiscBytes(const std::string& folder) const;

  CCIPAGE m_page;

private:
  bool NextLine(std::FILE* f, char* buf, int size, int* len);
  int Split(char* line, int len, int* starts);
  void ReadOptions(std::FILE* f, char* buf, int size);
  void ApplyOption(char* line, int* starts, int count);
  // Reads one page; true when "[/PAGE]" closed a started page.
  bool ReadPage(std::FILE* f, char* buf, int size, bool* atEnd);
  void AllocateGrid();
  // Lays out the page just read; false when it has no grid. Throws
  // IDS_FILE_BAD_DATA for a page that cannot be drawn.
  bool PlanPage(CCIPAGEPLAN& plan);
  // The bytes the charts of the pages from the file's position on take; the
  // count ends at a page that fails.
  std::int64_t PlanBytes(std::FILE* f);

  CTaggedTextReader m_reader;
  std::vector<std::string> m_generated;
};
