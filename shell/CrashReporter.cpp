#include "shell/CrashReporter.h"

#include "imaging/TileMemory.h"
#include "platform/core/CrashNotes.h"
#include "platform/core/DebugSymbols.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"

#include <QApplication>
#include <QThread>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <sys/uio.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// The faults and the user's break: the terminal's quit key (Ctrl+\), the
// harder of its two interrupt keys. Ctrl+C (SIGINT) keeps its plain meaning.
constexpr int kCaughtSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGQUIT};
constexpr size_t kPathSize = 4096;
constexpr size_t kAltStackSize = 64 * 1024;
constexpr int kSourceLinesWaitMs = 60 * 1000;

char g_szReportPath[kPathSize];
char g_szBoxProgram[kPathSize];
char g_szMessage[512] = "This program has performed an illegal operation and will be shut down.";
int g_nLanguage = 0;
long g_nUtcOffset = 0; // seconds east of UTC, taken at installation
struct sigaction g_oldActions[std::size(kCaughtSignals)];
void* g_pAltStack = nullptr;
bool g_bInstalled = false;
volatile std::sig_atomic_t g_bInHandler = 0;
// Set while the call stack is walked: a fault there (a jump to an address
// without code confuses the unwinder) returns to the report instead of
// ending it.
volatile std::sig_atomic_t g_bWalking = 0;
sigjmp_buf g_walkJump;

// Formatting without the C library's printf, which is not safe in a signal
// handler: a fixed buffer and plain digit loops.
class CReport
{
public:
  explicit CReport(int fd) : m_fd(fd) {}
  ~CReport() { Flush(); }

  CReport& Text(const char* s)
  {
    while (s && *s)
      Put(*s++);
    return *this;
  }
  CReport& Hex(std::uint64_t v, int digits)
  {
    char tmp[16];
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
      tmp[i] = "0123456789ABCDEF"[v & 15];
    for (int i = 0; i < digits; ++i)
      Put(tmp[i]);
    return *this;
  }
  CReport& HexVar(std::uint64_t v)
  {
    int digits = 1;
    for (std::uint64_t t = v >> 4; t; t >>= 4)
      ++digits;
    return Hex(v, digits);
  }
  CReport& Dec(long v, int width = 0)
  {
    char tmp[24];
    int n = 0;
    bool negative = v < 0;
    unsigned long u = negative ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do
    {
      tmp[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    if (negative)
      Put('-');
    for (int i = n; i < width; ++i)
      Put('0');
    while (n)
      Put(tmp[--n]);
    return *this;
  }
  void Flush()
  {
    size_t done = 0;
    while (m_fd >= 0 && done < m_nUsed)
    {
      ssize_t w = ::write(m_fd, m_buf + done, m_nUsed - done);
      if (w <= 0 && errno != EINTR)
        break;
      if (w > 0)
        done += static_cast<size_t>(w);
    }
    m_nUsed = 0;
  }

private:
  void Put(char c)
  {
    if (m_nUsed == sizeof m_buf)
      Flush();
    m_buf[m_nUsed++] = c;
  }
  int m_fd;
  char m_buf[1024];
  size_t m_nUsed = 0;
};

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long z, long* y, unsigned* m, unsigned* d)
{
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long yy = static_cast<long>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yy + (*m <= 2);
}

// Reads memory that may not be mapped: the kernel checks the range.
bool ReadMemory(const void* address, void* out, size_t size)
{
  iovec local{out, size};
  iovec remote{const_cast<void*>(address), size};
  return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

void WriteTime(CReport& r)
{
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  long t = static_cast<long>(ts.tv_sec) + g_nUtcOffset;
  long days = t / 86400;
  long secs = t % 86400;
  if (secs < 0)
  {
    secs += 86400;
    --days;
  }
  long y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  r.Text("The time is = ").Dec(y).Text("-").Dec(m, 2).Text("-").Dec(d, 2).Text(" ");
  r.Dec(secs / 3600, 2).Text(":").Dec(secs / 60 % 60, 2).Text(":").Dec(secs % 60, 2);
  r.Text(".").Dec(ts.tv_nsec / 1000000).Text("\r\n\r\n");
}

void WriteModuleOffset(CReport& r, const void* address)
{
  Dl_info info{};
  if (::dladdr(address, &info) && info.dli_fname)
  {
    r.Text(info.dli_fname).Text("+");
    r.HexVar(reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
  }
}

void WriteRegisters(CReport& r, const ucontext_t* uc)
{
  r.Text("\r\nRegisters:\r\n");
#if defined(__x86_64__)
  const greg_t* g = uc->uc_mcontext.gregs;
  struct
  {
    const char* name;
    int index;
  } const rows[][5] = {
    {{"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}, {"RSI", REG_RSI}},
    {{"RDI", REG_RDI}, {"RBP", REG_RBP}, {"RSP", REG_RSP}, {"RIP", REG_RIP}, {"FLG", REG_EFL}},
    {{"R8 ", REG_R8}, {"R9 ", REG_R9}, {"R10", REG_R10}, {"R11", REG_R11}, {"R12", REG_R12}},
    {{"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15}, {nullptr, 0}, {nullptr, 0}},
  };
  r.Text("\r\n");
  for (const auto& row : rows)
  {
    for (const auto& reg : row)
      if (reg.name)
        r.Text(reg.name).Text("=").Hex(static_cast<std::uint64_t>(g[reg.index]), 16).Text("  ");
    r.Text("\r\n");
  }
  std::uint64_t csgsfs = static_cast<std::uint64_t>(g[REG_CSGSFS]);
  r.Text("CS=").Hex(csgsfs & 0xFFFF, 4).Text("   GS=").Hex((csgsfs >> 16) & 0xFFFF, 4);
  r.Text("  FS=").Hex((csgsfs >> 32) & 0xFFFF, 4).Text("\r\n");
#elif defined(__aarch64__)
  for (int i = 0; i < 31; ++i)
  {
    r.Text("X").Dec(i, 2).Text("=").Hex(uc->uc_mcontext.regs[i], 16).Text(i % 4 == 3 ? "\r\n" : "  ");
  }
  r.Text("\r\nSP=").Hex(uc->uc_mcontext.sp, 16).Text("  PC=").Hex(uc->uc_mcontext.pc, 16);
  r.Text("  PSTATE=").Hex(uc->uc_mcontext.pstate, 16).Text("\r\n");
#else
  r.Text("(not recorded on this processor)\r\n");
#endif
}

const void* InstructionPointer(const ucontext_t* uc)
{
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
  return nullptr;
#endif
}

void WriteCode(CReport& r, const void* ip)
{
  r.Text("\r\nEip Code:\r\n");
  // 128 bytes from the instruction pointer - 16; bytes that cannot be read
  // (a jump to an invalid address) show as "??".
  auto start = reinterpret_cast<std::uintptr_t>(ip) - 16;
  for (int line = 0; line < 8; ++line)
  {
    std::uintptr_t at = start + static_cast<std::uintptr_t>(line) * 16;
    r.Hex(at, 16).Text(": ");
    for (int i = 0; i < 16; ++i)
    {
      unsigned char byte = 0;
      if (ReadMemory(reinterpret_cast<const void*>(at + i), &byte, 1))
        r.Hex(byte, 2).Text(" ");
      else
        r.Text("?? ");
    }
    r.Text("\r\n");
  }
}

// The frames of the faulting thread: code address, canonical frame address
// (the caller's stack pointer at the call) and the address to look up for
// the source line (the byte before a return address, which may already
// belong to the next line).
constexpr int kMaxFrames = 64;
struct FrameWalk
{
  std::uintptr_t ip[kMaxFrames];
  std::uintptr_t cfa[kMaxFrames];
  std::uintptr_t lookup[kMaxFrames];
  int count = 0;
};
FrameWalk g_walk;
// The frames of the report, from the faulting one outwards, by index into
// g_walk; or the one caller of a bad jump.
int g_nFirstFrame = 0;
std::uintptr_t g_jumpCaller = 0;

_Unwind_Reason_Code OnFrame(_Unwind_Context* context, void* arg)
{
  auto* walk = static_cast<FrameWalk*>(arg);
  if (walk->count == kMaxFrames)
    return _URC_END_OF_STACK;
  int beforeInstruction = 0;
  std::uintptr_t ip = _Unwind_GetIPInfo(context, &beforeInstruction);
  if (ip == 0)
    return _URC_END_OF_STACK;
  walk->ip[walk->count] = ip;
  walk->cfa[walk->count] = _Unwind_GetCFA(context);
  walk->lookup[walk->count] = beforeInstruction ? ip : ip - 1;
  ++walk->count;
  return _URC_NO_REASON;
}

void WriteFrame(CReport& r, std::uintptr_t address, std::uintptr_t cfa)
{
  r.Hex(address, 16).Text("  ").Hex(cfa, 16).Text("  ");
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(address), &info))
  {
    if (info.dli_sname)
    {
      r.Text(info.dli_sname).Text("+");
      r.HexVar(address - reinterpret_cast<std::uintptr_t>(info.dli_saddr));
      r.Text("  ");
    }
    WriteModuleOffset(r, reinterpret_cast<void*>(address));
  }
  r.Text("\r\n");
}

void WriteStack(CReport& r, const ucontext_t* uc)
{
  r.Text("\r\nCall stack:\r\nAddress           Frame             Function\r\n");
  const void* ip = uc ? InstructionPointer(uc) : nullptr;
  unsigned char probe = 0;
  g_walk.count = 0;
  g_nFirstFrame = 0;
  g_jumpCaller = 0;
#if defined(__x86_64__)
  // A call to an address without code: the caller's return address is on
  // top of the stack, and the unwinder cannot go past the bad address.
  if (uc && !ReadMemory(ip, &probe, 1))
  {
    void* ret = nullptr;
    auto sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    if (ReadMemory(reinterpret_cast<const void*>(sp), &ret, sizeof ret))
    {
      g_jumpCaller = reinterpret_cast<std::uintptr_t>(ret);
      WriteFrame(r, g_jumpCaller, sp + sizeof ret);
    }
    return;
  }
#endif
  r.Flush();
  if (sigsetjmp(g_walkJump, 1) == 0)
  {
    g_bWalking = 1;
    sigset_t fatal;
    sigemptyset(&fatal);
    for (int sig : kFatalSignals)
      sigaddset(&fatal, sig);
    ::sigprocmask(SIG_UNBLOCK, &fatal, nullptr);
    _Unwind_Backtrace(OnFrame, &g_walk);
    g_bWalking = 0;
  }
  else
  {
    g_bWalking = 0;
    r.Text("(the rest of the call stack cannot be walked)\r\n");
  }
  // The walk starts in the handler: the report starts at the frame the
  // signal interrupted, when the walk got past the signal's frame.
  for (int i = 0; i < g_walk.count; ++i)
    if (g_walk.ip[i] == reinterpret_cast<std::uintptr_t>(ip))
    {
      g_nFirstFrame = i;
      break;
    }
  for (int i = g_nFirstFrame; i < g_walk.count; ++i)
    WriteFrame(r, g_walk.ip[i], g_walk.cfa[i]);
}

// Opens the report for appending; -1 when it cannot be opened.
int OpenReport()
{
  return ::open(g_szReportPath, O_WRONLY | O_CREAT | O_APPEND | O_SYNC | O_CLOEXEC, 0644);
}

// Everything up to the call stack.
void WriteReportHead(int fd, int sig, const siginfo_t* info, const ucontext_t* uc)
{
  CReport r(fd);
  r.Text("\r\n//=====================================================\r\n");
  WriteTime(r);
  r.Text("Signal: ").Dec(sig).Text(" ").Text(CCrashReporter::SignalName(sig));
  r.Text("  code ").Dec(info ? info->si_code : 0).Text("\r\n");
  const void* ip = uc ? InstructionPointer(uc) : nullptr;
  r.Text("Fault address:  ").Hex(reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr), 16);
  r.Text("  at ").Hex(reinterpret_cast<std::uintptr_t>(ip), 16).Text(" ");
  WriteModuleOffset(r, ip);
  r.Text("\r\n");
  if (uc)
  {
    WriteRegisters(r, uc);
    WriteCode(r, ip);
  }
  r.Flush();
  WriteStack(r, uc);
}

// The program's own state, then the line that closes the report.
void WriteReportTail(int fd)
{
  CReport r(fd);
  r.Text("========================\r\nGlobal Variables\r\n");
  static char value[CRASH_NOTE_SIZE];
  for (int i = 0; i < CRASH_NOTE_COUNT; ++i)
  {
    auto note = static_cast<CrashNote>(i);
    if (ReadCrashNote(note, value) > 0)
      r.Text("\t'").Text(CrashNoteName(note)).Text("' = \"").Text(value).Text("\"\r\n");
  }
  r.Text("\r\n");
}

void WriteError(const char* text)
{
  const char nl = '\n';
  ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  ignored = ::write(STDERR_FILENO, &nl, 1);
  (void)ignored;
}

// The box process's command line, built in fixed storage.
class CBoxCommand
{
public:
  void Clear()
  {
    m_nUsed = 0;
    m_nArgs = 0;
    m_args[0] = nullptr;
  }
  void Add(const char* text)
  {
    if (m_nArgs + 1 >= static_cast<int>(std::size(m_args)))
      return;
    size_t length = std::strlen(text) + 1;
    if (m_nUsed + length > sizeof m_store)
      return;
    std::memcpy(m_store + m_nUsed, text, length);
    m_args[m_nArgs++] = m_store + m_nUsed;
    m_args[m_nArgs] = nullptr;
    m_nUsed += length;
  }
  void AddNumber(std::uint64_t v, unsigned base)
  {
    char tmp[24];
    int n = sizeof tmp - 1;
    tmp[n] = '\0';
    do
    {
      tmp[--n] = "0123456789ABCDEF"[v % base];
      v /= base;
    } while (v && n > 0);
    Add(tmp + n);
  }
  void AddSigned(long v)
  {
    if (v < 0)
      Add("-1");
    else
      AddNumber(static_cast<std::uint64_t>(v), 10);
  }
  char* const* Args() { return m_args; }

private:
  char m_store[kPathSize * 2 + kMaxFrames * 20 + 128];
  size_t m_nUsed = 0;
  char* m_args[kMaxFrames + 12] = {};
  int m_nArgs = 0;
};
CBoxCommand g_boxCommand;

// Starts the box process; -1 when there is none. With a report, *syncRead
// receives the pipe whose end of file says the source lines are written.
pid_t StartBoxProcess(bool isBreak, bool withFrames, int* syncRead)
{
  *syncRead = -1;
  if (!g_szBoxProgram[0])
    return -1;
  int fds[2] = {-1, -1};
  if (withFrames && ::pipe(fds) != 0)
    withFrames = false;
  CBoxCommand& c = g_boxCommand;
  c.Clear();
  c.Add(g_szBoxProgram);
  c.Add(CCrashReporter::BOX_SWITCH);
  c.Add(g_szReportPath);
  c.AddNumber(static_cast<std::uint64_t>(::getpid()), 10);
  c.AddNumber(static_cast<std::uint64_t>(g_nLanguage), 10);
  c.Add(isBreak ? "break" : "fault");
  c.AddSigned(withFrames ? fds[1] : -1);
  if (withFrames)
  {
    if (g_jumpCaller)
      c.AddNumber(g_jumpCaller - 1, 16);
    for (int i = g_nFirstFrame; i < g_walk.count; ++i)
      c.AddNumber(g_walk.lookup[i], 16);
  }
  // Unlike fork, _Fork runs no handlers of the process: safe here.
  pid_t pid = ::_Fork();
  if (pid == 0)
  {
    if (fds[0] >= 0)
      ::close(fds[0]);
    // The handler's blocked signals would stay blocked across the exec.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(g_szBoxProgram, c.Args(), environ);
    ::_exit(127);
  }
  if (fds[1] >= 0)
    ::close(fds[1]);
  if (pid < 0)
  {
    if (fds[0] >= 0)
      ::close(fds[0]);
    return -1;
  }
  *syncRead = fds[0];
  return pid;
}

// Finishes the report (fd -1: none), lets the box process tell the user and
// ends the program.
[[noreturn]] void EndWithBox(bool isBreak, int reportFd)
{
  int syncRead = -1;
  pid_t box = StartBoxProcess(isBreak, reportFd >= 0, &syncRead);
  if (syncRead >= 0)
  {
    // Reading debug information takes a moment; one that hangs must not
    // keep the report from its end, nor the program from ending.
    pollfd p{syncRead, POLLIN, 0};
    int waited = 0;
    char byte;
    while (waited < kSourceLinesWaitMs)
    {
      int ready = ::poll(&p, 1, 100);
      if (ready < 0 && errno != EINTR)
        break;
      waited += 100;
      if (ready > 0 && ::read(syncRead, &byte, 1) <= 0)
        break;
    }
    ::close(syncRead);
  }
  if (reportFd >= 0)
  {
    WriteReportTail(reportFd);
    ::close(reportFd);
  }
  if (isBreak)
    WriteError(CCrashReporter::BreakMessage());
  WriteError(g_szMessage);
  if (box > 0)
  {
    int status = 0;
    while (::waitpid(box, &status, 0) < 0 && errno == EINTR)
    {
    }
  }
  ::_exit(-1);
}

void OnTerminate()
{
  FatalExit();
}

} // namespace

CCrashReporter::CCrashReporter()
{
  std::error_code ec;
  std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  SetReportPath(ReportPathFor(ec ? std::string("orvo") : exe));
  ::tzset();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local))
    g_nUtcOffset = local.tm_gmtoff;
  // The first walk finds the unwinder's tables; do that now, not in the
  // handler.
  FrameWalk warm;
  _Unwind_Backtrace(OnFrame, &warm);

  g_pAltStack = std::malloc(kAltStackSize);
  if (g_pAltStack)
  {
    stack_t ss{};
    ss.ss_sp = g_pAltStack;
    ss.ss_size = kAltStackSize;
    ::sigaltstack(&ss, nullptr);
  }
  struct sigaction sa{};
  sa.sa_sigaction = &CCrashReporter::OnSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(kCaughtSignals); ++i)
  {
    ::sigaction(kCaughtSignals[i], nullptr, &g_oldActions[i]);
    // A program started in the background by a shell script has its quit
    // key ignored, so that the terminal's break does not reach it: it stays
    // so.
    if (kCaughtSignals[i] == SIGQUIT && g_oldActions[i].sa_handler == SIG_IGN)
      continue;
    ::sigaction(kCaughtSignals[i], &sa, nullptr);
  }
  std::set_terminate(OnTerminate);
  g_bInstalled = true;
}

CCrashReporter::~CCrashReporter()
{
  if (!g_bInstalled)
    return;
  for (size_t i = 0; i < std::size(kCaughtSignals); ++i)
    ::sigaction(kCaughtSignals[i], &g_oldActions[i], nullptr);
  g_bInstalled = false;
}

std::string CCrashReporter::ReportPathFor(const std::string& exePath)
{
  size_t slash = exePath.find_last_of('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = exePath.find_last_of('.');
  if (dot != std::string::npos && dot >= nameStart && dot > nameStart && exePath.size() - dot - 1 >= 3)
    return exePath.substr(0, dot + 1) + "DBG";
  return exePath + ".DBG";
}

const char* CCrashReporter::SignalName(int sig)
{
  switch (sig)
  {
  case SIGSEGV: return "SIGSEGV (segmentation fault)";
  case SIGBUS: return "SIGBUS (bus error)";
  case SIGILL: return "SIGILL (illegal instruction)";
  case SIGFPE: return "SIGFPE (arithmetic fault)";
  case SIGABRT: return "SIGABRT (abort)";
  case SIGQUIT: return "SIGQUIT (break)";
  default: return "unknown signal";
  }
}

void CCrashReporter::SetReportPath(const std::string& path)
{
  std::strncpy(g_szReportPath, path.c_str(), kPathSize - 1);
  g_szReportPath[kPathSize - 1] = '\0';
}

const char* CCrashReporter::GetReportPath()
{
  return g_szReportPath;
}

void CCrashReporter::PrepareMessage()
{
  std::string text = LoadString(173);
  if (!text.empty())
  {
    std::strncpy(g_szMessage, text.c_str(), sizeof g_szMessage - 1);
    g_szMessage[sizeof g_szMessage - 1] = '\0';
  }
  g_nLanguage = GetStringLanguage();
}

void CCrashReporter::SetBoxProgram(const std::string& program)
{
  std::strncpy(g_szBoxProgram, program.c_str(), kPathSize - 1);
  g_szBoxProgram[kPathSize - 1] = '\0';
}

const char* CCrashReporter::BreakMessage()
{
  return "This program is corrupt, get a new one, and re-install it.";
}

void CCrashReporter::OnSignal(int sig, siginfo_t* info, void* context)
{
  // The swap file may hold gigabytes: it goes first, before anything that
  // could fail.
  CTileMemory::RemoveSwapFileOnFatalError();
  // A fault while walking the stack goes back to the report; any other
  // fault inside the report itself (or a second signal while the box is up)
  // ends the program at once.
  if (g_bInHandler)
  {
    if (g_bWalking)
      siglongjmp(g_walkJump, 1);
    ::_exit(-1);
  }
  g_bInHandler = 1;
  int fd = OpenReport();
  if (fd >= 0)
    WriteReportHead(fd, sig, info, static_cast<const ucontext_t*>(context));
  EndWithBox(sig == SIGQUIT, fd);
}

void FatalExit()
{
  CTileMemory::RemoveSwapFileOnFatalError();
  // Outside a signal handler a box can tell the user.
  if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread() &&
      qobject_cast<QApplication*>(QCoreApplication::instance()))
  {
    SystemMessageBox(g_szMessage, GetMessageBoxTitle(), MB_OK | MB_ICONERROR);
    ::_exit(-1);
  }
  // Any other thread, or before the application: the box process.
  g_bInHandler = 1;
  EndWithBox(false, -1);
}

bool CCrashReporter::ParseBoxCall(int argc, char** argv, BoxCall* call)
{
  if (argc < 7 || std::strcmp(argv[1], BOX_SWITCH) != 0)
    return false;
  BoxCall c;
  c.report = argv[2];
  c.pid = std::atoi(argv[3]);
  c.language = std::atoi(argv[4]);
  c.isBreak = std::strcmp(argv[5], "break") == 0;
  c.syncFd = std::atoi(argv[6]);
  for (int i = 7; i < argc; ++i)
    c.addresses.push_back(static_cast<std::uintptr_t>(std::strtoull(argv[i], nullptr, 16)));
  *call = std::move(c);
  return true;
}

void CCrashReporter::AppendSourceLines(const BoxCall& call)
{
  if (!call.report.empty() && !call.addresses.empty())
  {
    std::ostringstream out;
    out << "========================\r\nFunctions And Source Lines\r\n";
    CProcessSymbols symbols(call.pid);
    if (!symbols.IsUsable())
      out << "(the crashed program's modules cannot be read)\r\n";
    else
      for (size_t i = 0; i < call.addresses.size(); ++i)
      {
        CodePlace place = symbols.Describe(call.addresses[i]);
        out << '#' << i << "  ";
        if (!place.function.empty())
          out << place.function;
        else
          out << "0x" << std::hex << std::uppercase << call.addresses[i] << std::dec;
        if (!place.file.empty())
          out << "  " << place.file << " line " << place.line;
        if (!place.module.empty())
          out << "  (" << place.module << ')';
        out << "\r\n";
      }
    out << "\r\n";
    const std::string text = out.str();
    int fd = ::open(call.report.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0)
    {
      size_t done = 0;
      while (done < text.size())
      {
        ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR)
          continue;
        if (w <= 0)
          break;
        done += static_cast<size_t>(w);
      }
      ::close(fd);
    }
  }
  if (call.syncFd >= 0)
    ::close(call.syncFd);
}

void CCrashReporter::ShowBoxes(const BoxCall& call)
{
  if (call.isBreak)
  {
    MessageBeep();
    AfxMessageBox(BreakMessage(), MB_OK);
  }
  SystemMessageBox(LoadString(173), GetMessageBoxTitle(), MB_OK | MB_ICONERROR);
}
