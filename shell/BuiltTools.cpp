// The tool libraries that are part of the program register their factories
// here, one call per library (see imaging/ToolFactory.h), the tools first and
// then the property pages of their GUI halves, and the runners of the menu
// commands that open a GUI half's dialogs. The main frame calls this once
// when it is made; a tool whose library is not listed keeps its command
// disabled. A library is listed once its folder builds (shell/CMakeLists.txt
// defines ORVO_HAVE_<LIBRARY> for every tool library it links).
#include "shell/ToolCommands.h"
#include "adjust/gui/ColorPercentDlg.h"
#include "shell/ImageCommands.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameMenus.h"

#include "jobs/gui/ImageMetricDlg.h"
#include "jobs/gui/PaperSettingsDlg.h"

#if ORVO_HAVE_SEPARATION
#include "separation/gui/SeparationFrame.h"
#endif
#if ORVO_HAVE_TOOLS_SHAPES
#include "tools/shapes/ShapeTools.h"
#endif
#if ORVO_HAVE_TOOLS_SHAPES_GUI
#include "tools/shapes/gui/ShapeToolPages.h"
#endif
#if ORVO_HAVE_TOOLS_SELECTION
#include "tools/selection/SelectionTools.h"
#endif
#if ORVO_HAVE_TOOLS_SELECTION_GUI
#include "tools/selection/gui/SelectionToolPages.h"
#endif
#if ORVO_HAVE_TOOLS_BRUSHES
#include "tools/brushes/BrushTools.h"
#endif
#if ORVO_HAVE_TOOLS_BRUSHES_GUI
#include "shell/MainFrame.h"
#include "shell/MainFrameMenus.h"
#include "shell/MyFileDialog.h"
#include "tools/brushes/gui/AirBrushPages.h"
#include "tools/brushes/gui/BrushToolPages.h"
#include "tools/brushes/gui/PressurePenAdjustDlg.h"
#endif
#if ORVO_HAVE_TOOLS_TEXT
#include "tools/text/OutlineProcessTool.h"
#include "tools/text/TextTool.h"
#endif
#if ORVO_HAVE_TOOLS_TEXT_GUI
#include "tools/text/gui/OutlineProcessDlg.h"
#include "tools/text/gui/TextPages.h"
#endif
#if ORVO_HAVE_ADJUST
#include "adjust/AdjustTools.h"
#endif
#if ORVO_HAVE_PATTERNS_GUI
#include "patterns/gui/CheckWizard.h"
#include "patterns/gui/StripeBorderDialog.h"
#include "patterns/gui/TieArrangeDialog.h"
#endif
#if ORVO_HAVE_ADJUST_GUI
#include "adjust/gui/AdjustDialogs.h"
#include "adjust/gui/RetouchDlgs.h"
#include "adjust/gui/ImageComputeDlg.h"
#include "adjust/gui/LaTuoLaXieDlg.h"
#include "adjust/gui/LocalColorDlg.h"
#include "adjust/gui/MaskingPage.h"
#endif

void RegisterBuiltTools()
{
  // The print-job workspace's unit and paper defaults, from the main frame.
  RegisterImageMetricCommand();
  RegisterPageSetupCommand();
  // Colour percentage of the active design layer (enabled for separated
  // 8-bit layers only).
  SetMenuCommandRunner(32932, [](CMainFrame* frame) { RunColorPercentCommand(GetActiveDesignLayer(), frame); });
#if ORVO_HAVE_SEPARATION
  RegisterSeparationFrame();
#endif
#if ORVO_HAVE_TOOLS_SHAPES
  RegisterShapeTools();
#endif
#if ORVO_HAVE_TOOLS_SHAPES_GUI
  RegisterShapeToolPages();
#endif
#if ORVO_HAVE_TOOLS_SELECTION
  RegisterSelectionTools();
#endif
#if ORVO_HAVE_TOOLS_SELECTION_GUI
  RegisterSelectionToolPages();
#endif
#if ORVO_HAVE_TOOLS_BRUSHES
  RegisterBrushTools();
#endif
#if ORVO_HAVE_TOOLS_TEXT
  RegisterTextTools();
  RegisterOutlineProcessTool();
#endif
#if ORVO_HAVE_TOOLS_TEXT_GUI
  RegisterTextToolPages();
  RegisterOutlineProcessDialogs();
#endif
#if ORVO_HAVE_TOOLS_BRUSHES_GUI
  RegisterBrushToolPages();
  SetMenuCommandRunner(20009, [](CMainFrame* frame) { RunPressurePenAdjust(frame); });
  // The air brush's and the dry pen's templates are chosen in the program's
  // file dialog, all three picture types preselected.
  SetTemplateFileChooser([](const QString& title, const std::string& folder, QWidget* parent) {
    CMyFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                         FILEDIALOGFILTERS{{"PCX Files (*.pcx)", "*.pcx"},
                                           {"BMP Files (*.bmp)", "*.bmp"},
                                           {"TIFF Files (*.tif)", "*.tif"},
                                           {"All Type", "*.pcx;*.bmp;*.tif"}},
                         parent);
    dialog.m_nFilterIndex = 4;
    dialog.setWindowTitle(title);
    dialog.setDirectory(QString::fromStdString(folder));
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::string();
  });
#endif
#if ORVO_HAVE_ADJUST
  RegisterAdjustTools();
#endif
#if ORVO_HAVE_ADJUST_GUI
  RegisterAdjustDialogs();
  RegisterLaTuoLaXieDialog();
  RegisterRetouchDialogs();
  RegisterImageComputeDialogs();
  RegisterMaskingPage();
  RegisterLocalColorDialog();
#endif
#if ORVO_HAVE_PATTERNS_GUI
  RegisterStripeBorderTool();
  RegisterCheckTools();
  RegisterTieArrangeCommand();
#endif
}
