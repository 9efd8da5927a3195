/*
 * Enters the brush classes in the tool factory table, keyed by command number and class name, and
 * then sets up two pieces of startup state. Nothing is constructed here beyond the factories; a
 * tool is made when its factory is used.
 */
#include "tools/brushes/BrushTools.h"

#include "imaging/AppState.h"
#include "imaging/ToolFactory.h"
#include "tools/brushes/AirBrushTool.h"
#include "tools/brushes/CopyPenTool.h"
#include "tools/brushes/DryPenTool.h"
#include "tools/brushes/EraserTool.h"
#include "tools/brushes/PenBrushTool.h"
#include "tools/brushes/PencilTool.h"
#include "tools/brushes/PressureCurve.h"
#include "tools/brushes/SmudgeLayerTool.h"
#include "tools/brushes/SmudgeStrokeTool.h"
#include "tools/brushes/SmudgeTool.h"
#include "tools/brushes/SprayTool.h"

void RegisterBrushTools()
{
  // The pen brush and the pencil share command 661, so the number alone does not tell them apart;
  // the class name does.
  RegisterToolFactory(661, "CPenBrushTool", MakeToolFactory<CPenBrushTool>());
  RegisterToolFactory(661, "CPencilTool", MakeToolFactory<CPencilTool>());
  RegisterToolFactory(32967, "CSprayTool", MakeToolFactory<CSprayTool>());
  RegisterToolFactory(AIRBRUSH_COMMAND, "CAirBrushTool", MakeToolFactory<CAirBrushTool>());
  RegisterToolFactory(DRYPEN_COMMAND, "CDryPenTool", MakeToolFactory<CDryPenTool>());
  RegisterToolFactory(ERASER_COMMAND, "CEraserTool", MakeToolFactory<CEraserTool>());
  RegisterToolFactory(SMUDGE_COMMAND, "CSmudgeTool", MakeToolFactory<CSmudgeTool>());
  RegisterToolFactory(COPYPEN_COMMAND, "CCopyPenTool", MakeToolFactory<CCopyPenTool>());
  RegisterToolFactory(SMUDGELAYER_COMMAND, "CSmudgeLayerTool", MakeToolFactory<CSmudgeLayerTool>());
  RegisterToolFactory(SMUDGESTROKE_COMMAND, "CSmudgeStrokeTool", MakeToolFactory<CSmudgeStrokeTool>());
  CSmudgeLayerTool::WriteStartupType();
  // Writes straight into the application state's table, so AppState() must be usable by the time
  // this function is called.
  CPressureCurve::BuildStartupTable(AppState().m_aPressureCurve);
}
