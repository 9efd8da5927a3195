/*
 * Expands the codes of a mark text, tells when a mark no longer matches the clock or printer, and
 * hands out temporary file names. ExpandMarkText stores the time, date and resolution it used in
 * the mark record; IsTextMarkStale later compares those with the present ones. The expanded text
 * keeps its {NL} codes until SplitMarkLines cuts it there. Clock, resolution and name source are
 * replaceable functions shared by the whole process. Temporary files live in a folder per process,
 * made on first use and removed at a normal exit.
 */
#include "jobs/MarkText.h"

#include "jobs/PlacedImage.h"
#include "platform/core/SystemInfo.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

MARKTIME SystemClock()
{
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min};
}

void NoDeviceResolution(double* x, double* y)
{
  *x = *y = 360;
}

MarkClock& Clock()
{
  // Built at first use, so it is ready even when another static's constructor asks for the time;
  // the reference lets SetMarkClock replace it.
  static MarkClock clock = SystemClock;
  return clock;
}

MarkResolution& Resolution()
{
  static MarkResolution resolution = NoDeviceResolution;
  return resolution;
}

// The C library's "%.2f" with a decimal point whatever the process locale.
std::string Fixed2(double v)
{
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

// Returns the value of one code, braces included, and stamps the time, date or resolution used
// into mark when there is one. An unrecognised code comes back as typed; {NL} takes that way too,
// which keeps it for SplitMarkLines.
std::string CodeValue(const MARKTEXTSOURCE& s, const std::string& code, CPlacedImage* mark, bool* known)
{
  *known = true;
  const std::size_t sep = s.strPath.find_last_of("/\\");
  if (code == "{FileName}")
    return sep == std::string::npos ? s.strPath : s.strPath.substr(sep + 1);
  if (code == "{FilePath}")
    return sep == std::string::npos ? std::string() : s.strPath.substr(0, sep + 1);
  if (code == "{Size}")
  {
    // Sizes are held in cm: unit 2 shows them as they are, unit 3 divides by 2.54, and otherwise
    // they turn into mm, so 21 x 29.7 reads 210.00 x 297.00mm.
    if (s.nUnit == 2)
      return Fixed2(s.dWidth) + " x " + Fixed2(s.dHeight) + "cm";
    if (s.nUnit == 3)
      return Fixed2(s.dWidth / 2.54) + " x " + Fixed2(s.dHeight / 2.54) + "inch";
    return Fixed2(s.dWidth * 10) + " x " + Fixed2(s.dHeight * 10) + "mm";
  }
  if (code == "{Area}")
  {
    // In square cm: 100 x 50 gives 5000, shown as 0.50m2 or 5.38feet2.
    const double area = s.dWidth * s.dHeight;
    return s.nUnit == 3 ? Fixed2(area * 0.0010763910416709717) + "feet2" : Fixed2(area * 0.0001) + "m2";
  }
  if (code == "{Resolution}")
  {
    double x = 0, y = 0;
    MarkPrinterResolution(&x, &y);
    if (mark)
    {
      mark->m_dMarkResX = x;
      mark->m_dMarkResY = y;
    }
    return std::to_string(static_cast<long long>(x)) + " x " + std::to_string(static_cast<long long>(y)) + " Dpi";
  }
  if (code == "{Date}" || code == "{Time}")
  {
    const MARKTIME t = MarkNow();
    char buf[32];
    if (code == "{Date}")
    {
      if (mark)
      {
        mark->m_nMarkYear = t.nYear;
        mark->m_nMarkMonth = t.nMonth;
        mark->m_nMarkDay = t.nDay;
      }
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.nYear, t.nMonth, t.nDay);
    }
    else
    {
      if (mark)
      {
        mark->m_nMarkHour = t.nHour;
        mark->m_nMarkMinute = t.nMinute;
      }
      // Hours 0 and 12 both show as 12: 00:05 is 12:05 AM, 13:05 is 01:05 PM.
      const int h12 = t.nHour % 12 == 0 ? 12 : t.nHour % 12;
      std::snprintf(buf, sizeof buf, "%02d:%02d %s", h12, t.nMinute, t.nHour < 12 ? "AM" : "PM");
    }
    return buf;
  }
  *known = false;
  return code;
}

} // namespace

int MarkTextFields(const std::string& text)
{
  int bits = 0;
  if (text.find("{Resolution}") != std::string::npos)
    bits |= MARK_FIELD_RESOLUTION;
  if (text.find("{Date}") != std::string::npos)
    bits |= MARK_FIELD_DATE;
  if (text.find("{Time}") != std::string::npos)
    bits |= MARK_FIELD_TIME;
  return bits;
}

MarkClock SetMarkClock(MarkClock clock)
{
  // The old clock goes back to the caller, who can restore it later; an empty argument brings back
  // the system clock.
  MarkClock old = std::move(Clock());
  Clock() = clock ? std::move(clock) : MarkClock(SystemClock);
  return old;
}

MarkResolution SetMarkResolution(MarkResolution resolution)
{
  MarkResolution old = std::move(Resolution());
  Resolution() = resolution ? std::move(resolution) : MarkResolution(NoDeviceResolution);
  return old;
}

MARKTIME MarkNow()
{
  return Clock()();
}

void MarkPrinterResolution(double* x, double* y)
{
  Resolution()(x, y);
}

std::string ExpandMarkText(const MARKTEXTSOURCE& source, const std::string& text, CPlacedImage* mark, int* lines)
{
  std::string out;
  int nl = 0;
  std::size_t i = 0;
  while (i < text.size())
  {
    if (text[i] != '{')
    {
      out += text[i++];
    }
    else
    {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != '}' && text[j] != '{')
        ++j;
      // An opening brace before the closing one ends the attempt: in "{a{Date}" the "{a" is kept
      // and {Date} still expands.
      if (j >= text.size() || text[j] == '{')
      {
        out.append(text, i, j - i); // not a code: kept as typed, scanning goes on at j
        i = j;
      }
      else
      {
        const std::string code = text.substr(i, j - i + 1);
        bool known = false;
        out += CodeValue(source, code, mark, &known);
        // Counts breaks, not lines: "a{NL}b" gives 1.
        if (code == "{NL}")
          ++nl;
        i = j + 1;
      }
    }
    // Checked after each step, so an overlong text stops early; stamps already made in mark stay.
    if (out.size() > static_cast<std::size_t>(MARK_TEXT_LIMIT))
    {
      if (lines)
        *lines = 0;
      return MARK_TEXT_TOO_LONG;
    }
  }
  if (lines)
    *lines = nl;
  return out;
}

std::vector<std::string> SplitMarkLines(const std::string& expanded)
{
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= expanded.size())
  {
    const std::size_t nl = expanded.find("{NL}", start);
    const std::size_t end = nl == std::string::npos ? expanded.size() : nl;
    // Empty pieces are dropped: "a{NL}{NL}b" gives a and b, and a closing {NL} adds no line.
    if (end > start)
      lines.push_back(expanded.substr(start, end - start));
    if (nl == std::string::npos)
      break;
    start = nl + 4;
  }
  return lines;
}

BOOL IsTextMarkStale(const CPlacedImage* mark, int fields)
{
  if (fields & MARK_FIELD_TIME || fields & MARK_FIELD_DATE)
  {
    const MARKTIME t = MarkNow();
    if ((fields & MARK_FIELD_TIME) && (t.nHour != mark->m_nMarkHour || t.nMinute != mark->m_nMarkMinute))
      return TRUE;
    if ((fields & MARK_FIELD_DATE) &&
        (t.nYear != mark->m_nMarkYear || t.nMonth != mark->m_nMarkMonth || t.nDay != mark->m_nMarkDay))
      return TRUE;
  }
  if (fields & MARK_FIELD_RESOLUTION)
  {
    double x = 0, y = 0;
    MarkPrinterResolution(&x, &y);
    // Compared as whole numbers, as the mark text shows them: a change from 360.2 to 360.7 does
    // not count.
    if (std::trunc(x) != std::trunc(mark->m_dMarkResX) || std::trunc(y) != std::trunc(mark->m_dMarkResY))
      return TRUE;
  }
  return FALSE;
}

// --- Temporary files ------------------------------------------------------------------

namespace {

constexpr const char* FOLDER_PREFIX = "orvo-marks-";
constexpr int MAX_NAME_TRIES = 100;

std::string RandomName(BOOL bInk)
{
  static std::mt19937_64 engine{std::random_device{}()};
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  char buf[32];
  std::snprintf(buf, sizeof buf, "zoz%012llx.%s", static_cast<unsigned long long>(engine() & 0xFFFFFFFFFFFFull),
                bInk ? "zus" : "pcx");
  return buf;
}

MarkTempNameSource& NameSource()
{
  static MarkTempNameSource source = RandomName;
  return source;
}

// Folders of processes that no longer run.
void RemoveEndedFolders(const std::filesystem::path& root)
{
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root, ec))
  {
    const std::string name = entry.path().filename().string();
    if (name.rfind(FOLDER_PREFIX, 0) != 0)
      continue;
    int pid = 0;
    const char* first = name.c_str() + std::char_traits<char>::length(FOLDER_PREFIX);
    const char* last = name.c_str() + name.size();
    const auto r = std::from_chars(first, last, pid);
    // The rest of the name must be one positive number, since kill takes 0 and negative ids as
    // process groups.
    if (r.ec != std::errc() || r.ptr != last || pid <= 0 || pid == GetCurrentProcessId())
      continue;
    // Signal 0 only asks whether the process exists. An error other than ESRCH, such as EPERM for
    // another user's process, means it may still run, so its folder stays.
    if (::kill(pid, 0) == 0 || errno != ESRCH)
      continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

struct CMarkFolder
{
  std::filesystem::path path;
  int nOwner = GetCurrentProcessId();
  CMarkFolder()
  {
    const std::filesystem::path root = GetTempFolder();
    RemoveEndedFolders(root);
    path = root / (FOLDER_PREFIX + std::to_string(nOwner));
    // Errors are not raised here; without a folder, MakeTempFileName cannot create its file and
    // returns FALSE.
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
  }
  ~CMarkFolder()
  {
    // A forked child leaves its parent's folder alone.
    if (nOwner != GetCurrentProcessId())
      return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

} // namespace

std::string MarkTempFolder()
{
  static std::mutex lock;
  static std::unique_ptr<CMarkFolder> folder;
  std::lock_guard<std::mutex> guard(lock);
  // After a fork the child sees a foreign owner and makes its own folder; dropping the inherited
  // object leaves the parent's files in place.
  if (!folder || folder->nOwner != GetCurrentProcessId())
    folder = std::make_unique<CMarkFolder>();
  return folder->path.string() + "/";
}

MarkTempNameSource SetMarkTempNameSource(MarkTempNameSource source)
{
  MarkTempNameSource old = std::move(NameSource());
  NameSource() = source ? std::move(source) : MarkTempNameSource(RandomName);
  return old;
}

BOOL MakeTempFileName(std::string* name, BOOL bInk)
{
  const std::string folder = MarkTempFolder();
  for (int i = 0; i < MAX_NAME_TRIES; ++i)
  {
    const std::string path = folder + NameSource()(bInk);
    // O_EXCL makes the call fail when the name exists, so success reserves it: the empty file
    // stays for the caller to write over. Any failure uses up one try.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
      ::close(fd);
      *name = path;
      return TRUE;
    }
  }
  return FALSE;
}
