// The tool libraries that are part of the program register their factories
// here, one call per library (see imaging/ToolFactory.h), the tools first and
// then the property pages of their GUI halves, and the runners of the menu
// commands that open a GUI half's dialogs. The main frame calls this once
// when it is made; a tool whose library is not listed keeps its command
// disabled. A library is listed once its folder builds (shell/CMakeLists.txt
// defines ORVO_HAVE_<LIBRARY> for every tool library it links).
#include "shell/ToolCommands.h"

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
#include "tools/brushes/gui/BrushToolPages.h"
#include "tools/brushes/gui/PressurePenAdjustDlg.h"
#endif
#if ORVO_HAVE_ADJUST
#include "adjust/AdjustTools.h"
#endif
#if ORVO_HAVE_ADJUST_GUI
#include "adjust/gui/AdjustDialogs.h"
#endif

void RegisterBuiltTools()
{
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
#if ORVO_HAVE_TOOLS_BRUSHES_GUI
  RegisterBrushToolPages();
  SetMenuCommandRunner(20009, [](CMainFrame* frame) { RunPressurePenAdjust(frame); });
#endif
#if ORVO_HAVE_ADJUST
  RegisterAdjustTools();
#endif
#if ORVO_HAVE_ADJUST_GUI
  RegisterAdjustDialogs();
#endif
}
