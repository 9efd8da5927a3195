// CPrintSourceCache: the entry list, the conversion thread and the rectangle
// reads (contract in PrintSourceCache.h).
#include "rip/PrintSourceCache.h"

#include "fileio/IccTiffReader.h"
#include "fileio/ImageFile.h"
#include "fileio/PostScript.h"
#include "imaging/TiledImage.h"
#include "platform/core/SafeSave.h"
#include "platform/core/StringIds.h"
#include "platform/core/SystemInfo.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr auto kWaitSlice = std::chrono::milliseconds(100);
// The conversion thread looks for work at least this often even when nobody
// wakes it.
constexpr auto kIdleSlice = std::chrono::milliseconds(410);

bool SameFileName(const std::string& a, const std::string& b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Distinguishes the private folders of caches alive at once in one process.
std::atomic<int> g_nCacheSerial{0};

// A cache's private folder under the user's cache folder is
// "print-<process id>-<serial>".
constexpr char kFolderPrefix[] = "print-";

// The process id in name when name is a private folder's name; 0 otherwise.
long FolderProcess(const std::string& name)
{
  const std::size_t prefix = sizeof kFolderPrefix - 1;
  const std::size_t dash = name.find('-', prefix);
  auto digits = [&name](std::size_t from, std::size_t to) {
    return to > from && to - from <= 10 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(from), name.begin() + static_cast<std::ptrdiff_t>(to),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  if (name.rfind(kFolderPrefix, 0) != 0 || dash == std::string::npos || !digits(prefix, dash) ||
      !digits(dash + 1, name.size()))
    return 0;
  return std::stol(name.substr(prefix, dash - prefix));
}

// A print killed while it ran (its cache never destroyed) leaves its folder,
// with the converted sources in it; nothing else would ever remove it. The
// folders of processes that still run stay: this program's own (another
// print may be using one) and those of other instances.
void RemoveFoldersOfEndedPrints()
{
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator it(GetUserCacheFolder(), ec), end; !ec && it != end; it.increment(ec))
  {
    const long pid = FolderProcess(it->path().filename().string());
    if (pid == 0 || pid == GetCurrentProcessId() || ProcessExists(pid))
      continue;
    std::error_code statusError, removeError;
    if (it->symlink_status(statusError).type() == fs::file_type::directory)
      fs::remove_all(it->path(), removeError);
  }
}

// Whether a converted image of these sides is read into memory whole.
bool HeldInMemory(int width, int height, int references)
{
  const std::int64_t bytes = static_cast<std::int64_t>(width) * height * 3;
  return bytes < PRINTSOURCE_MEMORY_LIMIT ||
         (bytes < PRINTSOURCE_SHARED_MEMORY_LIMIT && references > PRINTSOURCE_SHARED_REFERENCES);
}

// A PostScript page named without a resolution is rendered at the
// interpreter's own.
constexpr double kPostScriptDefaultDpi = 72;

} // namespace

bool PRINTSOURCE::SameEntry(const PRINTSOURCE& other) const
{
  return SameFileName(strFile, other.strFile) && std::max(nPage, 1) == std::max(other.nPage, 1) &&
         dXRes == other.dXRes && dYRes == other.dYRes;
}

// The file of a raw conversion in progress, open for reading, and the rows
// it holds so far (under the cache's lock).
struct CPrintSourceCache::PartialFile
{
  int fd = -1;
  RAWHEADER header;
  int nRows = 0;

  PartialFile() = default;
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  ~PartialFile()
  {
    if (fd >= 0)
      ::close(fd);
  }

  // Every row of the image the inclusive rows y0..y1 touch is on the file.
  bool Holds(int y0, int y1) const
  {
    const int last = std::min(y1, header.nHeight - 1);
    return last < std::max(y0, 0) || last < nRows;
  }

  // The inclusive rectangle as CImageFile::ReadRect gives it from the
  // finished file: outside the image zero.
  std::unique_ptr<CRawImage> ReadRect(int x0, int y0, int x1, int y1) const
  {
    constexpr std::int64_t kMaxSide = std::int64_t(1) << 24;
    const std::int64_t w = std::int64_t(x1) - x0 + 1, h = std::int64_t(y1) - y0 + 1;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
      throw IDS_FILE_BAD_DATA;
    const std::int64_t bpp = header.nBytesPerPixel;
    std::unique_ptr<BYTE[]> pixels(new BYTE[static_cast<std::size_t>(w * h * bpp)]());
    const std::int64_t cx0 = std::max<std::int64_t>(x0, 0), cx1 = std::min<std::int64_t>(x1, header.nWidth - 1);
    for (std::int64_t i = 0; cx0 <= cx1 && i < h; ++i)
    {
      const std::int64_t y = y0 + i;
      if (y < 0 || y >= header.nHeight)
        continue;
      BYTE* to = pixels.get() + (i * w + (cx0 - x0)) * bpp;
      std::size_t left = static_cast<std::size_t>((cx1 - cx0 + 1) * bpp);
      off_t at = static_cast<off_t>(RAW_HEADER_SIZE + (y * header.nWidth + cx0) * bpp);
      while (left > 0)
      {
        const ssize_t got = ::pread(fd, to, left, at);
        if (got < 0 && errno == EINTR)
          continue;
        if (got <= 0)
          throw IDS_FILE_BAD_DATA;
        to += got;
        at += got;
        left -= static_cast<std::size_t>(got);
      }
    }
    auto image = std::make_unique<CRawImage>();
    image->Attach(static_cast<int>(w), static_cast<int>(h), header.nBytesPerPixel, nullptr, RAW_HEADER_SIZE,
                  header.nKind, std::move(pixels));
    return image;
  }
};

struct CPrintSourceCache::Entry
{
  PRINTSOURCE source;
  std::string strConverted; // set with bReady
  bool bTemporary = false;  // strConverted is the cache's own file
  bool bRequested = false;
  bool bReady = false;
  bool bFailed = false;
  bool bConverting = false; // the conversion thread works on it outside the lock
  std::shared_ptr<const CRawImage> pImage; // the whole image when in memory
  // While a raw conversion runs: its file and the rows readable so far.
  std::shared_ptr<PartialFile> pPartial;
  std::exception_ptr failure;
  int nReferences = 0;
  // Advances with every reset, so a conversion that finishes after its entry
  // was released throws its result away instead of reviving the entry.
  unsigned nGeneration = 0;
};

CPrintSourceCache::CPrintSourceCache(std::string tempFolder)
  : m_strTempFolder(std::move(tempFolder)), m_bRemoveEndedFolders(m_strTempFolder.empty())
{
  StartThread();
}

CPrintSourceCache::~CPrintSourceCache()
{
  StopThread();
  for (const auto& entry : m_entries)
    if (entry->bTemporary && !entry->strConverted.empty())
      DeleteTemporary(entry->strConverted);
  if (m_bOwnTempFolder)
  {
    std::error_code ec;
    std::filesystem::remove_all(m_strTempFolder, ec);
  }
}

void CPrintSourceCache::StartThread()
{
  if (m_bThreadRunning)
    return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStop = false;
  }
  m_thread.Start([this] { ConvertThread(); });
  m_bThreadRunning = true;
}

void CPrintSourceCache::StopThread()
{
  if (!m_bThreadRunning)
    return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStop = true;
  }
  m_changed.notify_all();
  // A conversion in progress ends at its next progress step.
  m_thread.Cancel();
  try
  {
    m_thread.Join();
  }
  catch (...)
  {
    // The thread keeps its failures in the entries; nothing else can arrive.
  }
  m_bThreadRunning = false;
}

bool CPrintSourceCache::IsThreadRunning()
{
  return !m_thread.WaitFor(std::chrono::milliseconds(0));
}

void CPrintSourceCache::SetAbortCheck(std::function<bool()> abort)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_abort = std::move(abort);
}

CPrintSourceCache::Entry* CPrintSourceCache::Find(const PRINTSOURCE& source) const
{
  for (const auto& entry : m_entries)
    if (entry->source.SameEntry(source))
      return entry.get();
  return nullptr;
}

CPrintSourceCache::Entry& CPrintSourceCache::FindOrAdd(const PRINTSOURCE& source, int initialReferences)
{
  if (Entry* entry = Find(source))
    return *entry;
  auto entry = std::make_unique<Entry>();
  entry->source = source;
  entry->nReferences = initialReferences;
  m_entries.insert(m_entries.begin(), std::move(entry));
  return *m_entries.front();
}

CPrintSourceCache::Entry* CPrintSourceCache::FindPending() const
{
  for (const auto& entry : m_entries)
    if (entry->bRequested && !entry->bReady && !entry->bFailed && !entry->bConverting)
      return entry.get();
  return nullptr;
}

void CPrintSourceCache::AddRef(const PRINTSOURCE& source)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  if (Entry* entry = Find(source))
    ++entry->nReferences;
  else
    FindOrAdd(source, 1);
}

void CPrintSourceCache::Request(const PRINTSOURCE& source)
{
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    FindOrAdd(source, 1).bRequested = true;
  }
  m_changed.notify_all();
}

std::unique_ptr<CRawImage> CPrintSourceCache::GetRows(const PRINTSOURCE& source, int x0, int y0, int x1, int y1)
{
  std::unique_lock<std::mutex> lock(m_mutex);
  Entry& entry = FindOrAdd(source, 1);
  std::shared_ptr<const PartialFile> partial;
  // Ready, or the rectangle's rows already on the file being converted.
  auto readable = [&] {
    if (!entry.bReady && entry.pPartial && entry.pPartial->Holds(y0, y1))
      partial = entry.pPartial;
    return entry.bReady || partial;
  };
  while (!readable())
  {
    // Requested again when another thread's last release emptied the entry
    // meanwhile, so the wait always has a conversion to end it.
    if (!entry.bRequested)
    {
      entry.bRequested = true;
      m_changed.notify_all();
    }
    if (entry.bFailed)
      std::rethrow_exception(entry.failure);
    if (m_bStop)
      return nullptr;
    if (m_abort)
    {
      // Asked outside the lock: the check may look at anything of the job.
      std::function<bool()> abort = m_abort;
      lock.unlock();
      bool stop = abort();
      lock.lock();
      if (stop)
        return nullptr;
      if (readable())
        break;
    }
    m_changed.wait_for(lock, kWaitSlice);
  }
  std::shared_ptr<const CRawImage> image = entry.pImage;
  std::string converted = entry.strConverted;
  lock.unlock();

  if (partial)
    return partial->ReadRect(x0, y0, x1, y1);
  if (image)
    return image->CopyRect(x0, y0, x1, y1);
  CImageFile reader;
  return reader.ReadRect(converted.c_str(), x0, y0, x1, y1);
}

void CPrintSourceCache::Release(const PRINTSOURCE& source)
{
  std::string remove;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry* entry = Find(source);
    if (!entry || entry->nReferences <= 0)
      return;
    if (--entry->nReferences > 0)
      return;
    if (entry->bTemporary)
      remove = entry->strConverted;
    ResetEntry(*entry);
  }
  if (!remove.empty())
    DeleteTemporary(remove);
}

void CPrintSourceCache::ResetEntry(Entry& entry)
{
  entry.strConverted.clear();
  entry.bTemporary = false;
  entry.bRequested = false;
  entry.bReady = false;
  entry.bFailed = false;
  entry.failure = nullptr;
  entry.pImage.reset();
  entry.pPartial.reset();
  ++entry.nGeneration;
}

PRINTSOURCESTATE CPrintSourceCache::GetState(const PRINTSOURCE& source) const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  PRINTSOURCESTATE state;
  if (const Entry* entry = Find(source))
  {
    state.bFound = true;
    state.bRequested = entry->bRequested;
    state.bReady = entry->bReady;
    state.bFailed = entry->bFailed;
    state.bInMemory = entry->pImage != nullptr;
    state.nReferences = entry->nReferences;
    state.strConverted = entry->strConverted;
  }
  return state;
}

int CPrintSourceCache::GetTempCounter() const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nTempCounter;
}

void CPrintSourceCache::DeleteTemporary(const std::string& path) const
{
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

std::string CPrintSourceCache::NextTempName(const char* extension)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_strTempFolder.empty())
  {
    // Private to this cache: two jobs, or two instances of the program, never
    // share a temporary name.
    m_strTempFolder = GetUserCacheFolder() + kFolderPrefix + std::to_string(GetCurrentProcessId()) + "-" +
                      std::to_string(g_nCacheSerial++) + "/";
    m_bOwnTempFolder = true;
    std::error_code ec;
    std::filesystem::create_directories(m_strTempFolder, ec);
  }
  return m_strTempFolder + "temp" + std::to_string(m_nTempCounter++) + extension;
}

std::string CPrintSourceCache::ConvertSource(const PRINTSOURCE& source, bool& temporary,
                                             const RawRowsWritten& rowsWritten)
{
  const char* src = source.strFile.c_str();
  int type = CImageFile::GetFileType(src);
  // Refuses unknown types before anything is written; a PostScript
  // document has no header of pixels: its page is rendered.
  if (type != IMAGEFILE_POSTSCRIPT)
  {
    CImageFile header;
    header.ReadHeaderInfo(src, type);
  }
  temporary = true;
  std::string target;
  try
  {
    ConvertInto(source, type, target, rowsWritten);
  }
  catch (...)
  {
    // A conversion broken off (a stop) or failed half-way leaves no part of
    // its file behind.
    if (!target.empty())
      DeleteTemporary(target);
    throw;
  }
  if (target.empty())
  {
    temporary = false;
    return source.strFile;
  }
  return target;
}

void CPrintSourceCache::ConvertInto(const PRINTSOURCE& source, int type, std::string& target,
                                    const RawRowsWritten& rowsWritten)
{
  const char* src = source.strFile.c_str();
  switch (type)
  {
  case IMAGEFILE_BMP:
  case IMAGEFILE_ZUT:
    // Readable as they are: no file of the cache's own.
    return;
  case IMAGEFILE_PCX:
    target = NextTempName(".ZUT");
    CImageFile().ConvertPcxToRaw(src, target.c_str());
    break;
  case IMAGEFILE_TIFF:
  {
    target = NextTempName(".ZUT");
    CIccTiffReader reader;
    if (!reader.ConvertToRaw(src, target.c_str(), rowsWritten))
      throw IDS_NOT_SUPPORT_FORMAT;
    break;
  }
  case IMAGEFILE_JPEG:
    target = NextTempName(".ZUT");
    CImageFile().ConvertJpegToRaw(src, target.c_str());
    break;
  case IMAGEFILE_ZUS:
    target = NextTempName(".ZUT");
    CImageFile().ConvertZusToRaw(src, target.c_str(), rowsWritten);
    break;
  case IMAGEFILE_POSTSCRIPT:
  {
    // The placed page at the resolution it is printed at, through the
    // interpreter the import uses.
    CTiledImage page;
    RenderPostScriptPage(source.strFile, source.nPage,
                         static_cast<float>(source.dXRes > 0 ? source.dXRes : kPostScriptDefaultDpi),
                         static_cast<float>(source.dYRes > 0 ? source.dYRes : kPostScriptDefaultDpi), &page);
    target = NextTempName(".bmp");
    CImageFile().Save(target.c_str(), &page, IMAGEFILE_BMP);
    break;
  }
  default:
  {
    CTiledImage image;
    CImageFile loader;
    loader.SetLoadOptions(IMAGELOADOPTIONS{}); // the whole image, whatever the dialogs set
    loader.Load(src, &image, type);
    target = NextTempName(".bmp");
    CImageFile().Save(target.c_str(), &image, IMAGEFILE_BMP);
    break;
  }
  }
}

bool CPrintSourceCache::PublishRows(Entry& entry, unsigned generation, int references, const std::string& path,
                                    int rows)
{
  std::shared_ptr<PartialFile> partial;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (entry.nGeneration != generation || m_bStop)
      return false;
    partial = entry.pPartial;
  }
  if (!partial)
  {
    // Opened once, on the first report: the header is on the file by then.
    auto opened = std::make_shared<PartialFile>();
    opened->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    BYTE bytes[RAW_HEADER_SIZE];
    if (opened->fd < 0 || ::pread(opened->fd, bytes, RAW_HEADER_SIZE, 0) != RAW_HEADER_SIZE)
      return false; // no early reads: GetRows waits for the whole file
    try
    {
      DecodeRawHeader(bytes, opened->header);
    }
    catch (...)
    {
      return false;
    }
    // An image read into memory at the end converts quickly: its readers
    // wait for that.
    if (HeldInMemory(opened->header.nWidth, opened->header.nHeight, references))
      return false;
    partial = std::move(opened);
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (entry.nGeneration != generation)
      return false;
    partial->nRows = std::min(rows, partial->header.nHeight);
    entry.pPartial = partial;
  }
  m_changed.notify_all();
  return true;
}

void CPrintSourceCache::ConvertThread()
{
  // Once per cache that keeps its files under the user's cache folder, on
  // this thread so that a large leftover does not hold up the job's start.
  if (m_bRemoveEndedFolders.exchange(false))
    RemoveFoldersOfEndedPrints();
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;)
  {
    Entry* entry = nullptr;
    while (!m_bStop && !(entry = FindPending()))
      m_changed.wait_for(lock, kIdleSlice);
    if (m_bStop)
      return;
    entry->bConverting = true;
    const PRINTSOURCE source = entry->source;
    const unsigned generation = entry->nGeneration;
    const int references = entry->nReferences;
    lock.unlock();

    std::string converted;
    bool temporary = false;
    std::shared_ptr<const CRawImage> image;
    std::exception_ptr failure;
    try
    {
      // A source that is not read early (held in memory at the end, a file
      // that cannot be opened, released meanwhile) stays so for the whole
      // conversion: ask once, not at every report.
      bool readEarly = true;
      converted = ConvertSource(source, temporary, [&](const std::string& path, int rows) {
        if (!readEarly)
          return;
        readEarly = PublishRows(*entry, generation, references, path, rows);
        if (readEarly)
          RowsReadable(source, rows);
      });
      CImageFile header;
      header.ReadHeaderInfo(converted.c_str(), 0);
      if (HeldInMemory(header.m_nWidth, header.m_nHeight, references))
        image = CImageFile().ReadRect(converted.c_str(), 0, 0, header.m_nWidth - 1, header.m_nHeight - 1);
    }
    catch (...)
    {
      failure = std::current_exception();
      if (temporary && !converted.empty())
        DeleteTemporary(converted);
    }

    lock.lock();
    entry->bConverting = false;
    entry->pPartial.reset();
    if (entry->nGeneration != generation)
    {
      // Released while it was converted: nobody will read or delete it.
      if (!failure && temporary)
        DeleteTemporary(converted);
    }
    else if (failure && m_bStop)
    {
      // Broken off by StopThread: converted anew when the thread runs again.
    }
    else if (failure)
    {
      entry->bFailed = true;
      entry->failure = failure;
    }
    else
    {
      entry->strConverted = converted;
      entry->bTemporary = temporary;
      entry->pImage = std::move(image);
      entry->bReady = true;
    }
    m_changed.notify_all();
  }
}
