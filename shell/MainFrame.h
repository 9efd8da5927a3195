#pragma once
// CMainFrame: the multiple-document main window. It owns the program's
// control bars (tool palette and its fly-out, main tool bar with the pen bar,
// view bar with the zoom combo, palette bar, position bar, status bar with a
// clock) and the modeless panels (Layers, Align and Interval, Navigator,
// Select Protect Color), routes the menu and tool-bar commands, shows the
// build date beside the menu bar, and on closing saves the bar layout and
// closes the documents. The bars and panels get their contents from the
// modules that own them; the frame only makes their places.
#include "adjust/gui/NavigatorDlg.h"
#include "adjust/gui/ProtectColorDlg.h"
#include "platform/gui/ControlBars.h"
#include "platform/gui/Frame.h"
#include "shell/LayersDlg.h"
#include "shell/ToolPalette.h"

#include <ctime>
#include <string>

class CPenWidthDlg;
class QComboBox;
class QLabel;

class CMainFrame : public CMDIFrameWnd
{
public:
  CMainFrame();
  ~CMainFrame() override;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate() override;
  void OnClose() override;
  void OnDestroy() override;

  int AllocScreenBuffer();
  // When no window of a print job is left, the print-job bars (position
  // bar, view bar) are hidden with their restore flags set, so the next job
  // view brings them back and an empty frame looks as it did at start-up.
  void HideJobBarsWithoutJobs();
  int CreateToolBars();
  int CreatePaletteBar();

  // Bytes of the screen scratch buffer for a W x H screen: H + 64 rows of a
  // 24-bit row of W + 64 pixels padded to 4 bytes.
  static int ScreenBufferSize(int width, int height);
  // The compiler's date ("Jun 11 2008", "Jun  1 2008") as "2008.06.11".
  static std::string FormatBuildDate(const char* date);
  // The stamp shows only where it fits beside the title: its width must be
  // below window width - 4 x caption height - title width - 6.
  static bool BuildStampFits(int windowWidth, int captionHeight, int titleWidth, int stampWidth);
  // Shows or hides the stamp by that rule.
  void DrawBuildStamp();
  // The clock pane's text: "%I:%M  " and "AM " or "PM " (in the program's
  // language).
  static std::string FormatClockText(const std::tm& t);

  // --- Tool machinery (MainFrameTools.cpp) ---
  // Ends the current tool (commands 32774 and 745; tools and pages call it
  // to end themselves).
  void OnClearTool();
  // The tool palette's and the fly-out's enable rule for a button.
  BOOL IsToolAvailable(UINT nID);
  void OnGetSeedColor(); // command 32773; the separation pages call it too
  void OnEditUndo();     // command 57643

  // --- Tool property window (PenColorFrame.cpp) ---
  void ShowToolPropertyFrame(BOOL show);
  void OnShowToolProperty(); // commands 32775 and 32900

  CMainToolsBar m_wndMainToolsBar; // tool palette, resource 130
  CToolFlyoutBar m_wndToolFlyout;  // fly-out with the tools of one palette group
  CStatusBar m_wndStatusBar;
  CLayersDlg m_dlgLayers;           // dialog 132
  CModelessPanel m_dlgAlign;        // dialog 429
  CNavigatorDlg m_dlgNavigator;     // dialog 172
  CSelectProtectColorDlg m_dlgProtectColor; // dialog 146
  QWidget* m_pSeparationFrame = nullptr;
  class CPenColorFrame* m_pPenColorFrame = nullptr; // the tool property window
  CComboToolBar m_wndToolBar; // main tool bar, resource 128, with the pen bar
  CComboToolBar m_wndViewBar; // print-job tool bar, resource 408, with the zoom combo
  CPaletteBar m_wndPaletteBar; // resource 228, holds the palette panel
  CDialogBar m_wndPositionBar; // dialog bar 405
  QComboBox* m_pZoomCombo = nullptr; // control 1595
  CPenWidthDlg* m_pPenBar = nullptr; // dialog 108
  int m_nClockPane = 0;
  int m_nInfoPane = 0;

protected:
  void resizeEvent(class QResizeEvent* e) override;
  void changeEvent(class QEvent* e) override;
  bool eventFilter(QObject* watched, class QEvent* e) override;

private:
  // Each adds its commands and update handlers to the frame's table.
  void RegisterToolCommands(); // MainFrameTools.cpp
  void RegisterMenuCommands(); // MainFrameMenus.cpp
  void RegisterToolPropertyCommands(); // PenColorFrame.cpp

  // File > Open: the design file dialog, then the chosen file opens.
  void OnFileOpen();
  void OnUpdateClock(CCmdUI* pCmdUI);
  QLabel* m_pBuildStamp = nullptr;
  bool m_bStampPending = false;
};
