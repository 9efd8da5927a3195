/*
 * Turns chosen .CCI files into chart pages in the active print-job view. The menu command opens
 * the file dialog, and the chosen paths pass one at a time through a single reader. After each
 * load, the reader's list of generated files goes to the view's layout.
 */
#include "shell/ColorBlockChartImport.h"

#include "color/ColorBlockInfo.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameMenus.h"
#include "workbench/DesignFileDialog.h"

#include <cstdio>

namespace {

constexpr unsigned kImportColorCardCommand = 20159;
// "The charts of %s take %lld MB of disc. Generate them?"
constexpr int IDS_CHARTS_LARGE = 62118;

bool ConfirmLargeCharts(const std::string& path, std::int64_t bytes)
{
  char text[2048];
  // Rounds up to whole megabytes, so 1 byte shows as 1 and 1048577 bytes as 2.
  std::snprintf(text, sizeof text, LoadString(IDS_CHARTS_LARGE).c_str(), path.c_str(),
                static_cast<long long>((bytes + (1 << 20) - 1) >> 20));
  return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void PlaceCharts(CMainFrame* frame, const std::vector<std::string>& files)
{
  if (files.empty() || !frame)
    return;
  // The cast gives null for any other kind of view, and the charts are then left unplaced without
  // a message.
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
      reader.Load(path, [&](std::int64_t bytes) { return ConfirmLargeCharts(path, bytes); });
    }
    catch (...)
    {
      // Runs before the rethrow, which ends the loop; an empty list places nothing.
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
