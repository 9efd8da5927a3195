// Document structuring comments: the line scanner, the section scanners and
// the opening of a document (expansion of gzip and bzip2 files included).
#include "fileio/DscScanner.h"

#include "platform/core/CLocaleText.h"

#include <bzlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

constexpr std::size_t DSC_PIECE = 4096;      // bytes handed to the scanner at a time
constexpr std::size_t DSC_LINE_MAX = 4096;   // a line with no end is cut here
constexpr std::size_t DSC_TEXT_MAX = 4095;   // longest text kept
constexpr std::size_t DSC_STRING_MAX = 255;  // longest PostScript string read
constexpr std::int64_t DSC_EOF_TAIL = 100;   // bytes after %%EOF that end the document there

// Name, width and height in points, then weight. Ledger is the 11x17 sheet turned on its side. The
// weight of 80 is also what a medium gets from a paper weight list before its own value is read.
const DscMedia g_knownMedia[] = {
  {"11x17", 792, 1224, 80, {}, {}, {}}, {"A3", 842, 1190, 80, {}, {}, {}},   {"A4", 595, 842, 80, {}, {}, {}},
  {"A5", 421, 595, 80, {}, {}, {}},     {"B4", 709, 1002, 80, {}, {}, {}},  {"B5", 501, 709, 80, {}, {}, {}},
  {"Ledger", 1224, 792, 80, {}, {}, {}}, {"Legal", 612, 1008, 80, {}, {}, {}}, {"Letter", 612, 792, 80, {}, {}, {}},
  {"Note", 612, 792, 80, {}, {}, {}},
};

// Guards g_ui, g_tempFolder and g_expansionLimit. t_pThreadUi needs no lock, since each thread has
// its own copy.
std::mutex g_uiMutex;
DscUserInterface g_ui;
// The interface of this thread, when one was given (CDscThreadUserInterface).
thread_local const DscUserInterface* t_pThreadUi = nullptr;
std::string g_tempFolder;
// A negative value sets no limit of its own; ExpansionBudget then goes by the free disc space
// alone.
std::int64_t g_expansionLimit = -1;

// The length is tested first because the text is a slice of the data window with no terminating
// zero.
bool StartsWith(const char* p, std::size_t n, const char* prefix)
{
  std::size_t k = std::strlen(prefix);
  return n >= k && std::memcmp(p, prefix, k) == 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// A cursor over the value part of a comment line.
struct Cursor
{
  // The half-open range p to end borrows the bytes of the line and copies nothing, so a cursor
  // must not outlive that line. There is no terminating zero: p is compared with end before it is
  // read.
  const char* p;
  const char* end;

  void SkipBlanks()
  {
    while (p < end && IsBlank(*p))
      ++p;
  }
  // Moves p past the blanks as a side effect. Reaching end counts as well as a line end, because a
  // cut line or the last line of the data may have no CR or LF.
  bool AtEnd()
  {
    SkipBlanks();
    return p >= end || IsLineEnd(*p);
  }
  // The C library's atoi: blanks, sign, digits; no number gives 0.
  int Int(bool* any = nullptr)
  {
    SkipBlanks();
    bool neg = false;
    if (p < end && (*p == '+' || *p == '-'))
      neg = *p++ == '-';
    long long v = 0;
    bool digits = false;
    while (p < end && *p >= '0' && *p <= '9')
    {
      // Once v has ten digits the rest are consumed but not added, which keeps the sum far from
      // overflowing a long long: 12345678901 gives 1234567890, and p still ends up behind the
      // whole number.
      if (v < 1000000000LL)
        v = v * 10 + (*p - '0');
      ++p;
      digits = true;
    }
    if (any)
      *any = digits;
    return static_cast<int>(neg ? -v : v);
  }
  // A token that must be a whole integer: sign and digits, then a blank or
  // the line end.
  bool StrictInt(int* out)
  {
    // With "12.5" Int stops at the point, which is neither a blank nor a line end, so the result
    // is false and *out keeps its value. p has moved by then, so a caller gives up on the line.
    bool digits = false;
    int v = Int(&digits);
    if (!digits || (p < end && !IsBlank(*p) && !IsLineEnd(*p)))
      return false;
    *out = v;
    return true;
  }
  bool Real(float* out)
  {
    // First collects the run of characters a number can consist of, then converts it. On failure p
    // stays at the start of the token; "612pt" yields 612 and leaves p at the "p".
    SkipBlanks();
    const char* q = p;
    while (q < end && (std::strchr("+-.eE", *q) || (*q >= '0' && *q <= '9')))
      ++q;
    if (q == p)
      return false;
    // The conversion needs a terminating zero, which the line does not have, hence the copy.
    std::string token(p, q);
    char* stop = nullptr;
    // PostScript's numbers: a decimal point, whatever the desktop's locale.
    double v = CLocaleStrtod(token.c_str(), &stop);
    if (stop == token.c_str())
      return false;
    p = q;
    *out = static_cast<float>(v);
    return true;
  }
  // A PostScript string: a word up to a blank or the line end, or text in
  // parentheses with nesting and backslash escapes; at most 255 characters.
  bool String(std::string* out)
  {
    // False means that nothing was left on the line. An empty pair of parentheses is a value too:
    // it returns true with an empty text.
    SkipBlanks();
    out->clear();
    if (p >= end || IsLineEnd(*p))
      return false;
    if (*p != '(')
    {
      while (p < end && !IsBlank(*p) && !IsLineEnd(*p))
      {
        // Characters past the limit are dropped but still consumed, so the next field is read from
        // the right place.
        if (out->size() < DSC_STRING_MAX)
          out->push_back(*p);
        ++p;
      }
      return true;
    }
    ++p;
    int depth = 1;
    // An unclosed parenthesis ends at the line end and still counts as a string. With "(a(b)c) x"
    // the inner pair takes depth to 2 and back to 1 and is kept, the last one takes it to 0, and
    // the result is "a(b)c".
    while (p < end && !IsLineEnd(*p))
    {
      char c = *p++;
      // An escaped character skips the tests for parentheses below, so "\(" and "\)" are kept as
      // text and leave depth alone.
      if (c == '\\' && p < end)
      {
        char e = *p++;
        switch (e)
        {
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        default:
          if (e >= '0' && e <= '7')
          {
            // Up to three octal digits: "\101" runs through 1, 8 and 65 and gives "A".
            int v = e - '0';
            for (int k = 0; k < 2 && p < end && *p >= '0' && *p <= '7'; ++k)
              v = v * 8 + (*p++ - '0');
            c = static_cast<char>(v);
          }
          else
            c = e;
        }
      }
      else if (c == '(')
        ++depth;
      else if (c == ')' && --depth == 0)
        break;
      if (out->size() < DSC_STRING_MAX)
        out->push_back(c);
    }
    return true;
  }
  bool IsAtend()
  {
    // Both spellings are taken, with or without parentheses. The cursor is not moved past the
    // word.
    SkipBlanks();
    return StartsWith(p, static_cast<std::size_t>(end - p), "(atend)") ||
           StartsWith(p, static_cast<std::size_t>(end - p), "atend");
  }
  bool Box(DscBox* box)
  {
    // Filled on the side and copied only when all four numbers were read, so a bad line leaves the
    // caller's box as it was. Numbers with a decimal point are refused here; RealBox takes them.
    DscBox b;
    if (!StrictInt(&b.llx) || !StrictInt(&b.lly) || !StrictInt(&b.urx) || !StrictInt(&b.ury))
      return false;
    *box = b;
    return true;
  }
  bool RealBox(DscRealBox* box)
  {
    DscRealBox b;
    if (!Real(&b.llx) || !Real(&b.lly) || !Real(&b.urx) || !Real(&b.ury))
      return false;
    *box = b;
    return true;
  }
  bool Four(std::array<float, 4>* v)
  {
    std::array<float, 4> r{};
    for (float& f : r)
      if (!Real(&f))
        return false;
    *v = r;
    return true;
  }
};

// The caller must have matched the keyword with LineIs before: the length of the line is not
// checked again, and a shorter line would put p behind end.
Cursor ValueOf(const char* line, std::size_t length, const char* keyword)
{
  std::size_t k = std::strlen(keyword);
  return Cursor{line + k, line + length};
}

// The comparison is exact, case included; any other word, or none, gives DSC_ORIENT_NONE.
int OrientationWord(Cursor c)
{
  std::string w;
  c.String(&w);
  if (w == "Portrait")
    return DSC_PORTRAIT;
  if (w == "Landscape")
    return DSC_LANDSCAPE;
  return DSC_ORIENT_NONE;
}

void DefaultMessage(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// The thread's own interface goes before the shown global one. Without an ask function the answer
// is no.
bool Ask(const std::string& text)
{
  if (t_pThreadUi)
    return t_pThreadUi->ask ? t_pThreadUi->ask(text) : false;
  std::lock_guard lock(g_uiMutex);
  return g_ui.ask ? g_ui.ask(text) : false;
}

std::string Format200(const char* format, const std::string& path)
{
  // The formats passed in cut the path at 200 bytes with "%.200s", so the message fits; snprintf
  // would cut it in any case.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, path.c_str());
  return buffer;
}

} // namespace

// Ignores case, unlike DscInfo::FindMedia. The pointer leads into the static table, so it stays
// valid and must not be freed.
const DscMedia* FindKnownMedia(const std::string& name)
{
  for (const DscMedia& m : g_knownMedia)
    if (strcasecmp(m.name.c_str(), name.c_str()) == 0)
      return &m;
  return nullptr;
}

void SetDscUserInterface(DscUserInterface ui)
{
  std::lock_guard lock(g_uiMutex);
  g_ui = std::move(ui);
}

// From here on t_pThreadUi points into this object. Objects of this type may nest, but each has to
// end on the thread that made it and in reverse order, since the destructor puts back the pointer
// saved here.
CDscThreadUserInterface::CDscThreadUserInterface(DscUserInterface ui)
    : m_ui(std::move(ui)), m_pPrevious(t_pThreadUi)
{
  t_pThreadUi = &m_ui;
}

CDscThreadUserInterface::~CDscThreadUserInterface() { t_pThreadUi = m_pPrevious; }

void DscMessage(const std::string& text)
{
  // A thread interface without a message function swallows the text; it does not fall back to the
  // global one or to stderr.
  if (t_pThreadUi)
  {
    if (t_pThreadUi->message)
      t_pThreadUi->message(text);
    return;
  }
  // The function is copied under the lock and called after it is released, so a sink may itself
  // call functions here that take g_uiMutex.
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard lock(g_uiMutex);
    sink = g_ui.message;
  }
  (sink ? sink : DefaultMessage)(text);
}

void SetDscTemporaryFolder(const std::string& folder)
{
  std::lock_guard lock(g_uiMutex);
  g_tempFolder = folder;
}

// The folder that was set wins, then a non-empty TMPDIR, then /tmp.
std::string GetDscTemporaryFolder()
{
  std::lock_guard lock(g_uiMutex);
  if (!g_tempFolder.empty())
    return g_tempFolder;
  const char* env = std::getenv("TMPDIR");
  return env && *env ? env : "/tmp";
}

void SetDscExpansionLimit(std::int64_t bytes)
{
  std::lock_guard lock(g_uiMutex);
  g_expansionLimit = bytes;
}

// --- DscInfo: lines ----------------------------------------------------------------

DscInfo::DscInfo(std::int64_t fileLength) : m_fileLength(fileLength) {}

bool DscInfo::LineIs(const char* prefix) const { return StartsWith(m_line, m_lineLength, prefix); }

// Takes the next line of the data into m_line. A line ends with CR, LF or
// CR LF; a CR at the end of the data waits for the next part, which may
// start with its LF. Without an end the line waits too, unless 4096 bytes
// are already waiting or the data has ended.
bool DscInfo::NextLine()
{
  for (;;)
  {
    const std::size_t available = m_data.size() - m_readPos;
    // Skipped bytes may span several pieces: with 10000 to skip and 4096 available, all 4096 are
    // taken, 5904 remain and the caller has to bring more data. When the count reaches 0 the loop
    // goes round again to look for a line in what is left.
    if (m_skipBytes > 0)
    {
      std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(m_skipBytes, static_cast<std::int64_t>(available)));
      m_readPos += n;
      m_skipBytes -= static_cast<std::int64_t>(n);
      if (m_skipBytes > 0)
        return false;
      continue;
    }
    if (available == 0)
      return false;
    const char* start = m_data.data() + m_readPos;
    std::size_t len = 0;
    bool found = false;
    for (std::size_t i = 0; i < available; ++i)
    {
      if (start[i] == '\n')
      {
        len = i + 1;
        found = true;
        break;
      }
      if (start[i] == '\r')
      {
        // The byte after a CR decides whether the line ends with CR or CR LF. When that byte is
        // not here yet, found stays false and the line is looked at again with the next piece;
        // taking it now would turn the LF into an empty line of its own.
        if (i + 1 < available)
        {
          len = start[i + 1] == '\n' ? i + 2 : i + 1;
          found = true;
        }
        else if (m_eof)
        {
          len = i + 1;
          found = true;
        }
        break;
      }
    }
    if (!found)
    {
      // At the end of the data the rest is a line even without an end. The cut at 4096 applies
      // only when the window holds no line end at all, so a line whose end is present can be
      // longer than that.
      if (m_eof)
        len = available;
      else if (available >= DSC_LINE_MAX)
        len = DSC_LINE_MAX;
      else
        return false;
    }
    // m_line points into m_data and is valid only until the next ScanData call, which erases from
    // and appends to that string.
    m_line = start;
    m_lineLength = len;
    // Positions are kept relative to the start of the file, not of the window, so section and page
    // bounds stay right as the window moves.
    m_lineOffset = m_dataOffset + static_cast<std::int64_t>(m_readPos);
    m_readPos += len;
    return true;
  }
}

// Takes the next piece of the file; a length of 0 marks the end of the data. Returns 0 to go on, 1
// when the file is not a DSC document and -1 on a comment that cannot be kept. After either of the
// last two the caller stops feeding. Once SCAN_EOF is reached further pieces are ignored and give
// 0.
int DscInfo::ScanData(const char* data, std::size_t length)
{
  if (m_state == SCAN_EOF)
    return 0;
  // Drop what was read, so the window holds only the unread part.
  if (m_readPos > 0)
  {
    // Erasing and moving m_dataOffset by the same amount belong together: their sum is what
    // LineBegin and LineEnd style positions are built on.
    m_data.erase(0, m_readPos);
    m_dataOffset += static_cast<std::int64_t>(m_readPos);
    m_readPos = 0;
  }
  if (length == 0)
    m_eof = true;
  else
  {
    // Nothing after a DOS EPS PostScript section is PostScript.
    std::int64_t end = m_dataOffset + static_cast<std::int64_t>(m_data.size() + length);
    // Only the part up to the end of the section is appended. With 8192 bytes received, a section
    // end at 10000 and a piece of 4096, keep is 1808; later pieces find keep at 0 and add nothing.
    if (m_dosPsEnd > 0 && end >= m_dosPsEnd)
    {
      std::int64_t keep = m_dosPsEnd - (m_dataOffset + static_cast<std::int64_t>(m_data.size()));
      length = keep > 0 ? static_cast<std::size_t>(keep) : 0;
      m_eof = true;
    }
    m_data.append(data, length);
  }

  if (!m_typeDone)
  {
    // Wait for the start of the file before deciding on its type.
    if (m_data.size() < 30 && !m_eof)
      return 0;
    // Decided once, while the window still starts at byte 0 of the file, so the indexes into u
    // below are file offsets.
    m_typeDone = true;
    const auto* u = reinterpret_cast<const unsigned char*>(m_data.data());
    if (m_data.size() >= 30 && u[0] == 0xC5 && u[1] == 0xD0 && u[2] == 0xD3 && u[3] == 0xC6)
    {
      // The top byte is shifted as an unsigned value, because a byte of 0x80 or more shifted by 24
      // does not fit a signed int.
      auto le32 = [&](int at) {
        return static_cast<std::uint32_t>(u[at] | (u[at + 1] << 8) | (u[at + 2] << 16)) |
               (static_cast<std::uint32_t>(u[at + 3]) << 24);
      };
      DosEpsHeader h;
      h.ps_begin = le32(4);
      h.ps_length = le32(8);
      h.mf_begin = le32(12);
      h.mf_length = le32(16);
      h.tiff_begin = le32(20);
      h.tiff_length = le32(24);
      h.checksum = static_cast<std::uint16_t>(u[28] | (u[29] << 8));
      doseps = h;
      // Added in 64 bits, as the sum of two 32-bit fields can exceed 32 bits.
      m_dosPsEnd = static_cast<std::int64_t>(h.ps_begin) + h.ps_length;
      // Nothing has been read yet, so skipping ps_begin bytes leads NextLine from the start of the
      // file to the first PostScript line.
      m_skipBytes = h.ps_begin;
      // m_dosPsEnd was still 0 when this piece was appended, so the clamp above did not act on it.
      // A section that ends inside the window is therefore cut here.
      if (m_dosPsEnd <= static_cast<std::int64_t>(m_data.size()))
      {
        m_data.resize(static_cast<std::size_t>(std::max<std::int64_t>(m_dosPsEnd, 0)));
        m_eof = true;
      }
    }
  }

  while (m_state != SCAN_EOF && NextLine())
  {
    // These lines are counted off before they are looked at, so data that happens to look like a
    // comment has no effect.
    if (m_skipLines > 0)
    {
      --m_skipLines;
      continue;
    }
    if (LineIs("%%"))
    {
      // The begin and end of embedded documents are handled before the m_embedded test below;
      // otherwise the depth could not fall again. Embedded documents may nest, and a surplus end
      // comment is ignored.
      if (LineIs("%%EndDocument"))
      {
        if (m_embedded > 0)
          --m_embedded;
        continue;
      }
      if (LineIs("%%BeginDocument:"))
      {
        ++m_embedded;
        continue;
      }
      if (LineIs("%%BeginData:"))
      {
        Cursor c = ValueOf(m_line, m_lineLength, "%%BeginData:");
        // "%%BeginData: 20 ASCII Lines" skips 20 lines; with another unit, or none, the number
        // counts bytes. The type is read only to get to the unit. Inside an embedded document the
        // counts are not used.
        int n = c.Int();
        std::string type, unit;
        c.String(&type);
        c.String(&unit);
        if (n > 0 && m_embedded == 0)
        {
          if (strcasecmp(unit.c_str(), "Lines") == 0)
            m_skipLines = n;
          else
            m_skipBytes = n;
        }
        continue;
      }
      if (LineIs("%%BeginBinary:"))
      {
        Cursor c = ValueOf(m_line, m_lineLength, "%%BeginBinary:");
        int n = c.Int();
        if (n > 0 && m_embedded == 0)
          m_skipBytes = n;
        continue;
      }
      if (LineIs("%%EndData") || LineIs("%%EndBinary"))
        continue;
    }
    // Comments of an embedded document must not change the sections, pages or boxes of the outer
    // one.
    if (m_embedded > 0)
      continue;
    Next next;
    // LINE_AGAIN means that the state moved on without using the line. A "%%Page:" right after the
    // header comments passes comments, preview, defaults, prolog, setup and the search for pages
    // before the page itself is opened: seven calls, well within the bound, which keeps a circle
    // of states from looping without end.
    int rounds = 0;
    do
      next = ScanLine();
    while (next == LINE_AGAIN && ++rounds < 32);
    if (next == LINE_STOP)
      return 1;
    if (next == LINE_ERROR)
      return -1;
  }
  return 0;
}

// The colon in "%%Page:" matters: it keeps "%%Pages:" and "%%PageMedia:" from counting as the
// start of a page.
bool DscInfo::IsSectionStart() const
{
  return LineIs("%%BeginPreview") || LineIs("%%BeginDefaults") || LineIs("%%BeginProlog") || LineIs("%%BeginSetup") ||
         LineIs("%%Page:") || LineIs("%%Trailer") || LineIs("%%EOF");
}

// A PRE state looks for the start of its section and the state after it is inside; both go to the
// same function, which tells them apart by m_state.
DscInfo::Next DscInfo::ScanLine()
{
  switch (m_state)
  {
  case SCAN_INIT: return ScanType();
  case SCAN_COMMENTS: return ScanComments();
  case SCAN_PRE_PREVIEW:
  case SCAN_PREVIEW: return ScanPreview();
  case SCAN_PRE_DEFAULTS:
  case SCAN_DEFAULTS: return ScanDefaults();
  case SCAN_PRE_PROLOG:
  case SCAN_PROLOG: return ScanProlog();
  case SCAN_PRE_SETUP:
  case SCAN_SETUP: return ScanSetup();
  case SCAN_PRE_PAGES:
  case SCAN_PAGES: return ScanPage();
  case SCAN_PRE_TRAILER:
  case SCAN_TRAILER: return ScanTrailer();
  case SCAN_EOF: return LINE_DONE;
  }
  return LINE_DONE;
}

DscInfo::Next DscInfo::ScanType()
{
  // A PJL job header runs up to the first line that starts with '%'.
  if (LineIs("\x1b%-12345X"))
  {
    m_pjl = true;
    return LINE_DONE;
  }
  if (m_pjl && (m_lineLength == 0 || m_line[0] != '%'))
    return LINE_DONE;
  // A Ctrl-D may stand before the first comment. The offset moves along with the line, so that
  // begincomments points at the "%".
  if (m_lineLength > 0 && m_line[0] == 0x04)
  {
    ++m_line;
    --m_lineLength;
    ++m_lineOffset;
  }
  // version_line stays empty on this path, so the callers' test for "%!PS-Adobe" drops the scan of
  // a PDF that follows a job header or a Ctrl-D.
  if (LineIs("%PDF-"))
  {
    m_state = SCAN_COMMENTS;
    return LINE_DONE;
  }
  const char* p = m_line;
  const char* end = m_line + m_lineLength;
  while (p < end && IsBlank(*p))
    ++p;
  const char* q = p;
  while (q < end && !IsLineEnd(*q))
    ++q;
  // Set before the test below and without the line end; callers use it to recognise a DSC
  // document.
  version_line.assign(p, q);
  begincomments = m_lineOffset;
  endcomments = LineEnd();
  if (!LineIs("%!PS-Adobe"))
    return LINE_STOP;
  // "%!PS-Adobe-3.0" is 14 characters long, so the cursor lands on what follows the version, such
  // as " EPSF-3.0". The minimum keeps it inside a shorter line.
  Cursor c{m_line + std::min<std::size_t>(14, m_lineLength), end};
  c.SkipBlanks();
  if (StartsWith(c.p, static_cast<std::size_t>(end - c.p), "EPSF-"))
    epsf = true;
  m_state = SCAN_COMMENTS;
  return LINE_DONE;
}

// Keeps the rest of the line as it stands, parentheses included, unlike Cursor::String. The
// argument from is the length of the keyword, for example 8 for "%%Title:". Text over the limit
// makes ScanData return -1, which drops the whole scan.
DscInfo::Next DscInfo::KeepText(std::string* field, std::size_t from)
{
  std::size_t b = std::min(from, m_lineLength);
  while (b < m_lineLength && IsBlank(m_line[b]))
    ++b;
  std::size_t e = m_lineLength;
  while (e > b && IsLineEnd(m_line[e - 1]))
    --e;
  if (e - b > DSC_TEXT_MAX)
    return LINE_ERROR;
  field->assign(m_line + b, e - b);
  return LINE_DONE;
}

// The pointer leads into the vector media and is good only until an entry is added; MediaByName
// returns a copy instead.
DscMedia* DscInfo::FindMedia(const std::string& name)
{
  for (DscMedia& m : media)
    if (m.name == name)
      return &m;
  return nullptr;
}

std::optional<DscMedia> DscInfo::MediaByName(const std::string& name, bool alsoKnown)
{
  // Media declared by the document come before the built-in ones, so a document can give a known
  // name a size of its own.
  if (const DscMedia* m = FindMedia(name))
    return *m;
  if (alsoKnown)
    if (const DscMedia* k = FindKnownMedia(name))
      return *k;
  return std::nullopt;
}

// Reads one comment of the header or the trailer. In the header the first value counts and later
// ones are ignored; in the trailer a value replaces what is there, so the last one wins. An
// "(atend)" leaves the value alone and only sets the flag in the header, or clears it in the
// trailer.
DscInfo::Next DscInfo::ReadHeaderComment(bool trailer)
{
  auto value = [&](const char* keyword) { return ValueOf(m_line, m_lineLength, keyword); };
  if (LineIs("%%Pages:"))
  {
    Cursor c = value("%%Pages:");
    if (c.IsAtend())
      m_pagesAtend = !trailer;
    else if (!m_pagesSeen || trailer)
    {
      page_pages = c.Int();
      bool any = false;
      int order = c.Int(&any);
      // "%%Pages: 12 -1" gives 12 pages in descending order. This second number is used only while
      // no order is known, so it does not override an earlier "%%PageOrder:".
      if (any && page_order == DSC_ORDER_NONE)
        page_order = order < 0 ? DSC_DESCEND : order == 0 ? DSC_SPECIAL : DSC_ASCEND;
      m_pagesSeen = true;
    }
    return LINE_DONE;
  }
  if (LineIs("%%BoundingBox:"))
  {
    Cursor c = value("%%BoundingBox:");
    if (c.IsAtend())
      m_bboxAtend = !trailer;
    else if (!m_bboxSeen || trailer)
    {
      DscBox b;
      if (c.Box(&b))
      {
        bbox = b;
        // Set only after a box was read, so a malformed line does not block a good one further
        // down.
        m_bboxSeen = true;
      }
    }
    return LINE_DONE;
  }
  if (LineIs("%%HiResBoundingBox:") || LineIs("%%CropBox:"))
  {
    bool hires = LineIs("%%HiResBoundingBox:");
    Cursor c = value(hires ? "%%HiResBoundingBox:" : "%%CropBox:");
    bool& seen = hires ? m_hiresSeen : m_cropSeen;
    if (c.IsAtend())
      (hires ? m_hiresAtend : m_cropAtend) = !trailer;
    else if (!seen || trailer)
    {
      DscRealBox b;
      if (c.RealBox(&b))
      {
        (hires ? hires_bbox : crop_box) = b;
        seen = true;
      }
    }
    return LINE_DONE;
  }
  if (LineIs("%%Orientation:"))
  {
    Cursor c = value("%%Orientation:");
    if (c.IsAtend())
      m_orientAtend = !trailer;
    else if (!m_orientSeen || trailer)
    {
      page_orientation = OrientationWord(c);
      m_orientSeen = true;
    }
    return LINE_DONE;
  }
  if (LineIs("%%PageOrder:"))
  {
    Cursor c = value("%%PageOrder:");
    if (c.IsAtend())
      m_orderAtend = !trailer;
    else if (!m_orderSeen || trailer)
    {
      std::string w;
      c.String(&w);
      // An unknown word keeps the order found so far.
      page_order = w == "Ascend" ? DSC_ASCEND : w == "Descend" ? DSC_DESCEND : w == "Special" ? DSC_SPECIAL : page_order;
      m_orderSeen = true;
    }
    return LINE_DONE;
  }
  if (LineIs("%%DocumentMedia:"))
  {
    Cursor c = value("%%DocumentMedia:");
    DscMedia m;
    // The fields must all be there in this order, or the medium is dropped. "A4 595 842 80 () ()"
    // is complete: its colour and type are empty strings.
    if (c.String(&m.name) && c.Real(&m.width) && c.Real(&m.height) && c.Real(&m.weight) && c.String(&m.colour) &&
        c.String(&m.type))
      media.push_back(std::move(m));
    return LINE_DONE;
  }
  // The comments below are taken from the header only.
  if (trailer)
    return LINE_DONE;
  if (LineIs("%%Creator:"))
    return KeepText(&dsc_creator, 10);
  if (LineIs("%%CreationDate:"))
    return KeepText(&dsc_date, 15);
  if (LineIs("%%Title:"))
    return KeepText(&dsc_title, 8);
  if (LineIs("%%For:"))
    return KeepText(&dsc_for, 6);
  struct
  {
    const char* keyword;
    int field; // 0 names, 1 forms, 2 colours, 3 weights
  } const lists[] = {{"%%DocumentPaperSizes:", 0},
                     {"%%DocumentPaperForms:", 1},
                     {"%%DocumentPaperColors:", 2},
                     {"%%DocumentPaperWeights:", 3}};
  // These lists run in parallel: the k-th value belongs to the k-th medium, whichever list comes
  // first. Sizes "A4 Letter" followed by weights "80 120" give A4 with 80 and Letter with 120.
  for (const auto& l : lists)
    if (LineIs(l.keyword))
    {
      Cursor c = value(l.keyword);
      for (std::size_t k = 0; !c.AtEnd(); ++k)
      {
        std::string word;
        float weight = 80;
        if (l.field == 3 ? !c.Real(&weight) : !c.String(&word))
          break;
        // A list longer than those before it adds media; their names stay empty unless this is the
        // list of names.
        if (k >= media.size())
        {
          media.emplace_back();
          media.back().name = l.field == 0 ? word : std::string();
        }
        DscMedia& m = media[k];
        if (l.field == 0)
        {
          m.name = word;
          // The size lists carry names only, so width and height come from the built-in table; for
          // an unknown name they stay as they are.
          if (const DscMedia* known = FindKnownMedia(word))
          {
            m.width = known->width;
            m.height = known->height;
          }
        }
        else if (l.field == 1)
          m.type = word;
        else if (l.field == 2)
          m.colour = word;
        else
          m.weight = weight;
      }
      return LINE_DONE;
    }
  return LINE_DONE;
}

// A "%%+" line continues the comment before it: its value is read as a
// value of that comment.
DscInfo::Next DscInfo::ReadContinuation(bool trailer)
{
  // After "%%DocumentMedia: A4 595 842 80 () ()" the line "%%+ Letter 612 792 80 () ()" is read as
  // "%%DocumentMedia: Letter 612 792 80 () ()" and adds a second medium. A comment without a colon
  // cannot be continued.
  std::size_t colon = m_lastComment.find(':');
  if (colon == std::string::npos)
    return LINE_DONE;
  std::string joined = m_lastComment.substr(0, colon + 1) + " " + std::string(m_line + 3, m_lineLength - 3);
  const char* savedLine = m_line;
  std::size_t savedLength = m_lineLength;
  // The readers work on m_line, so it is pointed at the joined text for the call. It has to be put
  // back before joined goes out of scope.
  m_line = joined.data();
  m_lineLength = joined.size();
  Next next = ReadHeaderComment(trailer);
  m_line = savedLine;
  m_lineLength = savedLength;
  return next;
}

DscInfo::Next DscInfo::ScanComments()
{
  if (LineIs("%%EndComments"))
  {
    endcomments = LineEnd();
    m_state = SCAN_PRE_PREVIEW;
    return LINE_DONE;
  }
  // The header ends at the first line that does not start with "%", and also at a bare "%" or one
  // followed by a blank. That line is not used up: it goes on to the sections behind the header.
  bool comment = m_lineLength >= 1 && m_line[0] == '%';
  if (comment && m_lineLength >= 2 && (IsBlank(m_line[1]) || IsLineEnd(m_line[1])))
    comment = false;
  if (m_lineLength == 1)
    comment = false;
  if (!comment || IsSectionStart() || (LineIs("%%Begin") && !LineIs("%%BeginComments")))
  {
    m_state = SCAN_PRE_PREVIEW;
    return LINE_AGAIN;
  }
  // Grows with each comment, so a header without "%%EndComments" still ends after its last
  // comment.
  endcomments = LineEnd();
  if (LineIs("%%+"))
    return ReadContinuation(false);
  // A "%%+" line returned above and does not get here, so several in a row continue the same
  // comment. Only the part up to the colon is needed later.
  if (LineIs("%%"))
    m_lastComment.assign(m_line, std::min<std::size_t>(m_lineLength, 256));
  return ReadHeaderComment(false);
}

namespace {
bool IsEmptyLine(const char* line, std::size_t length)
{
  for (std::size_t i = 0; i < length; ++i)
    if (!IsBlank(line[i]) && !IsLineEnd(line[i]))
      return false;
  return true;
}
} // namespace

// The steps an optional section (preview, defaults, setup) shares: while
// looking, empty lines are skipped and its begin comment starts it, any
// other line goes on to the next section; inside, its end comment ends it
// after the line and a section start before it. Returns true when the line
// was handled here, with *next what the line loop does.
bool DscInfo::OptionalSection(const SectionWords& w, std::int64_t* begin, std::int64_t* end, Next* next)
{
  *next = LINE_DONE;
  // While looking, the line is used up only if it is empty or the begin comment.
  if (m_state == w.looking)
  {
    if (!IsEmptyLine(m_line, m_lineLength))
    {
      if (!LineIs(w.beginWord))
      {
        m_state = w.following;
        *next = LINE_AGAIN;
        return true;
      }
      *begin = LineBegin();
      *end = LineEnd();
      m_state = w.inside;
    }
    return true;
  }
  if (LineIs(w.endWord) || IsSectionStart())
  {
    // The end comment belongs to the section and is used up. A section start belongs to the next
    // one: *end stays behind the line before it, and the line is offered again.
    const bool after = LineIs(w.endWord);
    if (after)
      *end = LineEnd();
    CloseNesting();
    m_state = w.following;
    *next = after ? LINE_DONE : LINE_AGAIN;
    return true;
  }
  *end = LineEnd();
  return false;
}

// The result of OptionalSection can be ignored, because lines inside a preview hold nothing to
// read and next has been set in either case.
DscInfo::Next DscInfo::ScanPreview()
{
  static const SectionWords words{SCAN_PRE_PREVIEW, SCAN_PREVIEW, SCAN_PRE_DEFAULTS, "%%BeginPreview", "%%EndPreview"};
  Next next;
  OptionalSection(words, &beginpreview, &endpreview, &next);
  return next;
}

DscInfo::Next DscInfo::ScanDefaults()
{
  static const SectionWords words{SCAN_PRE_DEFAULTS, SCAN_DEFAULTS, SCAN_PRE_PROLOG, "%%BeginDefaults", "%%EndDefaults"};
  Next next;
  if (OptionalSection(words, &begindefaults, &enddefaults, &next))
    return next;
  auto value = [&](const char* keyword) { return ValueOf(m_line, m_lineLength, keyword); };
  if (LineIs("%%PageMedia:"))
  {
    std::string name;
    value("%%PageMedia:").String(&name);
    // Only media the document has declared count here; "%%PaperSize:" in the setup and on a page
    // also takes the built-in names.
    if (auto m = MediaByName(name, false))
      page_media = m;
  }
  else if (LineIs("%%PageOrientation:"))
    page_orientation = OrientationWord(value("%%PageOrientation:"));
  else if (LineIs("%%PageBoundingBox:"))
  {
    DscBox b;
    if (value("%%PageBoundingBox:").Box(&b))
      page_bbox = b;
  }
  else if (LineIs("%%ViewingOrientation:"))
  {
    std::array<float, 4> v;
    if (value("%%ViewingOrientation:").Four(&v))
      viewing_orientation = v;
  }
  else if (LineIs("%%PageCropBox:"))
  {
    DscRealBox b;
    if (value("%%PageCropBox:").RealBox(&b))
      crop_box = b;
  }
  return LINE_DONE;
}

// Font, feature, resource and procedure-set pairs only count: an unbalanced
// pair has no effect beyond its section.
void DscInfo::NestingComment()
{
  if (LineIs("%%BeginFont:"))
    ++m_beginFont;
  else if (LineIs("%%EndFont"))
    --m_beginFont;
  else if (LineIs("%%BeginFeature:"))
    ++m_beginFeature;
  else if (LineIs("%%EndFeature"))
    --m_beginFeature;
  else if (LineIs("%%BeginResource:"))
    ++m_beginResource;
  else if (LineIs("%%EndResource"))
    --m_beginResource;
  else if (LineIs("%%BeginProcSet:"))
    ++m_beginProcset;
  else if (LineIs("%%EndProcSet"))
    --m_beginProcset;
}

// Run at the end of a section and at each new page, so a count left open, or below zero, is not
// carried on.
void DscInfo::CloseNesting() { m_beginFont = m_beginFeature = m_beginResource = m_beginProcset = 0; }

DscInfo::Next DscInfo::ScanProlog()
{
  if (m_state == SCAN_PRE_PROLOG)
  {
    // The prolog needs no begin comment: any line that does not start another section opens it, so
    // PostScript code right after the header becomes the prolog.
    if (IsSectionStart() && !LineIs("%%BeginProlog"))
    {
      m_state = SCAN_PRE_SETUP;
      return LINE_AGAIN;
    }
    beginprolog = LineBegin();
    endprolog = LineEnd();
    m_state = SCAN_PROLOG;
    return LINE_DONE;
  }
  if (LineIs("%%EndProlog"))
  {
    endprolog = LineEnd();
    CloseNesting();
    m_state = SCAN_PRE_SETUP;
    return LINE_DONE;
  }
  if (IsSectionStart())
  {
    CloseNesting();
    m_state = SCAN_PRE_SETUP;
    return LINE_AGAIN;
  }
  // Reached by lines inside the prolog only; its end follows them one by one, which covers a
  // prolog without "%%EndProlog".
  NestingComment();
  endprolog = LineEnd();
  return LINE_DONE;
}

DscInfo::Next DscInfo::ScanSetup()
{
  static const SectionWords words{SCAN_PRE_SETUP, SCAN_SETUP, SCAN_PRE_PAGES, "%%BeginSetup", "%%EndSetup"};
  Next next;
  if (OptionalSection(words, &beginsetup, &endsetup, &next))
    return next;
  NestingComment();
  if (LineIs("%%PaperSize:"))
  {
    std::string name;
    ValueOf(m_line, m_lineLength, "%%PaperSize:").String(&name);
    if (auto m = MediaByName(name, true))
      page_media = m;
  }
  return LINE_DONE;
}

DscInfo::Next DscInfo::ScanPage()
{
  if (m_state == SCAN_PRE_PAGES)
  {
    // The line is offered again so that the first page is opened by the same code as those after
    // it.
    if (LineIs("%%Page:"))
    {
      m_state = SCAN_PAGES;
      return LINE_AGAIN;
    }
    // Lines before the first page join the section before them.
    std::int64_t* end = endsetup ? &endsetup
                        : endprolog ? &endprolog
                        : enddefaults ? &enddefaults
                        : endpreview ? &endpreview
                                     : &endcomments;
    *end = LineBegin();
    if (LineIs("%%Trailer") || LineIs("%%EOF"))
    {
      m_state = SCAN_PRE_TRAILER;
      return LINE_AGAIN;
    }
    return LINE_DONE;
  }
  auto value = [&](const char* keyword) { return ValueOf(m_line, m_lineLength, keyword); };
  if (LineIs("%%Page:"))
  {
    // A page ends where the next one begins, so there is no gap between them.
    if (!page.empty())
      page.back().end = LineBegin();
    CloseNesting();
    DscPage p;
    // "%%Page: iv 4" gives the label "iv" and the ordinal 4. Without a number the ordinal is 0,
    // and an empty label may be filled in by Finish.
    Cursor c = value("%%Page:");
    c.String(&p.label);
    p.ordinal = c.Int();
    p.begin = p.end = LineBegin();
    page.push_back(std::move(p));
  }
  else if (LineIs("%%Trailer"))
  {
    if (!page.empty())
      page.back().end = LineBegin();
    CloseNesting();
    m_state = SCAN_PRE_TRAILER;
    return LINE_AGAIN;
  }
  else if (LineIs("%%EOF"))
  {
    if (!page.empty())
      page.back().end = LineBegin();
    // In a DOS EPS file the PostScript section ends before the file may, so the distance is
    // measured to the end of that section.
    const std::int64_t fileEnd = m_dosPsEnd > 0 ? m_dosPsEnd : m_fileLength;
    // With a length of 50000, an "%%EOF" line ending at 49950 leaves 50 bytes: scanning goes on
    // and the line stays part of the last page. If it ended at 40000, scanning would stop there.
    if (fileEnd - LineEnd() > DSC_EOF_TAIL)
    {
      // Whatever follows belongs to another document.
      m_state = SCAN_EOF;
      m_eof = true;
      return LINE_DONE;
    }
  }
  if (page.empty())
    return LINE_DONE;
  DscPage& last = page.back();
  // Comments from here on apply to this page alone and leave the document's defaults untouched.
  NestingComment();
  if (LineIs("%%PageMedia:"))
  {
    std::string name;
    value("%%PageMedia:").String(&name);
    if (auto m = MediaByName(name, false))
      last.media = m;
  }
  else if (LineIs("%%PaperSize:"))
  {
    std::string name;
    value("%%PaperSize:").String(&name);
    if (auto m = MediaByName(name, true))
      last.media = m;
  }
  else if (LineIs("%%PageOrientation:"))
    last.orientation = OrientationWord(value("%%PageOrientation:"));
  else if (LineIs("%%PageBoundingBox:"))
  {
    DscBox b;
    if (value("%%PageBoundingBox:").Box(&b))
      last.bbox = b;
  }
  else if (LineIs("%%ViewingOrientation:"))
  {
    std::array<float, 4> v;
    if (value("%%ViewingOrientation:").Four(&v))
      last.viewing_orientation = v;
  }
  else if (LineIs("%%PageCropBox:"))
  {
    DscRealBox b;
    if (value("%%PageCropBox:").RealBox(&b))
      last.crop_box = b;
  }
  last.end = LineEnd();
  return LINE_DONE;
}

DscInfo::Next DscInfo::ScanTrailer()
{
  if (m_state == SCAN_PRE_TRAILER)
  {
    // ScanPage hands over the very line that ended the pages, so an "%%EOF" without a "%%Trailer"
    // also opens a trailer.
    if (LineIs("%%Trailer") || LineIs("%%EOF"))
    {
      begintrailer = LineBegin();
      endtrailer = LineEnd();
      m_state = SCAN_TRAILER;
      return LINE_DONE;
    }
    if (endsetup)
      endsetup = LineEnd();
    else if (endprolog)
      endprolog = LineEnd();
    return LINE_DONE;
  }
  endtrailer = LineEnd();
  // A further "%%Trailer" moves the start of the trailer to itself.
  if (LineIs("%%Trailer"))
  {
    begintrailer = LineBegin();
    return LINE_DONE;
  }
  if (LineIs("%%+"))
    return ReadContinuation(true);
  if (LineIs("%%"))
    m_lastComment.assign(m_line, std::min<std::size_t>(m_lineLength, 256));
  if (LineIs("%%Page:"))
    return LINE_DONE;
  return ReadHeaderComment(true);
}

// Has to be called once after the last piece. It reads the line still waiting, decides the type of
// a file shorter than 30 bytes, and then brings the section bounds, page count, EPS flag and
// labels into agreement.
void DscInfo::Finish()
{
  // Noted first, because the last ScanData may itself count off a skipped line and bring the count
  // to 0.
  const bool skipping = m_skipBytes > 0 || m_skipLines > 0;
  ScanData(nullptr, 0);
  if (skipping)
  {
    // The data ended inside skipped bytes: the section being read runs to
    // the end of the data.
    const std::int64_t end = m_dataOffset + static_cast<std::int64_t>(m_data.size());
    switch (m_state)
    {
    case SCAN_COMMENTS: endcomments = end; break;
    case SCAN_PREVIEW: endpreview = end; break;
    case SCAN_DEFAULTS: enddefaults = end; break;
    case SCAN_PROLOG: endprolog = end; break;
    case SCAN_SETUP: endsetup = end; break;
    case SCAN_PAGES:
      if (!page.empty())
        page.back().end = end;
      break;
    case SCAN_TRAILER: endtrailer = end; break;
    default: break;
    }
  }
  if (!page.empty())
  {
    // A setup that is not empty runs up to the first page, and the last page up to the trailer.
    if (endsetup != beginsetup && endsetup != page.front().begin)
      endsetup = page.front().begin;
    if (begintrailer != 0 && begintrailer != page.back().end)
      page.back().end = begintrailer;
  }
  // Contiguous sections: each that begins ends the non-empty one before it.
  std::int64_t* lastEnd = &endcomments;
  // A begin of 0 means that the section is absent. With a prolog from 200 to 800, no setup and a
  // first page at 812, the header's end becomes 200 and then the prolog's end becomes 812. An
  // empty section does not become the one to be stretched.
  auto follow = [&](std::int64_t begin, std::int64_t* end) {
    if (begin != 0)
      *lastEnd = begin;
    if (*end != begin)
      lastEnd = end;
  };
  follow(beginpreview, &endpreview);
  follow(begindefaults, &enddefaults);
  follow(beginprolog, &endprolog);
  follow(beginsetup, &endsetup);
  for (DscPage& p : page)
    follow(p.begin, &p.end);
  follow(begintrailer, &endtrailer);

  if (page_pages == 0 && page.size() == 1)
    page_pages = 1;
  // The EPS flag stands only for a document with a bounding box and not more than one page,
  // whether counted or declared.
  if (epsf && !bbox)
    epsf = false;
  else
  {
    if (epsf && (page.size() > 1 || page_pages > 1))
      epsf = false;
    // A single declared medium applies to the whole document unless another was chosen.
    if (media.size() == 1 && !page_media)
      page_media = media.front();
    // Missing labels become the position in the file, counted from 1.
    for (std::size_t i = 0; i < page.size(); ++i)
      if (page[i].label.empty())
        page[i].label = std::to_string(i + 1);
  }
}

// Scans a document in memory the way a file is scanned, in pieces of 4096 bytes. Returns nullptr
// when the scanner stops or the data does not start as a DSC document; the buffer is needed during
// the call only.
std::unique_ptr<DscInfo> DscScanBuffer(const char* data, std::size_t length)
{
  auto info = std::make_unique<DscInfo>(static_cast<std::int64_t>(length));
  for (std::size_t at = 0; at < length; at += DSC_PIECE)
  {
    int r = info->ScanData(data + at, std::min(DSC_PIECE, length - at));
    if (r != 0)
      return nullptr;
  }
  info->Finish();
  // Files shorter than a DOS EPS header are only looked at when they end.
  if (info->version_line.rfind("%!PS-Adobe", 0) != 0)
    return nullptr;
  return info;
}

// --- Documents --------------------------------------------------------------------

PostScriptDocument::~PostScriptDocument()
{
  // The document owns its expanded copy, so the path must not be used after the document is gone.
  if (!temporary_path.empty())
    ::unlink(temporary_path.c_str());
}

namespace {

struct FileCloser
{
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::size_t ReadStart(std::FILE* f, unsigned char* start, std::size_t size)
{
  // Rewinds so that the scan later starts at byte 0 again. The count may be below size for a short
  // file, which is why callers test it before they look at the bytes.
  std::size_t n = std::fread(start, 1, size, f);
  std::rewind(f);
  return n;
}

// The room an expansion may take: the free space of the temporary folder
// less a reserve, so that a file that expands without end cannot fill the
// disc.
std::int64_t ExpansionBudget(const std::string& folder)
{
  std::int64_t limit;
  {
    std::lock_guard lock(g_uiMutex);
    limit = g_expansionLimit;
  }
  struct statvfs vfs{};
  if (::statvfs(folder.c_str(), &vfs) == 0)
  {
    // 64 MiB: with 100 MiB free the budget is 36 MiB, or less if the limit set is lower.
    const std::int64_t reserve = 64LL << 20;
    std::int64_t free = static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize) - reserve;
    if (free < 0)
      free = 0;
    if (limit < 0 || free < limit)
      limit = free;
  }
  // No limit was set and the free space could not be found out, so the expansion is not bounded.
  return limit < 0 ? INT64_MAX : limit;
}

// Expands through read into a new temporary file "gsviewXXXXXX" made by
// mkstemp; the name goes into doc->temporary_path at once, so the copy is
// deleted with the document whatever happens.
template <class Read>
bool ExpandToTempFile(PostScriptDocument* doc, Read read)
{
  const std::string folder = GetDscTemporaryFolder();
  std::string name = folder;
  if (name.empty() || name.back() != '/')
    name += '/';
  name += "gsviewXXXXXX";
  // mkstemp replaces the six X in place, so name holds the real path only after this call.
  int fd = ::mkstemp(name.data());
  if (fd < 0)
    return false;
  // A bzip2 file that came out of a gzip file still has its first copy on disc. The callers open
  // their source before they get here, so it can be read on although its name is removed.
  if (!doc->temporary_path.empty())
    ::unlink(doc->temporary_path.c_str());
  doc->temporary_path = name;
  const std::int64_t budget = ExpansionBudget(folder);
  std::int64_t written = 0;
  char buffer[DSC_PIECE];
  bool ok = false;
  for (;;)
  {
    // read returns the number of bytes, 0 at the end and a negative number on failure; gzread and
    // BZ2_bzread follow the same rule.
    int n = read(buffer, static_cast<int>(sizeof buffer));
    if (n == 0)
    {
      ok = true;
      break;
    }
    if (n < 0)
      break;
    // Counted before writing, so the file does not grow beyond the budget.
    written += n;
    if (written > budget)
    {
      DscMessage("Not enough free disk space to uncompress the file");
      break;
    }
    for (int at = 0; at < n;)
    {
      // A write may take only part of the buffer, so it is repeated from where it stopped; an
      // interrupted call is simply tried again.
      ssize_t w = ::write(fd, buffer + at, static_cast<std::size_t>(n - at));
      if (w <= 0)
      {
        if (w < 0 && errno == EINTR)
          continue;
        ::close(fd);
        return false;
      }
      at += static_cast<int>(w);
    }
  }
  // An error of an earlier write may show up only on closing.
  if (::close(fd) != 0)
    ok = false;
  return ok;
}

bool Gunzip(PostScriptDocument* doc, const std::string& from)
{
  gzFile gz = gzopen(from.c_str(), "rb");
  if (!gz)
    return false;
  bool ok = ExpandToTempFile(doc, [&](char* b, int n) { return gzread(gz, b, static_cast<unsigned>(n)); });
  gzclose(gz);
  return ok;
}

bool Bunzip2(PostScriptDocument* doc, const std::string& from)
{
  BZFILE* bz = BZ2_bzopen(from.c_str(), "rb");
  if (!bz)
    return false;
  bool ok = ExpandToTempFile(doc, [&](char* b, int n) { return BZ2_bzread(bz, b, n); });
  BZ2_bzclose(bz);
  return ok;
}

} // namespace

bool DscCopyToTempFile(PostScriptDocument* doc)
{
  FilePtr from(std::fopen(doc->SentPath().c_str(), "rb"));
  if (!from)
    return false;
  return ExpandToTempFile(doc, [&](char* b, int n) {
    // fread returns a short count both at the end and on an error; ferror tells them apart, so a
    // failed read is not taken for a complete copy.
    std::size_t got = std::fread(b, 1, static_cast<std::size_t>(n), from.get());
    return std::ferror(from.get()) ? -1 : static_cast<int>(got);
  });
}

// Returns nullptr when the file cannot be opened or expanded, or is refused. A document without
// usable DSC comments is still returned, with dsc empty.
std::unique_ptr<PostScriptDocument> DscOpenDocument(const std::string& path)
{
  auto doc = std::make_unique<PostScriptDocument>();
  doc->path = path;
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f)
  {
    DscMessage(Format200("File '%.200s' does not exist", path));
    return nullptr;
  }
  unsigned char start[255] = {};
  std::size_t have = ReadStart(f.get(), start, sizeof start);

  // Refreshes start and have along with the file, so that the tests that follow look at the
  // expanded data.
  auto reopen = [&]() {
    f.reset(std::fopen(doc->temporary_path.c_str(), "rb"));
    if (!f)
    {
      DscMessage(Format200("File '%.200s' does not exist", doc->temporary_path));
      return false;
    }
    have = ReadStart(f.get(), start, sizeof start);
    return true;
  };
  if (have >= 2 && start[0] == 0x1F && start[1] == 0x8B)
  {
    doc->gzip = true;
    f.reset();
    if (!Gunzip(doc.get(), path))
    {
      DscMessage("Failed to gunzip file");
      return nullptr;
    }
    if (!reopen())
      return nullptr;
  }
  // Tested after gzip and on the new start bytes, so a bzip2 file inside a gzip file is expanded
  // too.
  if (have >= 3 && start[0] == 0x42 && start[1] == 0x5A && start[2] == 0x68)
  {
    doc->bzip2 = true;
    // Copied beforehand, because the expansion gives doc->temporary_path a new value.
    const std::string from = doc->SentPath();
    f.reset();
    if (!Bunzip2(doc.get(), from))
    {
      DscMessage("Failed to uncompress bzip2 file");
      return nullptr;
    }
    if (!reopen())
      return nullptr;
  }
  // Taken from the open file, so after an expansion the length is that of the expanded copy, which
  // is what the scanner's offsets refer to.
  struct stat st{};
  if (::fstat(::fileno(f.get()), &st) == 0)
  {
    doc->length = static_cast<std::int64_t>(st.st_size);
    doc->modification_time = static_cast<std::int64_t>(st.st_mtime);
  }
  if (have >= 5 && std::memcmp(start, "%PDF-", 5) == 0)
  {
    doc->pdf = true;
    return doc;
  }
  // Escape, "E", Escape at the start is typical of a PCL job. Without an ask function the answer
  // is no and the file is refused.
  if (have >= 3 && start[0] == 0x1B && start[1] == 'E' && start[2] == 0x1B)
  {
    if (!Ask("This looks like PCL, intended for HP LaserJet or DeskJet printers.  Are you sure this is PostScript?"))
      return nullptr;
  }
  if (have >= 30 && start[0] == 0xC5 && start[1] == 0xD0 && start[2] == 0xD3 && start[3] == 0xC6)
  {
    // Every section of a DOS EPS file must lie inside it.
    auto le32 = [&](int at) {
      return static_cast<std::int64_t>(start[at] | (start[at + 1] << 8) | (start[at + 2] << 16)) +
             (static_cast<std::int64_t>(start[at + 3]) << 24);
    };
    // Visits the three pairs of start and length at 4, 12 and 20. le32 gives 64-bit values, so the
    // sum cannot wrap round and pass the test.
    for (int at = 4; at < 28; at += 8)
      if (le32(at) > doc->length || le32(at) + le32(at + 4) > doc->length)
      {
        DscMessage("DOS EPS header is bad.  Ignoring DSC comments.");
        return nullptr;
      }
  }
  auto info = std::make_unique<DscInfo>(doc->length);
  std::vector<char> piece(DSC_PIECE);
  int result = 0;
  for (;;)
  {
    std::size_t n = std::fread(piece.data(), 1, piece.size(), f.get());
    if (n == 0)
      break;
    result = info->ScanData(piece.data(), n);
    if (result != 0)
      break;
  }
  f.reset();
  if (result == 0)
  {
    // Run only when the scanner did not stop early. The version line then decides whether the
    // comments are kept.
    info->Finish();
    if (info->version_line.rfind("%!PS-Adobe", 0) == 0)
      doc->dsc = std::move(info);
  }
  // An inverted bounding box is only reported; the document is returned with the box as read.
  if (doc->dsc && doc->dsc->epsf && doc->dsc->bbox &&
      (doc->dsc->bbox->llx > doc->dsc->bbox->urx || doc->dsc->bbox->lly > doc->dsc->bbox->ury))
    DscMessage("EPS BAD BOX");
  return doc;
}
