/*
 * Gives callers one access point to the running program, which is either the installed
 * implementation or a built-in one whose methods do nothing. Workbench() chooses between them on
 * each call, so callers need no null check on the workbench itself, only on the pointers it
 * returns. SetWorkbench() swaps the installed pointer.
 */
#include "workbench/Workbench.h"

#include "imaging/TiledImage.h"

#include <utility>

namespace {

// No program: no window, no design.
class CNoWorkbench final : public CWorkbench
{
public:
  // Each pure virtual of the interface needs an override in this class; with one lacking it stays
  // abstract and g_none does not compile.
  QWidget* MainWindow() override { return nullptr; }
  CTiledImage* ActiveLayer() override { return nullptr; }
  void RepaintActiveView() override {}
  // The parameter owns the image, so it is destroyed with the call even though the answer is
  // FALSE.
  BOOL OpenImageAsDesign(std::unique_ptr<CTiledImage>) override { return FALSE; }
  void RefreshLayersPanel(PanelShow) override {}
  void FocusActiveView() override {}
  QWidget* ActiveViewWindow() override { return nullptr; }
  QWidget* PalettePanel() override { return nullptr; }
  void ShowToolPropertyWindow(BOOL) override {}

  // --- The views' services ---

  void SetStatusText(const std::string&) override {}
  void SetPointerPositionText(const std::string&) override {}
  QWidget* StatusBar() override { return nullptr; }
  void RepaintMainWindow() override {}
  void DrawBuildStamp() override {}
  void SetPenBarWidth(int) override {}
  void SetPenBarOpacity(int) override {}
  void UpdatePenBarControls() override {}
  void RepaintPenBar() override {}
  void EnablePenBarControls(BOOL, BOOL) override {}
  void EnablePenTipControl(BOOL) override {}
  void MarkPaletteEntry(int) override {}
  void SendToolSheetMessage(UINT, CToolPage*) override {}
  void HideToolPropertyWindow() override {}
  void ToggleToolPropertyWindow() override {}
  void ColorPickedInView(COLORREF, int) override {}
  void RepaintNavigator() override {}
  void RepaintNavigatorPicture() override {}
  void RefreshNavigator() override {}
  void FitNavigatorToImage(CTiledImage*) override {}
  void ShowProtectColorPanel() override {}
  void HideProtectColorPanel() override {}
  void RepaintProtectColorPanel() override {}
  void ProtectColorPicked(int) override {}
  void EndColorSelectView() override {}
  void SwitchWorkspaceBars(BOOL) override {}
  void HideJobBarsIfNoJobOpen() override {}
  void RememberRecentFile(const std::string&) override {}
  void ForgetRecentFile(const std::string&) override {}
  void OpenPrintJob(const std::string&) override {}

  // --- The print-job services: no bars, no combo ---

  void ShowJobBars() override {}
  QComboBox* ZoomCombo() override { return nullptr; }

  // --- The separation services ---

  void PickSeedColor() override {}
  void ClearTool() override {}
  void RepaintLayersPanel() override {}
  void RepaintPaletteBar() override {}

  // --- The other windows' services ---

  void ReceiveProtectColorPicks(std::function<void(int)>) override {}
};

CNoWorkbench g_none;
// Not owned: nothing here deletes it, so whoever installs an object must replace it here before
// destroying it.
CWorkbench* g_installed = nullptr;

} // namespace

CWorkbench& Workbench()
{
  // A reference kept by a caller does not follow a later SetWorkbench().
  return g_installed ? *g_installed : g_none;
}

CWorkbench* SetWorkbench(CWorkbench* workbench)
{
  // With none installed, installing A returns null, then installing B returns A; passing A again
  // restores it and returns B.
  return std::exchange(g_installed, workbench);
}
