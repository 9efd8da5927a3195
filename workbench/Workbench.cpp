#include "workbench/Workbench.h"

#include "imaging/TiledImage.h"

#include <utility>

namespace {

// No program: no window, no design.
class CNoWorkbench final : public CWorkbench
{
public:
  // The print-job services: no bars, no combo.
  void ShowJobBars() override {}
  QComboBox* ZoomCombo() override { return nullptr; }

  void SwitchWorkspaceBars(BOOL) override {}
  void HideJobBarsIfNoJobOpen() override {}
  void SetPointerPositionText(const std::string&) override {}
  void RememberRecentFile(const std::string&) override {}
  void ForgetRecentFile(const std::string&) override {}

  QWidget* MainWindow() override { return nullptr; }
  CTiledImage* ActiveLayer() override { return nullptr; }
  void RepaintActiveView() override {}
  BOOL OpenImageAsDesign(std::unique_ptr<CTiledImage>) override { return FALSE; }
  void RefreshLayersPanel(PanelShow) override {}
  void FocusActiveView() override {}
  QWidget* ActiveViewWindow() override { return nullptr; }
  QWidget* PalettePanel() override { return nullptr; }
  void ShowToolPropertyWindow(BOOL) override {}
};

CNoWorkbench g_none;
CWorkbench* g_installed = nullptr;

} // namespace

CWorkbench& Workbench()
{
  return g_installed ? *g_installed : g_none;
}

CWorkbench* SetWorkbench(CWorkbench* workbench)
{
  return std::exchange(g_installed, workbench);
}
