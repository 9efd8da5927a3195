#include "shell/ColorBlockChartImport.h"

#include "color/ColorBlockInfo.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "shell/DesignFileDialog.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameMenus.h"

namespace {

constexpr unsigned kImportColorCardCommand = 20159;

void PlaceCharts(CMainFrame* frame, const std::vector<std::string>& files)
{
  if (files.empty() || !frame)
    return;
  auto* view = dynamic_cast<CPrintInterfaceView*>(frame->GetActiveView());
  if (!view)
    return;
  // The pages of one card stand together as one group.
  view->m_layout.ImportColorCardImages(files);
  view->UpdateScrollSizes();
  view->ScrollToSelection();
  view->Invalidate(TRUE);
}

} // namespace

void ImportColorBlockCharts(CMainFrame* frame, const std::vector<std::string>& paths)
{
  CColorBlockInfoFile reader;
  for (const std::string& path : paths)
  {
    try
    {
      reader.Load(path);
    }
    catch (...)
    {
      PlaceCharts(frame, reader.GetGeneratedFiles());
      throw;
    }
    PlaceCharts(frame, reader.GetGeneratedFiles());
  }
}

void RunImportColorCard(CMainFrame* frame)
{
  DESIGNFILEDIALOG request;
  request.bOpen = TRUE;
  request.bMultiSelect = TRUE;
  request.aFilters.emplace_back("CCI (*.CCI)", "*.CCI;*.cci");
  if (RunFileDialog(request, nullptr).empty() || request.aChosenPaths.empty())
    return;
  ImportColorBlockCharts(frame, request.aChosenPaths);
}

void InstallColorBlockChartImport()
{
  SetMenuCommandRunner(kImportColorCardCommand, RunImportColorCard);
}
