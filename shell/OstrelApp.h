#pragma once
// COstrelApp: the application object. It refuses a second running instance,
// runs the start-up sequence (ink definitions, profile file, document
// templates, tile memory, main frame, settings), sees every event before it is
// delivered, opens new designs and print jobs, keeps the recent job list, and
// at exit writes the colours back and stops its tick thread. It also holds the
// program-wide state that more than one window or tool needs (CProgramState);
// engine code reads its part through CAppState, windows through ProgramState().
#include "imaging/EngineLocks.h"
#include "imaging/Render.h"
#include "platform/gui/WinApp.h"
#include "shell/SingleInstance.h"
#include "workbench/ProgramState.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class COstrelDoc;
class CStatusProgressBackend;
class CProgressBackend;

// Set to 1 every 100 ms by the tick thread, swapped back to 0 by the progress
// bar, which repaints only when it was set.
extern std::atomic<LONG> g_bTick;
// g_bPreviewLoad, set while the file dialog's preview loads an image, lives
// with the image files (fileio/ImageFile.h), whose loaders read it.

// Display resolution and page size of a new print job: the page is 7/8 of the
// screen width wide and twice as high as wide. A media width that is not
// above 0 (or did not scan) counts as the default 164 cm; the resolution is at
// least 1 dpi.
struct NewJobSize
{
  double dMediaWidthCm = 0;
  int nResolution = 0;
  int nWidth = 0;
  int nHeight = 0;
};
NewJobSize ComputeNewJobSize(int screenWidth, int metricFlag, const std::string& mediaWidthText);

// The profile file "<folder>/<title>.ini", or the user's configuration folder
// ($XDG_CONFIG_HOME or ~/.config, below "Orvo") when folder cannot be written.
std::string ProfilePathFor(const std::string& folder, const std::string& title);

class COstrelApp : public CWinApp, public CProgramState
{
public:
  // The program folder goes to CAppState::m_szAppDir, which the engine reads
  // (the application declares no copy of its own).
  struct Options
  {
    std::string strAppDir;        // program folder; empty: the executable's folder
    std::string strInstanceName = "QuorvanRIP";
    std::string strInstanceFolder; // empty: the user's own lock folder (CSingleInstance)
    bool bShowWindow = true;
  };

  COstrelApp();
  explicit COstrelApp(Options options);
  ~COstrelApp() override;

  BOOL InitInstance() override;
  BOOL PreTranslateMessage(QObject* target, QEvent* e) override;
  BOOL OnIdle(long lCount) override;
  // Sets the crash report's notes: the open documents, the active one and
  // the current tool (platform/core/CrashNotes.h).
  void UpdateCrashNotes();
  // A document by its file, or by its title while it has none.
  static std::string DocumentName(const CDocument* doc);

  // File > New and the other callers: a new design document, or nullptr.
  COstrelDoc* NewImageDocument();
  void LoadGridSettings();
  // Deletes the print-job workspace's temporary files a previous run left in
  // the program folder.
  void DeleteTempFiles();
  // Workspace bars: the design workspace owns the main tool bar, the palette
  // bar, the Layers panel and the Navigator; the print-job workspace the
  // position bar and the view bar. When a view of one kind becomes active,
  // the visible bars of the other kind are hidden (their restore flags set)
  // and hidden bars of its own kind with the flag set are shown again.
  void SwitchWorkspaceBars(BOOL bPrintJob);
  void AddToRecentJobList(const std::string& path);
  void RemoveFromRecentJobList(const std::string& path);
  // Opens a job or template file (comes with the job files).
  virtual BOOL OpenJobFile(const std::string& path, BOOL bTemplate);

  void OnFileNew();
  void OnNewJob();
  void OnNewTemplate();
  void OnOpenJob();
  void OnOpenTemplate();

  // Start-up steps in the order they ran (tests check the order).
  std::vector<std::string> m_aStartupSteps;
  std::string m_strCmdLineFile; // the file named on the command line
  std::string m_strStartDir;    // working folder at start
  CStatusProgressBackend* GetProgressBackend() const { return m_pProgress.get(); }
  CSingleInstance& GetInstanceLock() { return m_instance; }

  std::atomic<BOOL> m_bStopTick{FALSE};

private:
  void Construct();
  void TickThreadProc();
  void Step(const char* name) { m_aStartupSteps.emplace_back(name); }
  void HandleHairCross(QObject* target, QEvent* e);

  Options m_options;
  CSingleInstance m_instance;
  std::thread m_tickThread;
  std::mutex m_tickMutex;
  std::condition_variable m_tickWake;
  std::unique_ptr<CStatusProgressBackend> m_pProgress;
  CProgressBackend* m_pOldProgress = nullptr;
  RenderErrorHandler m_pOldRenderHandler = nullptr;
  BOOL m_bRenderHandler = FALSE;
  BOOL m_bColorsLoaded = FALSE;
};

// The one application object; only valid while it exists.
COstrelApp& theApp();
// The application object while it is one: nullptr before it is made and
// once its own destructor has run, so that the documents and views the
// framework closes after that leave its members alone.
COstrelApp* App();

// Installed as the run time's terminate handler: asks to save, closes the
// documents and ends the program with exit code -1.
void TerminateHandler();
