// The stand-in printer-driver library: a printer for tests and for anyone
// without a printer. It offers the nine entry points a printer-driver
// library has and records everything it receives:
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
// <folder> is $ORVO_STANDIN_DIR, else the user's cache folder
// ($XDG_CACHE_HOME or ~/.cache, below "Orvo"), else /tmp.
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
//
// Built in variants for the tests: ORVO_STANDIN_NO_MODE leaves out the two
// optional mode entry points, ORVO_STANDIN_NO_WRITE the essential
// ZUPWriteOne.
//
// The entry points are called from one thread at a time; a lock keeps the
// record whole all the same.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>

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
};

std::mutex g_lock;
SCRIPT g_script;
int g_nRowBytes = 0;
int g_nRow = 0;        // rows taken in the current task
int g_nNotReadyLeft = 0;
int g_nFlushCalls = 0;

std::string Folder()
{
  if (const char* dir = std::getenv("ORVO_STANDIN_DIR"); dir && *dir)
    return dir;
  std::string cache;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
    cache = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    cache = std::string(home) + "/.cache";
  else
    return "/tmp";
  ::mkdir(cache.c_str(), 0700);
  cache += "/Orvo";
  ::mkdir(cache.c_str(), 0700);
  return cache;
}

void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* format, ...)
{
  const std::string path = Folder() + "/standin-calls.txt";
  if (FILE* f = std::fopen(path.c_str(), "a"))
  {
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

void ReadScript()
{
  g_script = SCRIPT{};
  const std::string path = Folder() + "/standin-script.txt";
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f)
    return;
  char key[64];
  while (std::fscanf(f, "%63s", key) == 1)
  {
    SCRIPT& s = g_script;
    bool ok = true;
    if (!std::strcmp(key, "Resolution"))
      ok = std::fscanf(f, "%lf %lf", &s.dHorizontal, &s.dVertical) == 2;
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
  std::snprintf(text, 64, "Stand-in %gx%g mode %d", g_script.dHorizontal, g_script.dVertical, mode);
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
  int channels = 0;
  const std::string path = Folder() + "/standin-rows.bin";
  if (FILE* f = std::fopen(path.c_str(), "ab"))
  {
    for (int c = 0; c < 10; ++c)
      if (rows[c])
      {
        std::fwrite(rows[c], 1, static_cast<std::size_t>(g_nRowBytes), f);
        ++channels;
      }
    std::fclose(f);
  }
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
