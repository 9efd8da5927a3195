#pragma once
// COstrelApp: the application object. It refuses a second running instance,
// runs the start-up sequence (ink definitions, profile file, document
// templates, tile memory, main frame, settings), sees every event before it is
// delivered, opens new designs and print jobs, keeps the recent job list, and
// at exit writes the colours back and stops its tick thread. It also holds the
// program-wide state that more than one window or tool needs; engine code
// reads its part through CAppState.
#include "color/InkDefineTable.h"
#include "imaging/AppState.h"
#include "imaging/EngineLocks.h"
#include "imaging/Render.h"
#include "platform/gui/WinApp.h"
#include "shell/SingleInstance.h"

#include <QPoint>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CTiledImage;
class COstrelDoc;
class CView;
class QWidget;
class CStatusProgressBackend;
class CProgressBackend;

// Set to 1 every 100 ms by the tick thread, swapped back to 0 by the progress
// bar, which repaints only when it was set.
extern std::atomic<LONG> g_bTick;
// g_bPreviewLoad, set while the file dialog's preview loads an image, lives
// with the image files (fileio/ImageFile.h), whose loaders read it.
// Hair cross state shared with the design view.
extern BOOL g_bHairCrossShown;
extern QPoint g_ptLastMouse;
extern QWidget* g_hwndLastMouse;

struct GRIDSETTINGS
{
  int nColor = 0;
  int nLineStyle = 0;
  double dDistance = 1.0;
  int nUnit = 0;
  int nSmall = 1;
};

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

class COstrelApp : public CWinApp, public CAppState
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

  CInkDefineTable m_inkTable;
  std::atomic<BOOL> m_bStopTick{FALSE};
  BOOL m_bShowGrid = FALSE;
  GRIDSETTINGS m_grid;
  BOOL m_bHairCross = FALSE;
  BOOL m_bShowRuler = FALSE;
  DWORD m_nClipStamp = 0;
  CTiledImage* m_pClipImage = nullptr;
  CTiledImage* m_pClipMask = nullptr;
  int m_nPlexoTiff = 0;
  // Header used to blit display rows, filled by the main frame.
  struct DisplayHeader
  {
    BITMAPINFOHEADER bmiHeader{};
    RGBQUAD bmiColors[256]{};
  } m_bmiDisplay;
  BITMAPINFO* m_pbmiDisplay = nullptr;
  BITMAPINFOHEADER* m_pbmihDisplay = nullptr;
  RGBQUAD* m_pDisplayColors = nullptr;
  CView* m_pActiveView = nullptr;
  CView* m_pColorSelectView = nullptr;
  QWidget* m_pActiveSeparationPage = nullptr;
  QWidget* m_pPaletteDlg = nullptr;    // the palette panel in the palette bar
  class CPenColorSheet* m_pPenColorSheet = nullptr; // the tool property sheet (set by the sheet)
  COLORREF m_aRubberColors[8] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF};
  int m_nRubberLine = 2;
  int m_nAltFlag = 0;
  int m_nNewWidth = 1000;
  int m_nNewHeight = 1000;
  WORD m_nNewBits = 8;
  int m_nNewResolution = 300;
  COstrelDoc* m_pNewDocument = nullptr;
  CTiledImage* m_pNewImageSource = nullptr;
  BOOL m_bZoomTextEdited = FALSE;
  BOOL m_bPreviewImport = FALSE;
  BOOL m_bShowCheckBar = TRUE;
  BOOL m_bJobOpenPending = FALSE;
  BOOL m_bRestoreNavigator = FALSE;
  BOOL m_bRestoreLayers = FALSE;
  BOOL m_bRestorePaletteBar = FALSE;
  BOOL m_bRestoreToolBar = FALSE;
  BOOL m_bRestorePositionBar = FALSE;
  BOOL m_bRestoreViewBar = FALSE;
  BOOL m_bSuppressActivation = FALSE;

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
