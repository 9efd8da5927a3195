#include "platform/core/Profile.h"
#include "platform/core/ProfileWrites.h"
#include "platform/core/SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

enum class LineKind
{
  Other,  // blank, comment or a line without '='
  Section,
  Key,
};

struct ProfileLine
{
  std::string text;  // without its line ending
  std::string eol;   // "\r\n", "\n", or "" for an unterminated last line
  LineKind kind = LineKind::Other;
  std::string name;   // section or key name as spelled, trimmed
  std::string value;  // key value, trimmed and unquoted
};

struct SectionInfo
{
  std::string name;
  std::size_t header = 0;
  std::size_t end = 0;             // first line after the section
  std::vector<std::size_t> keys;   // first line of each distinct key
  std::unordered_map<std::string, std::size_t> keyIndex;  // folded name -> line
};

struct ProfileDocument
{
  std::string bom;
  std::vector<ProfileLine> lines;
  std::string newLine = "\r\n";       // for lines we add
  std::vector<SectionInfo> sections;  // first copy of each section only
  std::unordered_map<std::string, std::size_t> sectionIndex;
};

// Size and inode alone miss a same-size rewrite, and seconds alone miss two
// writes within one second, so all of them identify a file's version.
struct FileStamp
{
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;

  bool operator==(const FileStamp&) const = default;
};

struct CacheEntry
{
  FileStamp stamp;
  std::int64_t readTimeNs = 0;
  ProfileDocument doc;
};

enum class LoadResult
{
  Loaded,
  Missing,
  Failed,  // exists but cannot be read: must not be overwritten blindly
};

// File systems stamp times coarsely (a kernel tick, or whole seconds on some
// network and FAT mounts), so a rewrite shortly after our read can carry the
// very same stamp. Until the file is older than this when read, the cache is
// not trusted and the file is parsed again on each call.
constexpr std::int64_t kRacyWindowNs = 2'000'000'000;
// Tie-method and layer-group files pass through by the hundred; the cache
// only needs to keep the few files read over and over.
constexpr std::size_t kMaxCachedFiles = 64;

std::mutex g_mutex;
std::unordered_map<std::string, CacheEntry> g_cache;
std::string g_profilePath;
std::string g_windowsProfilePath; // empty: the default in the configuration folder

bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s)
{
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Deliberately ASCII only: the C locale's tolower would fold differently
// depending on the user's locale.
std::string Fold(std::string_view s)
{
  std::string folded(s);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

std::string_view Unquote(std::string_view v)
{
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

void ClassifyLine(ProfileLine& line)
{
  std::string_view t = Trim(line.text);
  if (t.empty() || t.front() == ';')
    return;
  if (t.front() == '[')
  {
    std::size_t close = t.find(']');
    std::string_view inner = close == std::string_view::npos ? t.substr(1) : t.substr(1, close - 1);
    line.kind = LineKind::Section;
    line.name = Trim(inner);
    return;
  }
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos)
    return;
  std::string_view key = Trim(t.substr(0, eq));
  if (key.empty())
    return;
  line.kind = LineKind::Key;
  line.name = key;
  line.value = Unquote(Trim(t.substr(eq + 1)));
}

void IndexProfile(ProfileDocument& doc)
{
  // Index into doc.sections of the section being filled; none while inside a
  // repeated copy, whose keys are never read.
  std::size_t current = SIZE_MAX;
  // Callers name sections and keys by C strings, which end at a NUL byte: a
  // name holding one could be listed but never read or written, so it is
  // left out, and a section so named keeps its keys to itself.
  auto addressable = [](const std::string& name) { return name.find('\0') == std::string::npos; };
  for (std::size_t i = 0; i < doc.lines.size(); ++i)
  {
    const ProfileLine& line = doc.lines[i];
    if (line.kind == LineKind::Section)
    {
      if (current != SIZE_MAX)
        doc.sections[current].end = i;
      current = SIZE_MAX;
      if (addressable(line.name) && doc.sectionIndex.try_emplace(Fold(line.name), doc.sections.size()).second)
      {
        current = doc.sections.size();
        doc.sections.push_back({line.name, i, doc.lines.size(), {}, {}});
      }
    }
    else if (line.kind == LineKind::Key && current != SIZE_MAX && addressable(line.name))
    {
      SectionInfo& section = doc.sections[current];
      if (section.keyIndex.try_emplace(Fold(line.name), i).second)
        section.keys.push_back(i);
    }
  }
}

ProfileDocument ParseProfile(std::string_view bytes)
{
  ProfileDocument doc;
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.starts_with(kBom))
  {
    doc.bom = kBom;
    bytes.remove_prefix(kBom.size());
  }
  std::size_t firstBreak = bytes.find('\n');
  if (firstBreak != std::string_view::npos)
    doc.newLine = firstBreak > 0 && bytes[firstBreak - 1] == '\r' ? "\r\n" : "\n";

  std::size_t start = 0;
  while (start < bytes.size())
  {
    ProfileLine line;
    std::size_t nl = bytes.find('\n', start);
    if (nl == std::string_view::npos)
    {
      line.text = bytes.substr(start);
      start = bytes.size();
    }
    else
    {
      bool crlf = nl > start && bytes[nl - 1] == '\r';
      line.text = bytes.substr(start, nl - start - (crlf ? 1 : 0));
      line.eol = crlf ? "\r\n" : "\n";
      start = nl + 1;
    }
    ClassifyLine(line);
    doc.lines.push_back(std::move(line));
  }
  IndexProfile(doc);
  return doc;
}

std::string SerializeProfile(const ProfileDocument& doc)
{
  std::string out = doc.bom;
  for (const ProfileLine& line : doc.lines)
  {
    out += line.text;
    out += line.eol;
  }
  return out;
}

std::int64_t ToNs(const timespec& ts)
{
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

FileStamp StampOf(const struct stat& st)
{
  return {st.st_dev, st.st_ino, st.st_size, ToNs(st.st_mtim)};
}

bool ReadAll(int fd, std::string& out)
{
  char buffer[16384];
  for (;;)
  {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0)
      return true;
    if (n < 0)
    {
      if (errno == EINTR)
        continue;
      return false;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view bytes)
{
  while (!bytes.empty())
  {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0)
    {
      if (errno == EINTR)
        continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Caller holds g_mutex; doc stays valid until it is released.
LoadResult LoadProfile(const std::string& path, const ProfileDocument*& doc)
{
  doc = nullptr;
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
  {
    g_cache.erase(path);
    return errno == ENOENT || errno == ENOTDIR ? LoadResult::Missing : LoadResult::Failed;
  }
  auto it = g_cache.find(path);
  if (it != g_cache.end() && it->second.stamp == StampOf(st) &&
      it->second.stamp.mtimeNs + kRacyWindowNs < it->second.readTimeNs)
  {
    doc = &it->second.doc;
    return LoadResult::Loaded;
  }

  // Taken before reading: a later rewrite then has a later time than this.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
  {
    g_cache.erase(path);
    return errno == ENOENT ? LoadResult::Missing : LoadResult::Failed;
  }
  // The stamp comes from the opened file so that it matches the bytes read,
  // even if a writer renames a new file over the path meanwhile.
  struct stat fst;
  std::string bytes;
  bool ok = fstat(fd, &fst) == 0 && S_ISREG(fst.st_mode) && ReadAll(fd, bytes);
  close(fd);
  if (!ok)
  {
    g_cache.erase(path);
    return LoadResult::Failed;
  }
  if (it == g_cache.end() && g_cache.size() >= kMaxCachedFiles)
    g_cache.clear();
  CacheEntry& entry = g_cache[path];
  entry.stamp = StampOf(fst);
  entry.readTimeNs = ToNs(now);
  entry.doc = ParseProfile(bytes);
  doc = &entry.doc;
  return LoadResult::Loaded;
}

// Renaming a complete temporary over the file means readers see either the
// old or the new text, never a half-written one, even if we crash.
bool ReplaceFile(const std::string& path, std::string_view bytes)
{
  std::string target = path;
  struct stat st;
  // A symlinked profile must stay a link: replace the file it points to.
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
  {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr)
      return false;
    target = real;
    std::free(real);
  }
  bool exists = stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT)
    return false;
  // The rename would succeed over a read-only file; refuse like Windows does.
  if (exists && (!S_ISREG(st.st_mode) || access(target.c_str(), W_OK) != 0))
    return false;

  // Named as every other save names its temporary, so that the next write
  // removes what a write killed half-way left beside the profile.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
  {
    temp = attempt == 0 ? PrepareTempFor(target) : MakeTempName(target);
    // Mode 0666 lets the umask decide for new files, as for any other file.
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
      return false;
  }
  if (fd < 0)
    return false;
  bool ok = WriteAll(fd, bytes) && (!exists || fchmod(fd, st.st_mode & 07777) == 0);
  // Without the flush a power cut after the rename can leave an empty file.
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok)
    unlink(temp.c_str());
  return ok;
}

bool HasLineBreak(std::string_view s)
{
  return s.find_first_of("\r\n") != std::string_view::npos;
}

// Anything that would read back as a different line structure is refused
// instead of corrupting the file.
bool IsWritableSectionName(std::string_view name)
{
  return !HasLineBreak(name) && name.find(']') == std::string_view::npos;
}

bool IsWritableKeyName(std::string_view key)
{
  return !key.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos &&
         key.front() != ';' && key.front() != '[';
}

const SectionInfo* FindSection(const ProfileDocument& doc, std::string_view section)
{
  auto it = doc.sectionIndex.find(Fold(Trim(section)));
  return it == doc.sectionIndex.end() ? nullptr : &doc.sections[it->second];
}

const ProfileLine* FindKey(const ProfileDocument& doc, std::string_view section, std::string_view key)
{
  const SectionInfo* s = FindSection(doc, section);
  if (s == nullptr)
    return nullptr;
  auto it = s->keyIndex.find(Fold(Trim(key)));
  return it == s->keyIndex.end() ? nullptr : &doc.lines[it->second];
}

void InsertLine(ProfileDocument& doc, std::size_t at, std::string text)
{
  if (at == doc.lines.size() && at > 0 && doc.lines[at - 1].eol.empty())
    doc.lines[at - 1].eol = doc.newLine;
  ProfileLine line;
  line.text = std::move(text);
  line.eol = doc.newLine;
  ClassifyLine(line);
  doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

// The edits below use doc's index, so each write makes exactly one of them.
// They return whether the text changed.

bool SetKey(ProfileDocument& doc, std::string_view section, std::string_view key, std::string_view value)
{
  const SectionInfo* s = FindSection(doc, section);
  if (s == nullptr)
  {
    if (!doc.lines.empty() && !Trim(doc.lines.back().text).empty())
      InsertLine(doc, doc.lines.size(), "");
    InsertLine(doc, doc.lines.size(), "[" + std::string(section) + "]");
    InsertLine(doc, doc.lines.size(), std::string(key) + "=" + std::string(value));
    return true;
  }
  auto it = s->keyIndex.find(Fold(key));
  if (it != s->keyIndex.end())
  {
    // Keep everything up to the value ("  Width = ") so only the value changes.
    ProfileLine& line = doc.lines[it->second];
    std::size_t p = line.text.find('=') + 1;
    while (p < line.text.size() && (line.text[p] == ' ' || line.text[p] == '\t'))
      ++p;
    std::string text = line.text.substr(0, p) + std::string(value);
    if (text == line.text)
      return false;
    line.text = std::move(text);
    return true;
  }
  std::size_t at = s->header + 1;
  for (std::size_t i = s->header + 1; i < s->end; ++i)
    if (doc.lines[i].kind == LineKind::Key)
      at = i + 1;
  InsertLine(doc, at, std::string(key) + "=" + std::string(value));
  return true;
}

// Every copy of the key in the section goes, or a later duplicate would
// surface as the "deleted" key's value.
bool DeleteKey(ProfileDocument& doc, std::string_view section, std::string_view key)
{
  const SectionInfo* s = FindSection(doc, section);
  if (s == nullptr)
    return false;
  std::string folded = Fold(key);
  std::size_t header = s->header;
  std::size_t end = s->end;
  std::size_t kept = header + 1;
  for (std::size_t i = header + 1; i < end; ++i)
  {
    const ProfileLine& line = doc.lines[i];
    if (line.kind == LineKind::Key && Fold(line.name) == folded)
      continue;
    if (kept != i)
      doc.lines[kept] = std::move(doc.lines[i]);
    ++kept;
  }
  if (kept == end)
    return false;
  doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(kept),
                  doc.lines.begin() + static_cast<std::ptrdiff_t>(end));
  return true;
}

// Every copy of the section goes, or a later copy would take its place.
bool DeleteSection(ProfileDocument& doc, std::string_view section)
{
  std::string folded = Fold(section);
  std::vector<ProfileLine> kept;
  kept.reserve(doc.lines.size());
  bool inDeleted = false;
  bool changed = false;
  for (ProfileLine& line : doc.lines)
  {
    if (line.kind == LineKind::Section)
      inDeleted = Fold(line.name) == folded;
    if (inDeleted)
      changed = true;
    else
      kept.push_back(std::move(line));
  }
  doc.lines = std::move(kept);
  return changed;
}

std::string CurrentProfilePath()
{
  std::lock_guard lock(g_mutex);
  return g_profilePath;
}

}  // namespace

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* path)
{
  std::string value = GetPrivateProfileString(section, key, "", path);
  if (value.empty())
    return static_cast<UINT>(defaultValue);
  // atoi's grammar, but unsigned arithmetic so overflow wraps instead of UB.
  std::size_t i = 0;
  while (i < value.size() && IsBlank(value[i]))
    ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-'))
    negative = value[i++] == '-';
  UINT result = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    result = result * 10u + static_cast<UINT>(value[i] - '0');
  return negative ? 0u - result : result;
}

std::string GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                    const char* path)
{
  std::string fallback = defaultValue != nullptr ? defaultValue : "";
  if (section == nullptr || key == nullptr || path == nullptr)
    return fallback;
  std::lock_guard lock(g_mutex);
  const ProfileDocument* doc = nullptr;
  if (LoadProfile(path, doc) != LoadResult::Loaded)
    return fallback;
  const ProfileLine* line = FindKey(*doc, section, key);
  return line != nullptr ? line->value : fallback;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path)
{
  if (path == nullptr || *path == '\0')
    return FALSE;
  std::lock_guard lock(g_mutex);
  if (section == nullptr)
  {
    g_cache.erase(path);
    return FALSE;
  }
  std::string_view sectionName = Trim(section);
  std::string_view keyName = key != nullptr ? Trim(key) : std::string_view();
  if (!IsWritableSectionName(sectionName) || (key != nullptr && !IsWritableKeyName(keyName)) ||
      (value != nullptr && HasLineBreak(value)))
    return FALSE;

  const ProfileDocument* current = nullptr;
  LoadResult loaded = LoadProfile(path, current);
  if (loaded == LoadResult::Failed)
    return FALSE;
  ProfileDocument doc = current != nullptr ? *current : ProfileDocument{};
  bool changed = key == nullptr     ? DeleteSection(doc, sectionName)
                 : value == nullptr ? DeleteKey(doc, sectionName, keyName)
                                    : SetKey(doc, sectionName, keyName, value);
  if (!changed)
    return TRUE;
  // Dropped either way: after a failure the disk state is unknown.
  g_cache.erase(path);
  return ReplaceFile(path, SerializeProfile(doc)) ? TRUE : FALSE;
}

BOOL WritePrivateProfileStrings(const std::vector<PROFILEWRITE>& writes, const char* path)
{
  if (path == nullptr || *path == '\0')
    return FALSE;
  for (const PROFILEWRITE& w : writes)
    if (!IsWritableSectionName(Trim(w.section)) || !IsWritableKeyName(Trim(w.key)) || HasLineBreak(w.value))
      return FALSE;
  std::lock_guard lock(g_mutex);
  const ProfileDocument* current = nullptr;
  if (LoadProfile(path, current) == LoadResult::Failed)
    return FALSE;
  ProfileDocument doc = current != nullptr ? *current : ProfileDocument{};
  bool changed = false;
  for (const PROFILEWRITE& w : writes)
  {
    const std::size_t lines = doc.lines.size();
    if (!SetKey(doc, Trim(w.section), Trim(w.key), w.value))
      continue;
    changed = true;
    // A line put in moves the lines after it: the next edit needs the index
    // made again (a value changed in place leaves it as it is).
    if (doc.lines.size() != lines)
    {
      doc.sections.clear();
      doc.sectionIndex.clear();
      IndexProfile(doc);
    }
  }
  if (!changed)
    return TRUE;
  g_cache.erase(path);
  return ReplaceFile(path, SerializeProfile(doc)) ? TRUE : FALSE;
}

std::vector<std::string> GetPrivateProfileSectionNames(const char* path)
{
  std::vector<std::string> names;
  if (path == nullptr)
    return names;
  std::lock_guard lock(g_mutex);
  const ProfileDocument* doc = nullptr;
  if (LoadProfile(path, doc) != LoadResult::Loaded)
    return names;
  for (const SectionInfo& s : doc->sections)
    names.push_back(s.name);
  return names;
}

std::vector<std::string> GetPrivateProfileKeys(const char* section, const char* path)
{
  std::vector<std::string> keys;
  if (section == nullptr || path == nullptr)
    return keys;
  std::lock_guard lock(g_mutex);
  const ProfileDocument* doc = nullptr;
  if (LoadProfile(path, doc) != LoadResult::Loaded)
    return keys;
  if (const SectionInfo* s = FindSection(*doc, section))
    for (std::size_t line : s->keys)
      keys.push_back(doc->lines[line].name);
  return keys;
}

void SetProfilePath(const std::string& path)
{
  std::lock_guard lock(g_mutex);
  g_profilePath = path;
}

const std::string& GetProfilePath()
{
  return g_profilePath;
}

UINT GetProfileInt(const char* section, const char* key, int defaultValue)
{
  std::string path = CurrentProfilePath();
  if (path.empty())
    return static_cast<UINT>(defaultValue);
  return GetPrivateProfileInt(section, key, defaultValue, path.c_str());
}

std::string GetProfileString(const char* section, const char* key, const char* defaultValue)
{
  std::string path = CurrentProfilePath();
  if (path.empty())
    return defaultValue != nullptr ? defaultValue : "";
  return GetPrivateProfileString(section, key, defaultValue, path.c_str());
}

BOOL WriteProfileInt(const char* section, const char* key, int value)
{
  return WriteProfileString(section, key, std::to_string(value).c_str());
}

BOOL WriteProfileString(const char* section, const char* key, const char* value)
{
  std::string path = CurrentProfilePath();
  return WritePrivateProfileString(section, key, value, path.c_str());
}

// --- The Windows profile ---------------------------------------------------------------

void SetWindowsProfilePath(const std::string& path)
{
  std::lock_guard lock(g_mutex);
  g_windowsProfilePath = path;
}

std::string GetWindowsProfilePath()
{
  {
    std::lock_guard lock(g_mutex);
    if (!g_windowsProfilePath.empty())
      return g_windowsProfilePath;
  }
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::filesystem::path config = xdg && *xdg ? std::filesystem::path(xdg)
                                       : home && *home ? std::filesystem::path(home) / ".config"
                                                       : std::filesystem::temp_directory_path();
  return (config / "Orvo" / "win.ini").string();
}

UINT GetWindowsProfileInt(const char* section, const char* key, int defaultValue)
{
  return GetPrivateProfileInt(section, key, defaultValue, GetWindowsProfilePath().c_str());
}

std::string GetWindowsProfileString(const char* section, const char* key, const char* defaultValue)
{
  return GetPrivateProfileString(section, key, defaultValue, GetWindowsProfilePath().c_str());
}

BOOL WriteWindowsProfileString(const char* section, const char* key, const char* value)
{
  const std::string path = GetWindowsProfilePath();
  // The configuration folder may not exist before the first setting is kept.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return WritePrivateProfileString(section, key, value, path.c_str());
}
