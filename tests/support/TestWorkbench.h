/*
 * Answers the workbench interface from public fields, so that a window can be run without the
 * program behind it. A test fills in the pointer fields, runs the window's code, then reads back
 * what was asked for. Requests are kept as a counter, a last value, a flag or a list in call
 * order, and a few have no effect. Construction installs the object through SetWorkbench() and
 * destruction puts the former one back, so nested instances have to end in reverse order.
 */
#pragma once
// The program as a window's test sets it up: the services answer with what
// the test put in, and what the window asked for is counted. It stands in
// for the program while it lives.
#include "imaging/TiledImage.h"
#include "workbench/Workbench.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The widget and layer pointers it hands out are borrowed: the test creates them and keeps them
// alive while a window may ask for them.
class CTestWorkbench final : public CWorkbench
{
public:
  CTestWorkbench() : m_pPrevious(SetWorkbench(this)) {}
  ~CTestWorkbench() override { SetWorkbench(m_pPrevious); }
  CTestWorkbench(const CTestWorkbench&) = delete;
  CTestWorkbench& operator=(const CTestWorkbench&) = delete;

  QWidget* MainWindow() override { return m_pMainWindow; }
  CTiledImage* ActiveLayer() override { return m_pActiveLayer; }
  void RepaintActiveView() override { ++m_nRepaints; }
  // Takes over the image and reports success, so the caller goes on as after a real open. The
  // image lives in m_opened until this object ends.
  BOOL OpenImageAsDesign(std::unique_ptr<CTiledImage> image) override
  {
    m_opened.push_back(std::move(image));
    return TRUE;
  }
  void RefreshLayersPanel(PanelShow show) override { m_layersPanel.push_back(show); }
  void FocusActiveView() override { ++m_nFocused; }
  QWidget* ActiveViewWindow() override { return m_pActiveView; }
  QWidget* PalettePanel() override { return m_pPalettePanel; }
  // Shares its list with HideToolPropertyWindow(), which adds FALSE, so the list shows the order
  // of shows and hides.
  void ShowToolPropertyWindow(BOOL show) override { m_toolWindow.push_back(show); }

  // --- The views' services ---

  void SetStatusText(const std::string& text) override { m_strStatus = text; }
  void SetPointerPositionText(const std::string& text) override { m_strPointer = text; }
  QWidget* StatusBar() override { return m_pStatusBar; }
  void RepaintMainWindow() override { ++m_nMainRepaints; }
  void DrawBuildStamp() override {}
  void SetPenBarWidth(int width) override { m_nPenWidth = width; }
  void SetPenBarOpacity(int opacity) override { m_nPenOpacity = opacity; }
  void UpdatePenBarControls() override {}
  void RepaintPenBar() override {}
  void EnablePenBarControls(BOOL, BOOL) override {}
  void EnablePenTipControl(BOOL) override {}
  void MarkPaletteEntry(int index) override { m_nMarkedEntry = index; }
  // The message number is kept and the page is dropped.
  void SendToolSheetMessage(UINT message, CToolPage*) override { m_sheetMessages.push_back(message); }
  void HideToolPropertyWindow() override { m_toolWindow.push_back(FALSE); }
  void ToggleToolPropertyWindow() override {}
  void ColorPickedInView(COLORREF colour, int index) override { m_colorPicks.push_back({colour, index}); }
  // This and the next three requests raise one counter, so a test sees that the navigator was
  // refreshed but not by which call.
  void RepaintNavigator() override { ++m_nNavigatorRepaints; }
  void RepaintNavigatorPicture() override { ++m_nNavigatorRepaints; }
  void RefreshNavigator() override { ++m_nNavigatorRepaints; }
  void FitNavigatorToImage(CTiledImage*) override { ++m_nNavigatorRepaints; }
  void ShowProtectColorPanel() override { m_bProtectPanelShown = TRUE; }
  void HideProtectColorPanel() override { m_bProtectPanelShown = FALSE; }
  void RepaintProtectColorPanel() override {}
  void ProtectColorPicked(int index) override { m_nProtectPick = index; }
  // Clears the same flag as HideProtectColorPanel(), so a test can't tell the two apart by it.
  void EndColorSelectView() override { m_bProtectPanelShown = FALSE; }
  void SwitchWorkspaceBars(BOOL) override {}
  void HideJobBarsIfNoJobOpen() override {}
  void RememberRecentFile(const std::string& path) override { m_recentFiles.push_back(path); }
  void ForgetRecentFile(const std::string& path) override { m_forgottenFiles.push_back(path); }
  void OpenPrintJob(const std::string& path) override { m_openedJobs.push_back(path); }

  // --- The print-job services ---

  void ShowJobBars() override { ++m_nJobBarsShown; }
  QComboBox* ZoomCombo() override { return m_pZoomCombo; }

  int m_nJobBarsShown = 0;
  QComboBox* m_pZoomCombo = nullptr;

  // --- The separation services ---

  void PickSeedColor() override { ++m_nSeedColorPicks; }
  void ClearTool() override { ++m_nToolsCleared; }
  void RepaintLayersPanel() override { ++m_nLayersPanelRepaints; }
  void RepaintPaletteBar() override { ++m_nPaletteBarRepaints; }
  int m_nSeedColorPicks = 0;
  int m_nToolsCleared = 0;
  int m_nLayersPanelRepaints = 0;
  int m_nPaletteBarRepaints = 0;

  // --- The other windows' services ---

  void ReceiveProtectColorPicks(std::function<void(int)> receiver) override
  {
    // The receiver is stored and not called here. A test plays the user's pick by calling
    // m_protectColorReceiver(index) itself, once the window has registered; calling it while empty
    // throws std::bad_function_call.
    m_protectColorReceiver = std::move(receiver);
  }

  std::function<void(int)> m_protectColorReceiver;

  QWidget* m_pMainWindow = nullptr;
  CTiledImage* m_pActiveLayer = nullptr;
  QWidget* m_pActiveView = nullptr;
  QWidget* m_pPalettePanel = nullptr;
  int m_nRepaints = 0;
  int m_nFocused = 0;
  std::vector<std::unique_ptr<CTiledImage>> m_opened;
  std::vector<PanelShow> m_layersPanel;
  std::vector<BOOL> m_toolWindow;
  // What the design view and document asked for.
  QWidget* m_pStatusBar = nullptr;
  std::string m_strStatus;
  std::string m_strPointer;
  int m_nMainRepaints = 0;
  // -1 means that no value has arrived yet, which keeps a width or opacity of 0 distinguishable
  // from no call.
  int m_nPenWidth = -1;
  int m_nPenOpacity = -1;
  int m_nMarkedEntry = -1;
  std::vector<UINT> m_sheetMessages;
  std::vector<std::pair<COLORREF, int>> m_colorPicks;
  int m_nNavigatorRepaints = 0;
  BOOL m_bProtectPanelShown = FALSE;
  int m_nProtectPick = -1;
  std::vector<std::string> m_recentFiles;
  std::vector<std::string> m_forgottenFiles;
  std::vector<std::string> m_openedJobs;

private:
  CWorkbench* m_pPrevious;
};
