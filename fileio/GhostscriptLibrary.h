#pragma once
// The binding of the PostScript interpreter's library: the revision check,
// the argument list, one interpreter instance with the display device's
// callbacks, and the texts sent to it.
//
// The library keeps one interpreter per process and is not thread-safe: a
// CGhostscriptLibrary holds a program-wide lock from construction to
// destruction, so a second import (any thread) waits for the first.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "fileio/GhostscriptFormat.h"

// Library states: idle, between page loops, during a pass, inside the page
// callback.
constexpr int GS_STATE_IDLE = 0;
constexpr int GS_STATE_READY = 1;
constexpr int GS_STATE_BUSY = 2;
constexpr int GS_STATE_PAGE = 3;

// Revisions accepted: from the first that confines file access with
// --permit-file-read on.
constexpr int GS_REVISION_MIN = 950;
constexpr int GS_REVISION_MAX = 99999;

// The interpreter's "wants more input" status, a success.
constexpr int GS_NEED_INPUT = -106;
// The status of a run that ended with quit.
constexpr int GS_QUIT = -101;

// Splits one option off text: blanks skipped, a double-quoted run copied
// without its quotes. Returns the position after the following blanks, or
// nullptr when nothing is left.
const char* NextOptionToken(const char* text, std::string* out);

// The file-reading permission arguments for paths (absolute). A path with a
// pattern character ('*', '?') gets none: it would open other files too.
std::vector<std::string> FileReadPermissionArgs(const std::vector<std::string>& paths);

class CGhostscriptLibrary
{
public:
  CGhostscriptLibrary();
  ~CGhostscriptLibrary();
  CGhostscriptLibrary(const CGhostscriptLibrary&) = delete;
  CGhostscriptLibrary& operator=(const CGhostscriptLibrary&) = delete;

  // Reads and checks the revision: 0, or -1 after a message.
  int LoadGhostscriptDll();
  // New instance, display callbacks, initialisation with the fixed list
  // followed by extra; 0 or the failing call's result.
  int BuildGhostscriptArgs(const std::vector<std::string>& extra);
  int RunStringBegin();
  // Sends text: 0 or GS_NEED_INPUT on success.
  int RunStringContinue(const char* text, std::size_t length);
  int RunString(const std::string& text) { return RunStringContinue(text.data(), text.size()); }
  int RunStringEnd();
  void Exit();
  // Deletes the instance: -1 while the state is not idle.
  int UnloadGhostscriptDll();

  // The argument list BuildGhostscriptArgs passes (program name first).
  static std::vector<std::string> FixedArgs();

  int m_nState = GS_STATE_IDLE;
  int m_nRevision = 0;
  DisplayImage m_Image;
  // The page callback's work; its result goes back to the interpreter.
  std::function<int()> m_onPage;
  // What the interpreter printed during this session (bounded).
  std::string m_strOutput;
  // The interpreter's own temporary folder, below the process's: the only
  // one among the temporary folders where documents may read, write and
  // delete files. Made by BuildGhostscriptArgs, removed with the instance.
  const std::string& GetTemporaryFolder() const { return m_strPrivateTemp; }
  // Whether the interpreter reported a PostScript error.
  bool ReportedError() const { return m_strOutput.find("Error: /") != std::string::npos; }

  // Display callbacks (the handle is this object).
  static int GsDisplayOpen(void* handle, void* device);
  static int GsDisplayPreclose(void* handle, void* device);
  static int GsDisplayClose(void* handle, void* device);
  static int GsDisplaySize(void* handle, void* device, int width, int height, int raster, unsigned format,
                           unsigned char* buffer);
  static int GsDisplayPage(void* handle, void* device, int copies, int flush);

private:
  std::unique_lock<std::mutex> m_lock;
  void* m_pInstance = nullptr;
  bool m_bExited = false;
  std::string m_strPrivateTemp; // the interpreter's own temporary folder
};
