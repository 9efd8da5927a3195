#pragma once
// The program as a window's test sets it up: the services answer with what
// the test put in, and what the window asked for is counted. It stands in
// for the program while it lives.
#include "imaging/TiledImage.h"
#include "workbench/Workbench.h"

#include <memory>
#include <string>
#include <vector>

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
  BOOL OpenImageAsDesign(std::unique_ptr<CTiledImage> image) override
  {
    m_opened.push_back(std::move(image));
    return TRUE;
  }
  void RefreshLayersPanel(PanelShow show) override { m_layersPanel.push_back(show); }
  void FocusActiveView() override { ++m_nFocused; }
  QWidget* ActiveViewWindow() override { return m_pActiveView; }
  QWidget* PalettePanel() override { return m_pPalettePanel; }
  void ShowToolPropertyWindow(BOOL show) override { m_toolWindow.push_back(show); }

  // --- The design services ---

  // (end of the design services)

  // --- The print-job services ---

  void ShowJobBars() override { ++m_nJobBarsShown; }
  QComboBox* ZoomCombo() override { return m_pZoomCombo; }

  void SwitchWorkspaceBars(BOOL) override {}
  void HideJobBarsIfNoJobOpen() override {}
  void SetPointerPositionText(const std::string&) override {}
  void RememberRecentFile(const std::string&) override {}
  void ForgetRecentFile(const std::string&) override {}

  int m_nJobBarsShown = 0;
  QComboBox* m_pZoomCombo = nullptr;

  // (end of the print-job services)

  // --- The separation services ---

  // (end of the separation services)

  QWidget* m_pMainWindow = nullptr;
  CTiledImage* m_pActiveLayer = nullptr;
  QWidget* m_pActiveView = nullptr;
  QWidget* m_pPalettePanel = nullptr;
  int m_nRepaints = 0;
  int m_nFocused = 0;
  std::vector<std::unique_ptr<CTiledImage>> m_opened;
  std::vector<PanelShow> m_layersPanel;
  std::vector<BOOL> m_toolWindow;

private:
  CWorkbench* m_pPrevious;
};
