#include "workbench/Workbench.h"

#include "imaging/TiledImage.h"

#include <utility>

namespace {

// No program: no window, no design.
class CNoWorkbench final : public CWorkbench
{
public:
  QWidget* MainWindow() override { return nullptr; }
  CTiledImage* ActiveLayer() override { return nullptr; }
  void RepaintActiveView() override {}
  BOOL OpenImageAsDesign(std::unique_ptr<CTiledImage>) override { return FALSE; }
  void RefreshLayersPanel(PanelShow) override {}
  void FocusActiveView() override {}
  QWidget* ActiveViewWindow() override { return nullptr; }
  QWidget* PalettePanel() override { return nullptr; }
  void ShowToolPropertyWindow(BOOL) override {}
  // What the separation windows ask.
  void PickSeedColor() override {}
  void ClearTool() override {}
  void RepaintLayersPanel() override {}
  void RepaintPaletteBar() override {}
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
