// CJobLayout: reading job (.pjf) and template (.ptf) files (layout in
// JobFileWriter.cpp).
//
// A file is hostile input. It is read whole into memory and parsed first:
// every count, label, flag, angle, mode, path, embedded image size, length
// and pixel box is checked against what the writer can produce (the ranges
// of jobs/JobLimits.h, which the settings and commands keep to) and against
// the bytes left, and anything else throws IDS_FILE_BAD_DATA. Only a file
// that parsed completely is turned into records, in a staging layout; the
// source images of a job are loaded there (a missing one throws a file
// exception naming it). The layout takes the result only when everything
// succeeded, so a failure leaves it as it was.
#include "jobs/JobLayout.h"

#include "fileio/ImageFile.h"
#include "jobs/JobLimits.h"
#include "jobs/JobUnits.h"
#include "jobs/JobText.h"
#include "platform/core/File.h"
#include "platform/core/StringIds.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t MAX_JOB_FILE = std::size_t(1) << 31;
constexpr std::size_t MAX_PATH_TEXT = 4095;
constexpr int MAX_EMBEDDED_SIDE = 1 << 20;
constexpr int MAX_COLOR_ENTRIES = 256;
// The ranges of lengths, pixels and the canvas are those of jobs/JobLimits.h:
// what the settings and commands can give the layout.
constexpr double MIN_LENGTH = JOB_MIN_LENGTH;
constexpr double MAX_POSITION = JOB_MAX_POSITION;
constexpr double MAX_MARGIN = JOB_MAX_MARGIN;

struct JOBFILEENTRY
{
  std::unique_ptr<CPlacedImage> rec;
  std::string path;
  bool member = true;
  int embedWidth = 0;
  int embedHeight = 0;
  int embedBits = 0;
  std::size_t embedOffset = 0;
};

struct JOBFILESECTION
{
  std::vector<JOBFILEENTRY> entries;
};

struct JOBFILECONTENT
{
  JOBFILEHEADER header;
  int nCanvasHeight = 0;
  int bMirror = 0;
  double margins[4] = {};
  bool bHasMarks = false;
  BOOL bPrintMarksDefault = FALSE;
  std::string strHead, strFoot;
  double dMarkDistance = 0, dMarkFontSize = 0, dMarkLineGap = 0;
  bool bHasLastGroup = false;
  int nLastGroup = 0;
  std::vector<JOBFILESECTION> sections;
  std::string strTemplatePath;
};

[[noreturn]] void Damaged()
{
  throw IDS_FILE_BAD_DATA;
}

void Require(bool condition)
{
  if (!condition)
    Damaged();
}

bool IsAngle(int a)
{
  return a == 0 || a == 90 || a == 180 || a == 270;
}

int ReadFlag(CJobTextReader& in)
{
  int v = in.ReadInt();
  Require(v == 0 || v == 1);
  return v;
}

// A media margin or overlap.
bool IsMargin(double v)
{
  return v >= 0 && v <= MAX_MARGIN;
}

// An image margin: the Image Margin command takes negative ones as well.
bool IsImageMargin(double v)
{
  return std::fabs(v) <= MAX_MARGIN;
}

// A length of a record's frame or part that may also be absent (0).
bool IsLengthOrNone(double v)
{
  return v >= 0 && v <= MAX_POSITION;
}

bool IsPixel(int v)
{
  return v >= 0 && v < JOB_MAX_PIXEL;
}

// left..right by top..bottom, inclusive, is a box of pixels.
bool IsPixelBox(int left, int right, int top, int bottom)
{
  return IsPixel(left) && IsPixel(right) && IsPixel(top) && IsPixel(bottom) && left <= right && top <= bottom;
}

bool IsSize(double v)
{
  return v >= MIN_LENGTH && v <= MAX_POSITION;
}

double ReadFinite(CJobTextReader& in)
{
  return in.ReadDouble(); // the reader refuses infinities and NaN
}

// Bar patches, gaps and label sizes in mm: 10 m is beyond any roll.
constexpr int MAX_BAR_LENGTH = 10000;

// A colour-bar length stored in centimetres, back to whole millimetres.
int TenthsToInt(double cm)
{
  const double v = cm * 10;
  Require(std::fabs(v) < 2147483648.0);
  return static_cast<int>(v);
}

// A word and the rest of its line: a path may hold spaces, not begin with one.
std::string ReadPathLine(CJobTextReader& in)
{
  std::string path = in.ReadWord();
  path += in.ReadRestOfLine();
  Require(!path.empty() && path.size() <= MAX_PATH_TEXT);
  return path;
}

JOBFILEHEADER ReadHeaderLines(CJobTextReader& in)
{
  JOBFILEHEADER h;
  h.dMediaWidth = ReadFinite(in);
  h.dLeftMargin = ReadFinite(in);
  h.dRightMargin = ReadFinite(in);
  h.dAutoTileOverlap = ReadFinite(in);
  h.dTestBarDis = ReadFinite(in);
  h.nTestBarColor = in.ReadInt();
  h.nTestBarPos = in.ReadInt();
  h.dTestBarWidth = ReadFinite(in);
  // The canvas is computed from the media width.
  Require(h.dMediaWidth >= MIN_LENGTH && h.dMediaWidth <= MAX_MARGIN);
  Require(IsMargin(h.dLeftMargin) && IsMargin(h.dRightMargin) && IsMargin(h.dAutoTileOverlap));
  Require(h.nTestBarPos >= 0 && h.nTestBarPos <= 3);
  Require(h.nTestBarColor >= 0 && h.nTestBarColor <= JOB_MAX_TEST_BAR_COLOR);
  Require(h.dTestBarWidth >= 0 && h.dTestBarWidth <= JOB_MAX_TEST_BAR_MM);
  Require(h.dTestBarDis >= 0 && h.dTestBarDis <= JOB_MAX_TEST_BAR_MM);
  return h;
}

void ReadColorBlock(CJobTextReader& in, CPlacedImage* r, bool keep)
{
  const int count = in.ReadInt();
  Require(count >= 0 && count <= MAX_COLOR_ENTRIES);
  if (count == 0)
    return;
  const int n = in.ReadInt();
  Require(n >= 0 && n <= JOB_MAX_CHANNELS);
  std::array<BYTE, JOB_MAX_CHANNELS + 1> channels = {};
  channels[0] = static_cast<BYTE>(n);
  for (int i = 1; i <= n; ++i)
  {
    const int c = in.ReadInt();
    Require(c >= 0 && c <= 255);
    channels[static_cast<std::size_t>(i)] = static_cast<BYTE>(c);
  }
  std::vector<CColorEntry> list;
  for (int k = 0; k < count; ++k)
  {
    CColorEntry e;
    if (r->m_nColorMode == 2)
      e.m_pszName = in.ReadWord();
    const int index = in.ReadInt();
    Require(index >= 0 && index <= 255);
    e.m_nIndex = static_cast<BYTE>(index);
    for (int i = 0; i < n; ++i)
    {
      const int v = in.ReadInt();
      Require(v >= 0 && v <= 255);
      e.m_aValues[static_cast<std::size_t>(i)] = static_cast<BYTE>(v);
    }
    list.push_back(std::move(e));
  }
  if (!keep)
    return;
  // The file holds the list last entry first.
  std::reverse(list.begin(), list.end());
  r->m_pColorList = std::move(list);
  r->m_pChannels = channels;
}

// Table R into a new record.
std::unique_ptr<CPlacedImage> ReadPlacedImage(CJobTextReader& in, std::string* path, bool readColorList)
{
  auto r = std::make_unique<CPlacedImage>();
  *path = ReadPathLine(in);
  r->m_dResolution = ReadFinite(in);
  r->m_nSrcLeft = in.ReadInt();
  r->m_nSrcRight = in.ReadInt();
  r->m_nSrcTop = in.ReadInt();
  r->m_nSrcBottom = in.ReadInt();
  r->m_dX = ReadFinite(in);
  r->m_dY = ReadFinite(in);
  r->m_dWidth = ReadFinite(in);
  r->m_dHeight = ReadFinite(in);
  r->m_nAngle = in.ReadInt();
  r->m_bMirror = ReadFlag(in);
  r->m_nPage = in.ReadInt();
  r->m_nGroup = in.ReadInt();
  for (int g = in.ReadInt(); g > 0; g = in.ReadInt())
    r->m_pGroupStack.push_back(g);
  r->m_nImportPixelWidth = in.ReadInt();
  r->m_nImportPixelHeight = in.ReadInt();
  r->m_dImportWidth = ReadFinite(in);
  r->m_dImportHeight = ReadFinite(in);
  r->m_nImageLeft = in.ReadInt();
  r->m_nImageRight = in.ReadInt();
  r->m_nImageTop = in.ReadInt();
  r->m_nImageBottom = in.ReadInt();
  // The canvas rectangle is not taken from the file: it belongs to the
  // resolution of the canvas that wrote it, and is computed anew.
  for (int i = 0; i < 4; ++i)
    in.ReadInt();
  r->m_nImageAngle = in.ReadInt();
  r->m_dTileOverlapX = ReadFinite(in);
  r->m_dTileOverlapY = ReadFinite(in);
  r->m_dBaseWidth = ReadFinite(in);
  r->m_dBaseHeight = ReadFinite(in);
  r->m_bRepeatCopy = in.ReadInt() == 1;
  r->m_nColorMode = in.ReadInt();
  Require(r->m_nColorMode >= 0 && r->m_nColorMode <= 2);
  if (r->m_nColorMode != 0)
    ReadColorBlock(in, r.get(), readColorList);
  r->m_bIsColorBar = ReadFlag(in);
  r->m_nBarPatchWidth = TenthsToInt(ReadFinite(in));
  r->m_nBarPatchHeight = TenthsToInt(ReadFinite(in));
  r->m_bColorBarToMake = ReadFlag(in);
  r->m_nCropLeft = in.ReadInt();
  r->m_nCropRight = in.ReadInt();
  r->m_nCropTop = in.ReadInt();
  r->m_nCropBottom = in.ReadInt();
  r->m_dCropWidth = ReadFinite(in);
  r->m_dCropHeight = ReadFinite(in);
  r->m_dMarginLeft = ReadFinite(in);
  r->m_dMarginRight = ReadFinite(in);
  r->m_dMarginTop = ReadFinite(in);
  r->m_dMarginBottom = ReadFinite(in);
  r->m_nBarPosition = in.ReadInt();
  r->m_dBarDistance = ReadFinite(in);
  r->m_nBarFontSize = TenthsToInt(ReadFinite(in));
  r->m_nBarTextGap = TenthsToInt(ReadFinite(in));
  r->m_nBarPatchGap = TenthsToInt(ReadFinite(in));
  r->m_bPrintMarks = in.ReadInt() == 1;
  r->m_bIsTextMark = ReadFlag(in);
  r->m_bTextMarksToMake = ReadFlag(in);

  // What the layout relies on later: quarter turns only, a printed size and
  // a source part that exist, a page and group that can be numbers of them.
  // Mark records are never written; a file that holds one was not ours.
  Require(IsAngle(r->m_nAngle) && IsAngle(r->m_nImageAngle));
  Require(r->m_dResolution >= MIN_LENGTH && IsSize(r->m_dWidth) && IsSize(r->m_dHeight) && IsSize(r->m_dBaseWidth) &&
          IsSize(r->m_dBaseHeight));
  Require(std::fabs(r->m_dX) <= MAX_POSITION && std::fabs(r->m_dY) <= MAX_POSITION);
  Require(IsImageMargin(r->m_dMarginLeft) && IsImageMargin(r->m_dMarginRight) && IsImageMargin(r->m_dMarginTop) &&
          IsImageMargin(r->m_dMarginBottom));
  Require(IsLengthOrNone(r->m_dTileOverlapX) && IsLengthOrNone(r->m_dTileOverlapY));
  Require(IsLengthOrNone(r->m_dImportWidth) && IsLengthOrNone(r->m_dImportHeight));
  Require(r->m_nImportPixelWidth >= 0 && r->m_nImportPixelWidth <= JOB_MAX_PIXEL && r->m_nImportPixelHeight >= 0 &&
          r->m_nImportPixelHeight <= JOB_MAX_PIXEL);
  // The printed part lies in the record's whole image: its frame, which is
  // the crop frame of a cropped record (holding the cut, its image box).
  Require(IsPixelBox(r->m_nImageLeft, r->m_nImageRight, r->m_nImageTop, r->m_nImageBottom));
  Require(IsLengthOrNone(r->m_dCropWidth) && IsLengthOrNone(r->m_dCropHeight));
  int frameLeft = r->m_nImageLeft, frameRight = r->m_nImageRight, frameTop = r->m_nImageTop,
      frameBottom = r->m_nImageBottom;
  if (r->IsCropped())
  {
    Require(r->m_dCropHeight > 0 && IsPixelBox(r->m_nCropLeft, r->m_nCropRight, r->m_nCropTop, r->m_nCropBottom));
    frameLeft = r->m_nCropLeft, frameRight = r->m_nCropRight, frameTop = r->m_nCropTop,
    frameBottom = r->m_nCropBottom;
    Require(r->m_nImageLeft >= frameLeft && r->m_nImageRight <= frameRight && r->m_nImageTop >= frameTop &&
            r->m_nImageBottom <= frameBottom);
  }
  else
    Require(IsPixel(r->m_nCropLeft) && IsPixel(r->m_nCropRight) && IsPixel(r->m_nCropTop) && IsPixel(r->m_nCropBottom));
  Require(IsPixelBox(r->m_nSrcLeft, r->m_nSrcRight, r->m_nSrcTop, r->m_nSrcBottom));
  Require(r->m_nSrcLeft >= frameLeft && r->m_nSrcRight <= frameRight && r->m_nSrcTop >= frameTop &&
          r->m_nSrcBottom <= frameBottom);
  Require(r->m_nPage >= -1 && r->m_nGroup >= 0);
  Require(r->m_nBarPosition >= 0 && r->m_nBarPosition <= 3);
  // Saved bars are drawn from these when the job opens.
  for (const int mm : {r->m_nBarPatchWidth, r->m_nBarPatchHeight, r->m_nBarFontSize, r->m_nBarTextGap,
                       r->m_nBarPatchGap})
    Require(mm >= 0 && mm <= MAX_BAR_LENGTH);
  Require(!r->m_bIsColorBar && !r->m_bIsTextMark);
  return r;
}

void ReadEmbeddedBlock(CJobTextReader& in, JOBFILEENTRY& e)
{
  const int width = in.ReadInt();
  Require(width >= 0 && width <= MAX_EMBEDDED_SIDE);
  if (width == 0)
    return;
  const int height = in.ReadInt();
  const int bits = in.ReadInt();
  Require(height > 0 && height <= MAX_EMBEDDED_SIDE && (bits == 1 || bits == 8));
  in.ReadRestOfLine();
  const std::size_t rowBytes = static_cast<std::size_t>(width) + 8;
  Require(rowBytes * static_cast<std::size_t>(height) <= in.Remaining());
  e.embedWidth = width;
  e.embedHeight = height;
  e.embedBits = bits;
  e.embedOffset = in.Tell();
  in.ReadBytes(rowBytes * static_cast<std::size_t>(height));
}

JOBFILECONTENT ParseJobFile(std::string_view bytes, bool isTemplate, bool readColorList)
{
  CJobTextReader in(bytes);
  JOBFILECONTENT c;
  c.header = ReadHeaderLines(in);
  c.nCanvasHeight = in.ReadInt();
  Require(c.nCanvasHeight >= 0 && c.nCanvasHeight <= JOB_MAX_CANVAS_HEIGHT);
  c.bMirror = in.ReadInt();
  for (double& m : c.margins)
  {
    m = ReadFinite(in);
    Require(IsImageMargin(m));
  }

  std::string word = in.ReadWord();
  int sections = 0;
  if (word == "TextMark:")
  {
    c.bHasMarks = true;
    c.bPrintMarksDefault = in.ReadInt() == 1;
    in.ReadRestOfLine();
    c.strHead = in.ReadRestOfLine();
    c.strFoot = in.ReadRestOfLine();
    c.strHead.resize(std::min(c.strHead.size(), JOB_MARK_TEXT_MAX));
    c.strFoot.resize(std::min(c.strFoot.size(), JOB_MARK_TEXT_MAX));
    c.dMarkDistance = ReadFinite(in);
    c.dMarkFontSize = ReadFinite(in);
    c.dMarkLineGap = ReadFinite(in);
    in.ReadRestOfLine();
    sections = in.ReadInt();
  }
  else
  {
    CJobTextReader number(word);
    sections = number.ReadInt();
    Require(number.AtEnd());
  }
  Require(sections >= 0);
  if (sections == 0)
    return c;
  c.bHasLastGroup = true;
  c.nLastGroup = in.ReadInt();
  Require(c.nLastGroup >= 0);

  for (int k = 1; k <= sections; ++k)
  {
    // Each section takes some bytes: a count beyond them is damage, found
    // before anything is allocated for it.
    Require(in.Remaining() > 0);
    Require(in.ReadWord() == "Image:" && in.ReadInt() == k);
    const int n = in.ReadInt();
    Require(n >= 1 && static_cast<std::size_t>(n) <= in.Remaining());
    JOBFILESECTION s;
    for (int j = 1; j <= n; ++j)
    {
      JOBFILEENTRY e;
      Require(in.ReadWord() == "Block:" && in.ReadInt() == j);
      if (n > 1)
        e.member = ReadFlag(in) == 1;
      // A set's first entry is its head, which stands on the media.
      Require(j > 1 || e.member);
      if (isTemplate)
        ReadEmbeddedBlock(in, e);
      e.rec = ReadPlacedImage(in, &e.path, readColorList);
      s.entries.push_back(std::move(e));
    }
    c.sections.push_back(std::move(s));
  }
  std::string first;
  if (in.TryReadWord(&first))
  {
    c.strTemplatePath = first + in.ReadRestOfLine();
    Require(c.strTemplatePath.size() <= MAX_PATH_TEXT);
  }
  return c;
}

SharedImage MakeEmbeddedImage(std::string_view bytes, const JOBFILEENTRY& e)
{
  auto image = std::make_shared<CTiledImage>();
  image->AllocateTiles(e.embedWidth, e.embedHeight, e.embedBits, 4, 0, 0);
  SetLightGrayPalette(image.get());
  const std::size_t rowBytes = static_cast<std::size_t>(e.embedWidth) + 8;
  std::vector<BYTE> row(rowBytes);
  for (int y = 0; y < e.embedHeight; ++y)
  {
    std::copy_n(bytes.data() + e.embedOffset + rowBytes * static_cast<std::size_t>(y), rowBytes, row.begin());
    image->WriteRow(row.data(), y);
  }
  return image;
}

std::string ReadWholeFile(const std::string& path)
{
  CFile file;
  CFileException error;
  if (!file.Open(path, CFile::modeRead, &error))
    throw CFileException(error.m_cause, path, error.m_lOsError);
  const std::int64_t length = file.GetLength();
  if (length < 0 || static_cast<std::uint64_t>(length) > MAX_JOB_FILE)
    throw IDS_FILE_BAD_DATA;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  std::size_t done = 0;
  while (done < bytes.size())
  {
    UINT got = file.Read(bytes.data() + done, static_cast<UINT>(std::min<std::size_t>(bytes.size() - done, 1u << 30)));
    if (got == 0)
      break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool HasPsExtension(const std::string& path)
{
  std::string ext = std::filesystem::path(path).extension().string();
  return EqualNoCase(ext, ".ps");
}

// The nearest record of a list (the last one appended so far) with the path.
CPlacedImage* FindByPath(CPlacedImage* list, const std::string& path)
{
  CPlacedImage* found = nullptr;
  for (CPlacedImage* v = list; v; v = v->m_pNext)
    if (!v->IsMark() && v->m_pszFileName && *v->m_pszFileName == path)
      found = v;
  return found;
}

// Appends in constant time by keeping the list's last link.
class CListTail
{
public:
  explicit CListTail(CPlacedImage*& head) : m_link(&head)
  {
    while (*m_link)
      m_link = &(*m_link)->m_pNext;
  }
  void Append(CPlacedImage* r)
  {
    r->m_pNext = nullptr;
    *m_link = r;
    m_link = &r->m_pNext;
  }

private:
  CPlacedImage** m_link;
};

// A section standing for pages of one PostScript file: the file is imported
// again with the pages of its entries, in the file's order, and each new
// page record takes the layout read for its page (group numbers included) and
// its entry's place in the list, so that the drawing order and the file come
// back the same whenever the job is opened. Removed pages stay removed
// pages of the new set.
void ReadPostScriptPageSet(CJobLayout& staging, JOBFILESECTION& s, CListTail& images, CListTail& removed)
{
  staging.m_anChosenPages.clear();
  for (const JOBFILEENTRY& e : s.entries)
    if (e.member)
      staging.m_anChosenPages.push_back(e.rec->m_nPage);
  staging.m_nChosenPages = static_cast<int>(staging.m_anChosenPages.size());
  // The import puts its records at the head of the list, mirrored when the
  // job mirrors new images; each page's own mirror comes from its entry.
  CPlacedImage* const before = staging.m_pImages;
  const BOOL mirror = staging.m_bMirror;
  staging.m_bMirror = FALSE;
  try
  {
    staging.AddImageFile(s.entries.front().path, FALSE);
  }
  catch (...)
  {
    staging.m_bMirror = mirror;
    throw;
  }
  staging.m_bMirror = mirror;
  std::vector<CPlacedImage*> pages;
  for (CPlacedImage* v = staging.m_pImages; v != before; v = v->m_pNext)
    pages.push_back(v);
  staging.m_pImages = before;
  // The import pushed them at the head: oldest, the first chosen page, last.
  std::reverse(pages.begin(), pages.end());

  CPlacedImage* head = nullptr;
  for (const JOBFILEENTRY& e : s.entries)
  {
    if (!e.member)
      continue;
    auto page = std::find_if(pages.begin(), pages.end(),
                             [&](const CPlacedImage* v) { return v && v->m_nPage == e.rec->m_nPage; });
    if (page == pages.end())
      continue;
    CPlacedImage* v = *page;
    *page = nullptr;
    CopyPlacedImageSettings(e.rec.get(), v);
    v->m_nGroup = e.rec->m_nGroup;
    v->m_pGroupStack = e.rec->m_pGroupStack;
    // The display image as the page was shown: mirrored, then turned.
    if (v->m_pImage && v->m_bMirror)
      v->m_pImage = CJobLayout::MirrorCopy(v->m_pImage.get(), FALSE);
    if (v->m_pImage && v->m_nImageAngle != 0)
      v->m_pImage = CJobLayout::RotateImage(v->m_pImage.get(), v->m_nImageAngle);
    v->m_pRotatedImage.reset();
    staging.UpdateViewRect(v);
    staging.MakeRotatedImage(v);
    images.Append(v);
    if (!head)
      head = v->m_pTileHead;
  }
  // Records the file had no entry for (a page the import could not give
  // twice) keep the place the import gave them.
  for (CPlacedImage* v : pages)
    if (v)
      images.Append(v);
  if (!head)
    return;
  for (JOBFILEENTRY& e : s.entries)
    if (!e.member)
    {
      e.rec->m_pTileHead = head;
      staging.UpdateViewRect(e.rec.get());
      removed.Append(e.rec.release());
    }
}

} // namespace

JOBFILEHEADER ReadJobFileHeader(const std::string& path)
{
  const std::string bytes = ReadWholeFile(path);
  CJobTextReader in(bytes);
  return ReadHeaderLines(in);
}

SharedImage CJobLayout::LoadRecordImage(CPlacedImage* p, const std::string& path, const std::string& templatePath) const
{
  std::string check = path;
  if (p->m_nColorMode == 2 && !p->m_pColorList.empty() && !p->m_pColorList.front().m_pszName.empty())
    check = p->m_pColorList.front().m_pszName;
  SharedFile probe = OpenSharedFile(check);
  if (!probe)
  {
    SharedImage embedded;
    if (m_bTemplate && !templatePath.empty() && LoadEmbeddedImageFrom(templatePath, path, &embedded))
    {
      p->m_pFile.reset();
      p->m_pszFileName = std::make_shared<std::string>(path);
      return embedded;
    }
    // Reported with the path, never used.
    ThrowFileException(CFileException::fileNotFound, check, ENOENT);
  }
  // The display copy the import made, so the job shows as it was saved: a
  // preview load is a thumbnail for some formats (a TIFF's is of a few
  // kilobytes). A PostScript file is rendered at its defaults, without the
  // import's questions.
  auto load = [this](const std::string& file, CTiledImage* image) {
    if (CImageFile::GetFileType(file.c_str()) == IMAGEFILE_POSTSCRIPT)
      LoadRecordPreview(file, image);
    else
      m_loader(file, image);
  };
  auto loaded = std::make_shared<CTiledImage>();
  load(check, loaded.get());
  SharedImage image = loaded;
  if (m_bTemplate)
    MakeDisplayImage(image);
  p->m_pFile = OpenSharedFile(path);
  if (!p->m_pFile && p->m_nColorMode != 2)
    ThrowFileException(CFileException::fileNotFound, path, ENOENT);
  p->m_pszFileName = std::make_shared<std::string>(path);
  if (p->m_nColorMode == 2 && !m_bTemplate)
  {
    // The planes named after the first, composed with their inks.
    p->m_pCombineImages = {image};
    for (std::size_t i = 1; i < p->m_pColorList.size(); ++i)
    {
      auto plane = std::make_shared<CTiledImage>();
      load(p->m_pColorList[i].m_pszName, plane.get());
      p->m_pCombineImages.push_back(plane);
    }
    if (SharedImage composed = ComposeCombineImage(p))
      image = composed;
  }
  if (p->m_bMirror)
    image = MirrorCopy(image.get(), FALSE);
  if (p->m_nImageAngle != 0)
    image = RotateImage(image.get(), p->m_nImageAngle);
  return image;
}

BOOL CJobLayout::LoadEmbeddedImageFrom(const std::string& templatePath, const std::string& fileName,
                                       SharedImage* image) const
{
  std::string bytes;
  try
  {
    bytes = ReadWholeFile(templatePath);
  }
  catch (...)
  {
    return FALSE;
  }
  JOBFILECONTENT c = ParseJobFile(bytes, true, false);
  for (const JOBFILESECTION& s : c.sections)
    for (const JOBFILEENTRY& e : s.entries)
      if (e.embedWidth > 0 && EqualNoCase(e.path, fileName))
      {
        *image = MakeEmbeddedImage(bytes, e);
        return TRUE;
      }
  return FALSE;
}

BOOL CJobLayout::LoadEmbeddedImage(const std::string& fileName, SharedImage* image) const
{
  try
  {
    return LoadEmbeddedImageFrom(m_pHost->GetJobTitle(), fileName, image);
  }
  catch (int)
  {
    return FALSE; // a damaged template holds no image to find
  }
}

void CJobLayout::ReadJobFile(const std::string& path, BOOL bTemplate)
{
  ReadJobBytes(ReadWholeFile(path), path, bTemplate);
}

void CJobLayout::ReadJobBytes(const std::string& bytes, const std::string& path, BOOL bTemplate)
{
  JOBFILECONTENT c = ParseJobFile(bytes, bTemplate != FALSE, true);

  // The settings the file gives; the print-mark part only a job has.
  JOBSETTINGS settings = CurrentSettings();
  settings.dMediaWidth = c.header.dMediaWidth;
  settings.dLeftMargin = c.header.dLeftMargin;
  settings.dRightMargin = c.header.dRightMargin;
  settings.dAutoTileOverlap = c.header.dAutoTileOverlap;
  settings.dTestBarDis = c.header.dTestBarDis;
  settings.nTestBarColor = c.header.nTestBarColor;
  settings.nTestBarPos = c.header.nTestBarPos;
  settings.dTestBarWidth = c.header.dTestBarWidth;
  settings.bMirror = c.bMirror;
  settings.dImageMarginLeft = c.margins[0];
  settings.dImageMarginRight = c.margins[1];
  settings.dImageMarginTop = c.margins[2];
  settings.dImageMarginBottom = c.margins[3];
  if (c.bHasMarks)
  {
    settings.bPrintMarksDefault = c.bPrintMarksDefault;
    settings.strHeadText = c.strHead;
    settings.strFootText = c.strFoot;
    settings.dMarkDistance = c.dMarkDistance;
    settings.dMarkFontSize = c.dMarkFontSize;
    settings.dMarkLineGap = c.dMarkLineGap;
  }

  // Everything is built in a staging layout with this one's canvas and
  // loader, and taken over only at the end.
  CJobLayout staging(settings, m_nCanvasDpi, std::max(c.nCanvasHeight, 1));
  staging.m_loader = m_loader;
  staging.m_bTemplate = m_bTemplate;
  staging.m_nLastGroup = c.bHasLastGroup ? c.nLastGroup : m_nLastGroup;

  CListTail images(staging.m_pImages);
  CListTail removed(staging.m_pRemovedTiles);
  for (JOBFILESECTION& s : c.sections)
  {
    const bool set = s.entries.size() > 1;
    CPlacedImage* first = s.entries.front().rec.get();
    const std::string& firstPath = s.entries.front().path;

    // The pages of a PostScript file are imported again, each taking the
    // layout read for its page.
    if (set && HasPsExtension(firstPath) && first->m_nColorMode != 2 && first->m_nPage > 0)
    {
      ReadPostScriptPageSet(staging, s, images, removed);
      continue;
    }

    for (std::size_t j = 0; j < s.entries.size(); ++j)
    {
      JOBFILEENTRY& e = s.entries[j];
      CPlacedImage* r = e.rec.get();
      r->m_pTileHead = set ? first : nullptr;
      staging.UpdateViewRect(r);
      if (!e.member)
      {
        removed.Append(e.rec.release());
        continue;
      }
      if (j > 0)
      {
        r->m_pszFileName = first->m_pszFileName;
        r->m_pFile = first->m_pFile;
        r->m_pImage = first->m_pImage;
        if (r->m_nColorMode == 2)
          r->m_pCombineImages = first->m_pCombineImages;
      }
      else if (bTemplate && e.embedWidth > 0)
      {
        r->m_pszFileName = std::make_shared<std::string>(e.path);
        r->m_pImage = MakeEmbeddedImage(bytes, e);
      }
      else if (CPlacedImage* same = FindByPath(staging.m_pImages, e.path))
      {
        r->m_pszFileName = same->m_pszFileName;
        if (!bTemplate)
          r->m_pFile = same->m_pFile;
        r->m_pImage = staging.GetImageForAngle(r, same, FALSE);
      }
      else if (bTemplate)
        r->m_pszFileName = std::make_shared<std::string>(e.path);
      else
        r->m_pImage = staging.LoadRecordImage(r, e.path, path);
      staging.MakeRotatedImage(r);
      images.Append(e.rec.release());
    }
  }

  // The canvas holds every record, whatever length the file gave.
  for (const CPlacedImage* v = staging.m_pImages; v; v = v->m_pNext)
  {
    const double bottom = v->m_dY + v->m_dHeight + v->m_dMarginBottom;
    if (bottom > staging.GetCanvasLength())
      staging.m_nCanvasHeight =
        TruncateCount(std::min(bottom * m_nCanvasDpi / 2.54 + 10, static_cast<double>(JOB_MAX_CANVAS_HEIGHT)));
  }
  staging.m_nCanvasHeight = std::max(staging.m_nCanvasHeight, 1);

  // Take it over.
  FreePlacedImageList(m_pImages);
  FreePlacedImageList(m_pRemovedTiles);
  std::swap(m_pImages, staging.m_pImages);
  std::swap(m_pRemovedTiles, staging.m_pRemovedTiles);
  m_aSelBlocks.clear();
  ApplySettings(settings);
  m_nCanvasHeight = staging.m_nCanvasHeight;
  m_nLastGroup = staging.m_nLastGroup;

  m_pSelImage = m_pSelGroup = nullptr;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (!v->IsMark())
    {
      (v->m_nGroup > 0 ? m_pSelGroup : m_pSelImage) = v;
      break;
    }
  m_pHost->UpdateScrollSizes();

  // A background template that does not load is reported; the job stands.
  if (!c.strTemplatePath.empty())
  {
    m_szTemplatePath = c.strTemplatePath;
    try
    {
      ReadTemplateFile(c.strTemplatePath);
    }
    catch (...)
    {
      m_pHost->ReportFailure(std::current_exception());
    }
  }
  m_pHost->UpdatePositionBar();
  m_pHost->InvalidateLayout();
}

void CJobLayout::ReadTemplateFile(const std::string& path)
{
  const std::string bytes = ReadWholeFile(path);
  JOBFILECONTENT c = ParseJobFile(bytes, true, false);

  CPlacedImage* list = nullptr;
  struct ListGuard
  {
    CPlacedImage*& list;
    ~ListGuard() { FreePlacedImageList(list); }
  } guard{list};
  CListTail tail(list);
  for (JOBFILESECTION& s : c.sections)
  {
    const bool set = s.entries.size() > 1;
    CPlacedImage* first = s.entries.front().rec.get();
    for (std::size_t j = 0; j < s.entries.size(); ++j)
    {
      JOBFILEENTRY& e = s.entries[j];
      // A background's removed tiles are not kept: no set of the job could
      // claim them.
      if (!e.member)
        continue;
      CPlacedImage* r = e.rec.get();
      r->m_pTileHead = set ? first : nullptr;
      UpdateViewRect(r);
      if (j > 0)
      {
        r->m_pszFileName = first->m_pszFileName;
        r->m_pImage = first->m_pImage;
      }
      else if (e.embedWidth > 0)
      {
        r->m_pszFileName = std::make_shared<std::string>(e.path);
        r->m_pImage = MakeEmbeddedImage(bytes, e);
      }
      else if (CPlacedImage* same = FindByPath(list, e.path))
      {
        r->m_pszFileName = same->m_pszFileName;
        r->m_pImage = GetImageForAngle(r, same, TRUE);
      }
      else
        r->m_pszFileName = std::make_shared<std::string>(e.path);
      tail.Append(e.rec.release());
      // The turned image: shared within the background, else made.
      if (r->m_nAngle != r->m_nImageAngle && r->m_pImage)
      {
        r->m_pRotatedImage = FindImageAtAngle(list, r, r->m_nAngle, false);
        if (!r->m_pRotatedImage)
          r->m_pRotatedImage = RotateImage(r->m_pImage.get(), r->m_nAngle - r->m_nImageAngle);
      }
    }
  }
  if (c.nCanvasHeight > m_nCanvasHeight)
  {
    m_nCanvasHeight = c.nCanvasHeight;
    m_pHost->UpdateScrollSizes();
  }
  std::swap(m_pTemplateImages, list);
  m_pHost->InvalidateLayout();
}

void CJobLayout::LoadTemplate(const std::string& path)
{
  if (m_pTemplateImages && EqualNoCase(path, m_szTemplatePath))
    return;
  ReadTemplateFile(path);
  m_szTemplatePath = path;
}
