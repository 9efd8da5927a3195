// The shell's own registration and BuildProgram(). The libraries' functions
// are called through RegisterProgramLibraries(), which shell/CMakeLists.txt
// writes from the libraries' orvo_program_library() lines: the tools first,
// then the property pages and dialogs of their GUI halves.
#include "shell/BuildProgram.h"

#include "shell/ColorBlockChartImport.h"
#include "shell/FrameTwainSession.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameMenus.h"
#include "tools/brushes/gui/AirBrushPages.h"
#include "tools/brushes/gui/PressurePenAdjustDlg.h"
#include "workbench/MyFileDialog.h"

void RegisterProgramLibraries();

namespace {

// What the shell adds to the libraries: the scanner commands, File > Import
// ColorCard, the Pressure Pen Adjust dialog (20009) and the program's file
// dialog as the chooser of the air brush's and the dry pen's templates.
void RegisterShellCommands()
{
  // File > Acquire and Select Source reach scanners through SANE.
  InstallScannerCommands();
  // File > Import ColorCard makes chart pages of colour-block files.
  InstallColorBlockChartImport();
  SetMenuCommandRunner(20009, [](CMainFrame* frame) { RunPressurePenAdjust(frame); });
  // The templates are chosen in the program's file dialog, all three
  // picture types preselected.
  SetTemplateFileChooser([](const QString& title, const std::string& folder, QWidget* parent) {
    CMyFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                         NamedFilters({{IDS_FILTER_PCX, "*.pcx"},
                                       {IDS_FILTER_BMP, "*.bmp"},
                                       {IDS_FILTER_TIF, "*.tif"},
                                       {IDS_FILTER_ALL_TYPES, "*.pcx;*.bmp;*.tif"}}),
                         parent);
    dialog.m_nFilterIndex = 4;
    dialog.setWindowTitle(title);
    dialog.setDirectory(QString::fromStdString(folder));
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::string();
  });
}

} // namespace

void BuildProgram()
{
  RegisterShellCommands();
  RegisterProgramLibraries();
}
