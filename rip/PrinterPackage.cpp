#include "rip/PrinterPackage.h"

#include "color/ColorDataText.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/SafeSave.h"
#include "rip/PrinterRegistry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using colortext::EqualsNoCase;
using colortext::FormatFixed;

namespace {

constexpr char kVersion[] = "001";
constexpr int kMaxSteps = 20;
constexpr std::size_t kCopyChunk = 1 << 20;
// Files of an install written before the first of them is committed.
constexpr std::size_t kFilesUnderWay = 32;

bool IsTokenBlank(int c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The text part of a package read as whitespace-separated tokens, refusing
// a token longer than a name may be rather than cutting it.
class CPackageTokens
{
public:
  explicit CPackageTokens(std::istream& in) : m_in(in) {}

  bool Next(std::string& token)
  {
    token.clear();
    int c = m_in.get();
    while (c != EOF && IsTokenBlank(c))
      c = m_in.get();
    for (; c != EOF && !IsTokenBlank(c); c = m_in.get())
    {
      if (token.size() == PRINTER_MAX_NAME)
        return false;
      token.push_back(static_cast<char>(c));
    }
    m_in.clear();
    m_end = static_cast<std::uint64_t>(m_in.tellg());
    if (c != EOF)
      --m_end; // the blank after the token is not part of it
    return !token.empty();
  }

  bool NextInt(int& value)
  {
    std::string token;
    if (!Next(token))
      return false;
    colortext::CTokenReader reader(token);
    return reader.NextInt(value);
  }

  // Where the last token read ends.
  std::uint64_t End() const { return m_end; }

private:
  std::istream& m_in;
  std::uint64_t m_end = 0;
};

std::string Extension(const std::string& name)
{
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot + 1);
}

// The folder of the printer folder a packed file installs into, "" when it
// is not installed.
std::string DestinationFolder(const std::string& name)
{
  const std::string ext = Extension(name);
  if (EqualsNoCase(ext, "clr"))
    return "clr/";
  if (EqualsNoCase(ext, "icm"))
    return "profile/output/";
  return "";
}

// A file being replaced: what fill writes goes to a temporary made
// exclusively beside it, whose pages the kernel starts writing out at once;
// Commit waits for them to be on the disc and renames the temporary over the
// file. Several replacements under way let the disc write them together
// instead of one wait for each. The temporary goes on any failure, and with
// an object never committed.
class CReplacement
{
public:
  CReplacement() = default;
  CReplacement(const CReplacement&) = delete;
  CReplacement& operator=(const CReplacement&) = delete;
  ~CReplacement() { Abandon(); }

  template <class Fill>
  bool Begin(const std::string& path, Fill&& fill)
  {
    try
    {
      m_strPath = path;
      m_strTarget = ResolveWriteTarget(path);
      m_strTemp = PrepareTempFor(m_strTarget);
      if (!m_file.Open(m_strTemp, CFile::modeWrite | CFile::modeCreateExclusive))
      {
        m_strTemp.clear();
        return false;
      }
      if (!fill(m_file))
      {
        Abandon();
        return false;
      }
    }
    catch (const CFileException&)
    {
      Abandon();
      return false;
    }
    StartWriteback(m_strTemp);
    return true;
  }

  bool Commit()
  {
    try
    {
      m_file.Flush();
      m_file.Close();
      ReplaceWithTemp(m_strTemp, m_strTarget, m_strPath);
      m_strTemp.clear();
      return true;
    }
    catch (const CFileException&)
    {
      Abandon();
      return false;
    }
  }

private:
  // Asks the kernel to begin writing the file's pages without waiting;
  // the flush before the rename then finds them on their way.
  static void StartWriteback(const std::string& path)
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
      return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
  }

  void Abandon()
  {
    m_file.Close();
    if (!m_strTemp.empty())
    {
      std::error_code ec;
      fs::remove(m_strTemp, ec);
      m_strTemp.clear();
    }
  }

  std::string m_strPath, m_strTarget, m_strTemp;
  CFile m_file;
};

template <class Fill>
bool WriteReplacing(const std::string& path, Fill&& fill)
{
  CReplacement replacement;
  return replacement.Begin(path, std::forward<Fill>(fill)) && replacement.Commit();
}

void WriteAll(CFile& file, std::string_view bytes)
{
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

// Copies count bytes from in to file in pieces; false when in ends early.
bool CopyBytes(std::istream& in, CFile& file, std::uint64_t count, std::vector<char>& buffer)
{
  while (count)
  {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
    in.read(buffer.data(), static_cast<std::streamsize>(piece));
    if (static_cast<std::size_t>(in.gcount()) != piece)
      return false;
    file.Write(buffer.data(), static_cast<UINT>(piece));
    count -= piece;
  }
  return true;
}

// Copies count bytes at offset of the package (from) to the start of the
// new file at path inside the kernel, without passing them through this
// process: -1 when the kernel cannot copy between these files (nothing was
// written; the caller copies through its buffer), 0 when the package ends
// early or a write fails, 1 done.
int CopyInKernel(int from, std::uint64_t offset, const std::string& path, std::uint64_t count)
{
  if (from < 0)
    return -1;
  const int to = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (to < 0)
    return -1;
  auto in = static_cast<off_t>(offset);
  std::uint64_t done = 0;
  int result = 1;
  while (done < count)
  {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, 1u << 30));
    const ssize_t n = ::copy_file_range(from, &in, to, nullptr, piece, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
    {
      const bool unsupported =
        n < 0 && !done && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP);
      result = unsupported ? -1 : 0;
      break;
    }
    done += static_cast<std::uint64_t>(n);
  }
  if (::close(to) != 0 && result == 1)
    result = 0;
  return result;
}

// One packed file as the checks left it.
struct PackedFile
{
  std::string strName;
  std::string strFolder;   // "" not installed
  std::uint64_t nStart = 0;
  std::uint32_t nSize = 0;
  std::optional<std::string> strText; // .clr: the text to install
  std::string strStoredPrinter;       // .clr: the name it carried, when rewritten
};

struct PackageContents
{
  std::string strPrinter, strModel, strLibrary;
  int nChannels = 0;
  std::vector<PackedFile> files;
};

// Reads and checks the whole package; false when any part fails.
bool ReadPackage(std::ifstream& in, std::uint64_t size, PackageContents& out)
{
  CPackageTokens tokens(in);
  std::string version;
  int count = -1;
  if (!tokens.Next(version) || !tokens.Next(out.strPrinter) || !tokens.Next(out.strModel) ||
      !tokens.Next(out.strLibrary) || !tokens.NextInt(out.nChannels) || !tokens.NextInt(count))
    return false;
  if (!IsPlainFileName(out.strPrinter) || !IsPlainFileName(out.strModel) || !IsPlainFileName(out.strLibrary))
    return false;
  if (out.nChannels < 1 || out.nChannels > PACKAGE_MAX_CHANNELS || count < 0 ||
      static_cast<std::uint64_t>(count) * 4 > size)
    return false;
  for (int i = 0; i < count; ++i)
  {
    PackedFile file;
    if (!tokens.Next(file.strName) || !IsPlainFileName(file.strName))
      return false;
    file.strFolder = DestinationFolder(file.strName);
    out.files.push_back(std::move(file));
  }
  if (!count)
    return true;

  // The size table, then the bodies back from it, all behind the text part.
  const std::uint64_t table = size - static_cast<std::uint64_t>(count) * 4;
  std::vector<unsigned char> sizes(static_cast<std::size_t>(count) * 4);
  in.clear();
  in.seekg(static_cast<std::streamoff>(table));
  if (!in.read(reinterpret_cast<char*>(sizes.data()), static_cast<std::streamsize>(sizes.size())))
    return false;
  std::uint64_t end = table;
  for (int i = count - 1; i >= 0; --i)
  {
    const unsigned char* b = &sizes[static_cast<std::size_t>(i) * 4];
    const std::uint32_t s = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    if (s > end || end - s < tokens.End())
      return false;
    end -= s;
    out.files[static_cast<std::size_t>(i)].nStart = end;
    out.files[static_cast<std::size_t>(i)].nSize = s;
  }

  // Each colour-data file reads whole, and its text with the package's
  // printer name is made now, so that installing cannot fail half way on it.
  for (PackedFile& file : out.files)
  {
    if (!EqualsNoCase(Extension(file.strName), "clr"))
      continue;
    if (file.nSize > colortext::kMaxFileSize)
      return false;
    std::string body(file.nSize, '\0');
    in.seekg(static_cast<std::streamoff>(file.nStart));
    if (!in.read(body.data(), static_cast<std::streamsize>(body.size())))
      return false;
    std::string rewritten;
    const int result = RewriteColorDataPrinter(body, out.strPrinter, rewritten, file.strStoredPrinter);
    if (result < 0)
      return false;
    file.strText = result ? std::move(rewritten) : std::move(body);
    if (!result)
      file.strStoredPrinter.clear();
  }
  return true;
}

std::vector<std::string> FilesToReset(const std::string& folder)
{
  std::vector<std::string> icm, icc, clr;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder + "profile/output", ec))
  {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file(ec) && !entry.is_symlink(ec))
      continue;
    if (EqualsNoCase(Extension(name), "icm") && !EqualsNoCase(name, "DefaultCMYK.icm"))
      icm.push_back(entry.path().string());
    else if (EqualsNoCase(Extension(name), "icc"))
      icc.push_back(entry.path().string());
  }
  for (const auto& entry : fs::directory_iterator(folder + "clr", ec))
    if ((entry.is_regular_file(ec) || entry.is_symlink(ec)) &&
        EqualsNoCase(Extension(entry.path().filename().string()), "clr"))
      clr.push_back(entry.path().string());
  std::vector<std::string> all;
  for (auto* list : {&icm, &icc, &clr})
  {
    std::sort(list->begin(), list->end());
    all.insert(all.end(), list->begin(), list->end());
  }
  return all;
}

} // namespace

const char* PackageResultMessage(PackageResult result)
{
  switch (result)
  {
  case PackageResult::ReadError:
    return PACKAGE_READ_ERROR;
  case PackageResult::OpenFileError:
    return PACKAGE_OPEN_FILE_ERROR;
  case PackageResult::CreateError:
    return PACKAGE_CREATE_ERROR;
  case PackageResult::NameError:
    return PACKAGE_NAME_ERROR;
  default:
    return "";
  }
}

std::string PackedFileName(const std::string& path)
{
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::erase(name, ' ');
  return name;
}

int RewriteColorDataPrinter(std::string_view clr, const std::string& printer, std::string& out, std::string& stored)
{
  colortext::CTokenReader in(clr);
  std::string_view token;
  if (!in.Next(token))
    return -1;
  int version = 1;
  std::string versionText;
  if (EqualsNoCase(token, "Ver2") || EqualsNoCase(token, "Ver3"))
  {
    version = token.back() - '0';
    versionText = std::string(token);
    if (!in.Next(token))
      return -1;
  }
  stored = std::string(token);
  if (EqualsNoCase(stored, printer))
    return 0;

  int channels = 0;
  if (!in.NextInt(channels) || channels < 1 || channels > PACKAGE_MAX_CHANNELS)
    return -1;
  std::string text;
  if (version > 1)
    text += versionText + "\n";
  text += printer + "\t" + std::to_string(channels) + "\n";
  if (!in.Next(token))
    return -1;
  text += std::string(token) + "\n";
  for (int c = 0; c < channels; ++c)
  {
    for (int k = 0; k < 3; ++k)
    {
      if (!in.Next(token))
        return -1;
      text += std::string(token) + " ";
    }
    text += "\n";
  }
  // Numbers: each "%12.4f", a blank between them, the last of a line ends it.
  auto numbers = [&](int n, bool endLine) {
    for (int k = 0; k < n; ++k)
    {
      double v = 0;
      if (!in.NextNumber(v))
        return false;
      text += FormatFixed(v, 12, 4);
      text += endLine && k == n - 1 ? "\n" : " ";
    }
    return true;
  };
  if (!numbers(version == 3 ? 4 : 3, true))
    return -1;
  for (int c = 0; c < channels; ++c)
  {
    int steps = 0;
    if (!in.NextInt(steps) || steps < 1 || steps > kMaxSteps)
      return -1;
    text += std::to_string(steps) + "\n";
    if (version > 1 && !numbers(1, true))
      return -1;
    for (int s = 0; s < steps; ++s)
      if (!numbers(version > 1 ? 5 : 4, true))
        return -1;
  }
  out = std::move(text);
  return 1;
}

void CPrinterPackage::Report(const char* format, const std::string& a, const std::string& b, const std::string& c)
{
  if (!m_progress)
    return;
  const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str(), c.c_str());
  m_strStatus.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
  std::snprintf(m_strStatus.data(), m_strStatus.size(), format, a.c_str(), b.c_str(), c.c_str());
  m_strStatus.pop_back();
  m_progress(m_strStatus);
}

PackageResult CPrinterPackage::Generate(const std::string& path, PrinterPackageHeader& header)
{
  // Every name must come back as the one token the installer reads.
  if (!IsPlainFileName(header.strPrinter) || !IsPlainFileName(header.strModel) ||
      !IsPlainFileName(header.strLibrary) || header.nChannels < 1 || header.nChannels > PACKAGE_MAX_CHANNELS)
    return PackageResult::NameError;
  std::string text = std::string(kVersion) + "\r\n" + header.strPrinter + "\r\n" + header.strModel + "\r\n" +
                     header.strLibrary + "\r\n" + std::to_string(header.nChannels) + "\r\n" +
                     std::to_string(header.astrFiles.size()) + "\r\n";
  for (const std::string& file : header.astrFiles)
  {
    const std::string name = PackedFileName(file);
    if (!IsPlainFileName(name))
      return PackageResult::NameError;
    text += name + "\r\n";
  }

  header.anSizes.assign(header.astrFiles.size(), 0);
  bool unreadable = false;
  std::vector<char> buffer(kCopyChunk);
  const bool written = WriteReplacing(path, [&](CFile& package) {
    WriteAll(package, text);
    std::string table;
    for (std::size_t i = 0; i < header.astrFiles.size(); ++i)
    {
      std::ifstream in(header.astrFiles[i], std::ios::binary);
      std::error_code ec;
      const std::uintmax_t size = fs::file_size(header.astrFiles[i], ec);
      if (!in || ec || size > UINT32_MAX || !CopyBytes(in, package, size, buffer))
      {
        unreadable = true;
        return false;
      }
      header.anSizes[i] = static_cast<std::uint32_t>(size);
      for (int shift = 0; shift < 32; shift += 8)
        table.push_back(static_cast<char>((header.anSizes[i] >> shift) & 0xFF));
    }
    WriteAll(package, table);
    return true;
  });
  if (written)
    return PackageResult::Done;
  return unreadable ? PackageResult::OpenFileError : PackageResult::CreateError;
}

PackageResult CPrinterPackage::Install(const std::string& path, BOOL reset, BOOL ask)
{
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  PackageContents package;
  if (!in || ec || !ReadPackage(in, size, package))
    return PackageResult::ReadError;

  bool failed = false;
  const std::string folder = GetPrinterFolder();
  CPrinterRegistry registry;
  if (registry.SavePrinterList(package.strPrinter, reset))
    Report("%s added.", package.strPrinter);
  else
    failed = true, Report("%s could not be written.", folder + "PrinterList.txt");
  if (registry.SaveModels(package.strPrinter, package.strModel, package.strLibrary, package.nChannels, reset))
    Report("%s added.", package.strModel);
  else
    failed = true, Report("%s could not be written.", folder + package.strPrinter + ".pmg");

  if (reset)
    for (const std::string& file : FilesToReset(folder))
      if (fs::remove(file, ec))
        Report("%s deleted.", file);
  if (package.files.empty())
    return failed ? PackageResult::WriteFailed : PackageResult::Done;

  bool noToAll = false;
  std::vector<char> buffer(kCopyChunk);
  // The bodies go from the package to their files inside the kernel where
  // it can; the stream is the way when it cannot.
  const int packageFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const struct Closer
  {
    int fd;
    ~Closer()
    {
      if (fd >= 0)
        ::close(fd);
    }
  } closer{packageFd};
  // Files written and not yet committed, in package order; each is reported
  // when it is committed, so the lines come in the same order as one file
  // at a time would give them, and every question after the lines of the
  // files before it.
  struct PENDING
  {
    const PackedFile* file;
    std::string destination;
    std::unique_ptr<CReplacement> replacement; // null: could not be written
  };
  std::deque<PENDING> pending;
  auto commitFirst = [&] {
    PENDING& p = pending.front();
    if (!p.replacement || !p.replacement->Commit())
    {
      failed = true;
      Report("%s could not be written.", p.destination);
    }
    else
    {
      Report("%s added.", p.destination);
      if (!p.file->strStoredPrinter.empty())
        Report("Changed Printer Name in %s from %s to %s .", p.file->strName, p.file->strStoredPrinter,
               package.strPrinter);
    }
    pending.pop_front();
  };
  auto commitAll = [&] {
    while (!pending.empty())
      commitFirst();
  };
  for (const PackedFile& file : package.files)
  {
    if (file.strFolder.empty())
      continue;
    const std::string destination = folder + file.strFolder + file.strName;
    if (ask)
    {
      // Whether it exists is asked of the disc as one file at a time would
      // leave it: the files before are in place first.
      commitAll();
      if (fs::exists(destination, ec))
      {
        if (noToAll)
          continue;
        const OverwriteAnswer answer = m_question ? m_question(destination) : OverwriteAnswer::Closed;
        if (answer == OverwriteAnswer::NoToAll)
          noToAll = true;
        if (answer != OverwriteAnswer::Yes && answer != OverwriteAnswer::YesToAll)
          continue;
        if (answer == OverwriteAnswer::YesToAll)
          ask = FALSE;
      }
    }
    fs::create_directories(folder + file.strFolder, ec);
    auto replacement = std::make_unique<CReplacement>();
    const bool written = replacement->Begin(destination, [&](CFile& out) {
      if (file.strText)
      {
        WriteAll(out, *file.strText);
        return true;
      }
      const int copied = CopyInKernel(packageFd, file.nStart, out.GetFilePath(), file.nSize);
      if (copied >= 0)
        return copied == 1;
      in.clear();
      in.seekg(static_cast<std::streamoff>(file.nStart));
      return CopyBytes(in, out, file.nSize, buffer);
    });
    if (!written)
      replacement.reset();
    pending.push_back({&file, destination, std::move(replacement)});
    if (pending.size() >= kFilesUnderWay)
      commitFirst();
  }
  commitAll();
  if (failed)
    return PackageResult::WriteFailed;
  Report("%s %s has been installed on your computer .", package.strPrinter, package.strModel);
  return PackageResult::Done;
}
