#pragma once
// Scanner of the document structuring comments of a PostScript file, and the
// document record of the PostScript import.
//
// A file is read once from start to end. The result gives the import the byte
// ranges of the header sections and of every page (offsets in the scanned file,
// which is the expanded copy of a gzip or bzip2 file, ends exclusive, 0 when
// absent) and the geometry the pages are rendered with.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct DscBox
{
  int llx = 0, lly = 0, urx = 0, ury = 0;
  bool operator==(const DscBox&) const = default;
};

struct DscRealBox
{
  float llx = 0, lly = 0, urx = 0, ury = 0;
};

struct DscMedia
{
  std::string name;
  float width = 595; // points
  float height = 842;
  float weight = 80;
  std::string colour;
  std::string type;
  std::optional<DscBox> mediabox;
};

// The binary header of a DOS EPS file, little-endian, 30 bytes:
//   0 marker C5 D0 D3 C6   4 PostScript offset   8 PostScript length
//  12 metafile offset     16 metafile length     20 TIFF offset
//  24 TIFF length         28 checksum (16 bits)
struct DosEpsHeader
{
  std::uint32_t ps_begin = 0, ps_length = 0;
  std::uint32_t mf_begin = 0, mf_length = 0;
  std::uint32_t tiff_begin = 0, tiff_length = 0;
  std::uint16_t checksum = 0;
};

constexpr int DSC_ORIENT_NONE = 0;
constexpr int DSC_PORTRAIT = 1;
constexpr int DSC_LANDSCAPE = 2;

constexpr int DSC_ORDER_NONE = 0;
constexpr int DSC_ASCEND = 1;
constexpr int DSC_DESCEND = 2;
constexpr int DSC_SPECIAL = 3;

struct DscPage
{
  int ordinal = 0;
  std::string label;
  std::int64_t begin = 0, end = 0;
  int orientation = DSC_ORIENT_NONE;
  std::optional<DscMedia> media;
  std::optional<DscBox> bbox;
  std::optional<std::array<float, 4>> viewing_orientation;
  std::optional<DscRealBox> crop_box;
};

// The known-media table, searched without regard to case; nullptr when the
// name is not in it.
const DscMedia* FindKnownMedia(const std::string& name);

class DscInfo
{
public:
  explicit DscInfo(std::int64_t fileLength);

  // Hands the next piece of the file to the scanner; length 0 marks the end
  // of data. Returns 0 to go on, 1 when the data is no DSC document or the
  // scan stopped for good, -1 when a text was too long to store.
  int ScanData(const char* data, std::size_t length);
  // After the last piece: the end of data, then the sections made contiguous
  // and the EPS checks.
  void Finish();

  bool epsf = false;
  std::string version_line;
  std::int64_t begincomments = 0, endcomments = 0;
  std::int64_t beginpreview = 0, endpreview = 0;
  std::int64_t begindefaults = 0, enddefaults = 0;
  std::int64_t beginprolog = 0, endprolog = 0;
  std::int64_t beginsetup = 0, endsetup = 0;
  std::int64_t begintrailer = 0, endtrailer = 0;
  std::vector<DscPage> page;
  int page_pages = 0; // %%Pages as declared
  int page_order = DSC_ORDER_NONE;
  int page_orientation = DSC_ORIENT_NONE;
  std::optional<std::array<float, 4>> viewing_orientation;
  std::vector<DscMedia> media;
  std::optional<DscMedia> page_media;
  std::optional<DscBox> bbox;
  std::optional<DscBox> page_bbox;
  std::optional<DosEpsHeader> doseps;
  std::optional<DscRealBox> hires_bbox;
  std::optional<DscRealBox> crop_box;
  std::string dsc_title, dsc_creator, dsc_date, dsc_for;

  int page_count() const { return static_cast<int>(page.size()); }

private:
  enum ScanState
  {
    SCAN_INIT,
    SCAN_COMMENTS,
    SCAN_PRE_PREVIEW,
    SCAN_PREVIEW,
    SCAN_PRE_DEFAULTS,
    SCAN_DEFAULTS,
    SCAN_PRE_PROLOG,
    SCAN_PROLOG,
    SCAN_PRE_SETUP,
    SCAN_SETUP,
    SCAN_PRE_PAGES,
    SCAN_PAGES,
    SCAN_PRE_TRAILER,
    SCAN_TRAILER,
    SCAN_EOF
  };
  // What a section scanner asks of the line loop.
  enum Next
  {
    LINE_DONE,
    LINE_AGAIN, // scan the same line again in the new state
    LINE_STOP,  // no DSC document, or the scan stopped
    LINE_ERROR  // a text too long to store
  };

  bool NextLine();
  Next ScanLine();
  Next ScanType();
  Next ScanComments();
  Next ScanPreview();
  Next ScanDefaults();
  Next ScanProlog();
  Next ScanSetup();
  Next ScanPage();
  Next ScanTrailer();
  Next ReadHeaderComment(bool trailer);
  Next ReadContinuation(bool trailer);
  struct SectionWords
  {
    ScanState looking, inside, following;
    const char* beginWord;
    const char* endWord;
  };
  bool OptionalSection(const SectionWords& words, std::int64_t* begin, std::int64_t* end, Next* next);
  Next KeepText(std::string* field, std::size_t from);
  bool IsSectionStart() const;
  bool LineIs(const char* prefix) const;
  std::string LineText() const { return std::string(m_line, m_lineLength); }
  void CloseNesting();
  void NestingComment();
  std::int64_t LineBegin() const { return m_lineOffset; }
  std::int64_t LineEnd() const { return m_lineOffset + static_cast<std::int64_t>(m_lineLength); }
  DscMedia* FindMedia(const std::string& name);
  std::optional<DscMedia> MediaByName(const std::string& name, bool alsoKnown);
  void ApplyPaperSizes(const std::string& values);

  ScanState m_state = SCAN_INIT;
  std::int64_t m_fileLength;
  std::int64_t m_dosPsEnd = 0;     // end of the DOS EPS PostScript section; 0 none
  std::string m_data;              // bytes not yet taken as lines
  std::int64_t m_dataOffset = 0;   // file offset of m_data[0]
  std::size_t m_readPos = 0;       // next unread byte of m_data
  const char* m_line = nullptr;    // points into m_data while a line is scanned
  std::size_t m_lineLength = 0;
  std::int64_t m_lineOffset = 0;
  bool m_eof = false;
  bool m_typeDone = false;
  bool m_pjl = false; // inside a PJL job header
  std::int64_t m_skipBytes = 0;
  int m_skipLines = 0;
  int m_embedded = 0;
  int m_beginFont = 0, m_beginFeature = 0, m_beginResource = 0, m_beginProcset = 0;
  std::string m_lastComment; // previous comment line, for %%+ continuations
  bool m_pagesSeen = false, m_bboxSeen = false, m_hiresSeen = false, m_cropSeen = false;
  bool m_orientSeen = false, m_orderSeen = false;
  bool m_pagesAtend = false, m_bboxAtend = false, m_hiresAtend = false, m_cropAtend = false;
  bool m_orientAtend = false, m_orderAtend = false;
};

// One file being imported: the path, the expanded copy and the scan.
struct PostScriptDocument
{
  PostScriptDocument() = default;
  PostScriptDocument(const PostScriptDocument&) = delete;
  PostScriptDocument& operator=(const PostScriptDocument&) = delete;
  // Deletes the expanded copy.
  ~PostScriptDocument();

  std::string path;
  std::string temporary_path; // empty when the file was not expanded
  std::int64_t modification_time = 0;
  std::int64_t length = 0;
  std::unique_ptr<DscInfo> dsc; // none for PDF and files without comments
  int current_page = 1;
  bool gzip = false, bzip2 = false, pdf = false;

  // The file the interpreter is given: the expanded copy when there is one.
  const std::string& SentPath() const { return temporary_path.empty() ? path : temporary_path; }
};

// How the scanner talks to its user: messages (OK box) and the PCL question
// (true means the user answered Yes). The defaults print the message to
// stderr and answer No.
struct DscUserInterface
{
  std::function<void(const std::string&)> message;
  std::function<bool(const std::string&)> ask;
};
void SetDscUserInterface(DscUserInterface ui);
void DscMessage(const std::string& text);

// While it lives, the messages and questions of the thread that made it go
// to ui instead of the program-wide interface (a question without an answer
// is No): work off the user-interface thread, where no box may open, keeps
// them for its own report. One lives on the thread it was made on.
class CDscThreadUserInterface
{
public:
  explicit CDscThreadUserInterface(DscUserInterface ui);
  ~CDscThreadUserInterface();
  CDscThreadUserInterface(const CDscThreadUserInterface&) = delete;
  CDscThreadUserInterface& operator=(const CDscThreadUserInterface&) = delete;

private:
  DscUserInterface m_ui;
  const DscUserInterface* m_pPrevious;
};

// The folder expanded copies go to: $TMPDIR, else /tmp. A test may replace it
// (empty restores the default).
void SetDscTemporaryFolder(const std::string& folder);
std::string GetDscTemporaryFolder();
// Caps what one expansion may write (bytes; negative: only the free space
// of the folder less a reserve bounds it).
void SetDscExpansionLimit(std::int64_t bytes);

// Scans path. Returns the document, or nullptr after showing the reason (file
// missing, expansion failed, PCL refused, bad DOS EPS header).
std::unique_ptr<PostScriptDocument> DscOpenDocument(const std::string& path);

// Copies the document's file into a new temporary file that becomes its
// temporary path (deleted with it); false when that failed.
bool DscCopyToTempFile(PostScriptDocument* doc);

// Scans a whole buffer as a file of that length: the result, or nullptr for a
// file without usable comments. Used for data that is already in memory.
std::unique_ptr<DscInfo> DscScanBuffer(const char* data, std::size_t length);
