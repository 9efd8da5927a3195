// The stand-in printer-driver library: a printer for tests and for anyone
// without a printer. It offers the nine entry points a printer-driver
// library has, takes every row and prints nothing. When asked, it records
// what it receives:
//
//   <folder>/standin-calls.txt   one line per call, appended:
//                                "ZUPStartTask 48 7 -> 1", "ZUPWriteOne 3 -> 1"
//                                (the row's number in the task, counted from
//                                0), "ZUPCanWriteNext -> 0", ...
//   <folder>/standin-rows.bin    every row of every task, appended: for each
//                                ZUPWriteOne the rows of the channels it was
//                                given (pointer not null), (width + 7) / 8
//                                bytes each, in channel order
//
// <folder> is $ORVO_STANDIN_DIR, and only a private one: a folder (not a
// link) of this user that nobody else may enter, as mkdtemp makes them.
// Without it nothing is recorded and no script is read, so a print from the
// program leaves no file anywhere. Each record stops growing at RecordBytes
// (a whole line or row that would pass it is left out), so even a print of
// many metres keeps the folder small; the files are made readable by the
// user only, and a link in their place is not followed.
//
// Its behaviour follows <folder>/standin-script.txt when there is one, read
// at every ZUPStartTask and ZUPGetRes; lines "key value":
//   Resolution h v      what ZUPGetRes gives (default 720 720)
//   StartTask n         what ZUPStartTask answers (default 1)
//   NotReady n          ZUPCanWriteNext answers 0 n times before each row
//   LoseAtRow n         ZUPCanWriteNext answers -1 before row n
//   RefuseRow n         ZUPWriteOne answers 0 for row n
//   FlushCalls n        ZUPTaskFlush answers 0 n - 1 times, then 1
//   LoseAtFlush 1       ZUPTaskFlush answers -1
//   RecordBytes n       the most bytes each record file grows to (default
//                       16 MiB)
//
// Built in variants for the tests: ORVO_STANDIN_NO_MODE leaves out the two
// optional mode entry points, ORVO_STANDIN_NO_WRITE the essential
// ZUPWriteOne.
//
// The entry points are called from one thread at a time; a lock keeps the
// record whole all the same.
#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct SCRIPT
{
  double dHorizontal = 720, dVertical = 720;
  int nStartTask = 1;
  int nNotReady = 0;
  int nLoseAtRow = -1;
  int nRefuseRow = -1;
  int nFlushCalls = 1;
  int bLoseAtFlush = 0;
  long long nRecordBytes = 16LL << 20;
};

std::mutex g_lock;
SCRIPT g_script;
int g_nRowBytes = 0;
int g_nRow = 0;        // rows taken in the current task
int g_nNotReadyLeft = 0;
int g_nFlushCalls = 0;

// The folder the recording and the script live in, or "" when none was
// given or it is not private.
std::string Folder()
{
  const char* dir = std::getenv("ORVO_STANDIN_DIR");
  if (!dir || !*dir)
    return std::string();
  struct stat st;
  if (::lstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return std::string();
  return dir;
}

// Appends bytes to the record file name unless that would take it past the
// record limit; nothing without a private folder.
void Append(const char* name, const void* bytes, std::size_t length)
{
  const std::string folder = Folder();
  if (folder.empty())
    return;
  const std::string path = folder + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<long long>(st.st_size) + static_cast<long long>(length) <= g_script.nRecordBytes)
  {
    const char* p = static_cast<const char*>(bytes);
    while (length > 0)
    {
      const ssize_t n = ::write(fd, p, length);
      if (n <= 0)
        break;
      p += n;
      length -= static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
}

void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* format, ...)
{
  char line[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  if (length < 0)
    return;
  std::size_t n = std::min(static_cast<std::size_t>(length), sizeof line - 2);
  line[n++] = '\n';
  Append("standin-calls.txt", line, n);
}

// A number of the script in the C locale's form, whatever the locale of the
// program that loaded the driver.
bool ReadReal(FILE* f, double* value)
{
  char word[64];
  if (std::fscanf(f, "%63s", word) != 1)
    return false;
  const char* end = word + std::strlen(word);
  const auto r = std::from_chars(word, end, *value);
  return r.ec == std::errc() && r.ptr == end;
}

// %g's text in the C locale.
[[maybe_unused]] std::string RealText(double value)
{
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return std::string(text, r.ptr);
}

void ReadScript()
{
  g_script = SCRIPT{};
  const std::string folder = Folder();
  if (folder.empty())
    return;
  FILE* f = std::fopen((folder + "/standin-script.txt").c_str(), "r");
  if (!f)
    return;
  char key[64];
  while (std::fscanf(f, "%63s", key) == 1)
  {
    SCRIPT& s = g_script;
    bool ok = true;
    if (!std::strcmp(key, "Resolution"))
      ok = ReadReal(f, &s.dHorizontal) && ReadReal(f, &s.dVertical);
    else if (!std::strcmp(key, "StartTask"))
      ok = std::fscanf(f, "%d", &s.nStartTask) == 1;
    else if (!std::strcmp(key, "NotReady"))
      ok = std::fscanf(f, "%d", &s.nNotReady) == 1;
    else if (!std::strcmp(key, "LoseAtRow"))
      ok = std::fscanf(f, "%d", &s.nLoseAtRow) == 1;
    else if (!std::strcmp(key, "RefuseRow"))
      ok = std::fscanf(f, "%d", &s.nRefuseRow) == 1;
    else if (!std::strcmp(key, "FlushCalls"))
      ok = std::fscanf(f, "%d", &s.nFlushCalls) == 1;
    else if (!std::strcmp(key, "LoseAtFlush"))
      ok = std::fscanf(f, "%d", &s.bLoseAtFlush) == 1;
    else if (!std::strcmp(key, "RecordBytes"))
      ok = std::fscanf(f, "%lld", &s.nRecordBytes) == 1;
    if (!ok)
      break;
  }
  std::fclose(f);
}

} // namespace

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

STANDIN_EXPORT void ZUPGetRes(double* horizontal, double* vertical)
{
  std::lock_guard<std::mutex> lock(g_lock);
  ReadScript();
  *horizontal = g_script.dHorizontal;
  *vertical = g_script.dVertical;
  Record("ZUPGetRes -> %g %g", *horizontal, *vertical);
}

#ifndef ORVO_STANDIN_NO_MODE
STANDIN_EXPORT int ZUPGetMode()
{
  std::lock_guard<std::mutex> lock(g_lock);
  Record("ZUPGetMode -> 1");
  return 1;
}

STANDIN_EXPORT void ZUPGetModeSpec(int mode, char* text)
{
  std::lock_guard<std::mutex> lock(g_lock);
  std::snprintf(text, 64, "Stand-in %sx%s mode %d", RealText(g_script.dHorizontal).c_str(),
                RealText(g_script.dVertical).c_str(), mode);
  Record("ZUPGetModeSpec %d -> %s", mode, text);
}
#endif

STANDIN_EXPORT void ZUPDriverSet()
{
  std::lock_guard<std::mutex> lock(g_lock);
  Record("ZUPDriverSet");
}

STANDIN_EXPORT int ZUPStartTask(int width, int rows)
{
  std::lock_guard<std::mutex> lock(g_lock);
  ReadScript();
  g_nRowBytes = width > 0 ? (width + 7) / 8 : 0;
  g_nRow = 0;
  g_nNotReadyLeft = g_script.nNotReady;
  g_nFlushCalls = 0;
  Record("ZUPStartTask %d %d -> %d", width, rows, g_script.nStartTask);
  return g_script.nStartTask;
}

STANDIN_EXPORT int ZUPCanWriteNext()
{
  std::lock_guard<std::mutex> lock(g_lock);
  int answer = 1;
  if (g_nRow == g_script.nLoseAtRow)
    answer = -1;
  else if (g_nNotReadyLeft > 0)
  {
    --g_nNotReadyLeft;
    answer = 0;
  }
  Record("ZUPCanWriteNext -> %d", answer);
  return answer;
}

#ifndef ORVO_STANDIN_NO_WRITE
STANDIN_EXPORT int ZUPWriteOne(unsigned char** rows)
{
  std::lock_guard<std::mutex> lock(g_lock);
  const int row = g_nRow;
  const int answer = row == g_script.nRefuseRow ? 0 : 1;
  // One record of every channel's row, appended whole or not at all.
  std::string record;
  int channels = 0;
  for (int c = 0; c < 10; ++c)
    if (rows[c])
    {
      record.append(reinterpret_cast<const char*>(rows[c]), static_cast<std::size_t>(g_nRowBytes));
      ++channels;
    }
  Append("standin-rows.bin", record.data(), record.size());
  Record("ZUPWriteOne %d %d -> %d", row, channels, answer);
  ++g_nRow;
  g_nNotReadyLeft = g_script.nNotReady;
  return answer;
}
#endif

STANDIN_EXPORT int ZUPTaskFlush()
{
  std::lock_guard<std::mutex> lock(g_lock);
  ++g_nFlushCalls;
  const int answer = g_script.bLoseAtFlush ? -1 : g_nFlushCalls >= g_script.nFlushCalls ? 1 : 0;
  Record("ZUPTaskFlush -> %d", answer);
  return answer;
}

STANDIN_EXPORT void ZUPCancelTask()
{
  std::lock_guard<std::mutex> lock(g_lock);
  Record("ZUPCancelTask");
}
