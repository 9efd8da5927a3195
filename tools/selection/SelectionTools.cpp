/*
 * Fills the tool factory table, pairing each command id with a class name and a callable that
 * builds the tool, then connects the region tools' popup menu to its commands. The join tools pass
 * through a local wrapper, because their constructors can throw; the other tools are registered
 * directly.
 */
#include "tools/selection/SelectionTools.h"

#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "tools/selection/BoxSelectTools.h"
#include "tools/selection/DistortTool.h"
#include "tools/selection/FetchRepeatTool.h"
#include "tools/selection/ImageInsertTool.h"
#include "tools/selection/JoinRepeatTool.h"
#include "tools/selection/JoinTool.h"
#include "tools/selection/JoinTools.h"
#include "tools/selection/LassoTool.h"
#include "tools/selection/MagicWandTool.h"
#include "tools/selection/MergeColorTool.h"
#include "tools/selection/SelectSimilar.h"
#include "tools/selection/SkewRectTool.h"
#include "tools/selection/SkewTool.h"
#include "tools/selection/StretchTool.h"

void RegisterSelectionTools()
{
  RegisterToolFactory(601, "CLassoTool", MakeToolFactory<CLassoTool>());
  // Ids 601 and 32903 build the same class, so a change to CLassoTool affects both commands.
  RegisterToolFactory(32903, "CLassoTool", MakeToolFactory<CLassoTool>());
  RegisterToolFactory(603, "CMarqueeTool", MakeToolFactory<CMarqueeTool>());
  RegisterToolFactory(604, "CEllipseSelectTool", MakeToolFactory<CEllipseSelectTool>());
  RegisterToolFactory(602, "CMagicWandTool", MakeToolFactory<CMagicWandTool>());
  RegisterToolFactory(32913, "CSelectMergeColorTool", MakeToolFactory<CSelectMergeColorTool>());
  RegisterToolFactory(20026, "CImageInsertTool", MakeToolFactory<CImageInsertTool>());
  RegisterToolFactory(32852, "CFetchRepeatTool", MakeToolFactory<CFetchRepeatTool>());
  RegisterToolFactory(32910, "CStretchTool", MakeToolFactory<CStretchTool>());
  RegisterToolFactory(32916, "CSkewTool", MakeToolFactory<CSkewTool>());
  RegisterToolFactory(32911, "CDistortTool", MakeToolFactory<CDistortTool>());
  RegisterToolFactory(32906, "CSkewRectTool", MakeToolFactory<CSkewRectTool>());
  // The join tools do their first phase in the constructor: whatever
  // leaves it (Esc, an unreadable file) is reported here and leaves no tool.
  const auto reporting = [](auto make) {
    // The callable is captured by value because the returned lambda outlives this call's
    // parameter; a reference would dangle by the time a tool is requested.
    return [make](TOOLARGS&) -> std::unique_ptr<CPaintTool> {
      try
      {
        return make();
      }
      catch (...)
      {
        // Takes no argument, so it has to run inside the handler, while the exception is still
        // current. The catch-all also covers thrown integers such as the Esc string id.
        ReportCaughtException();
        return nullptr;
      }
    };
  };
  RegisterToolFactory(32949, "CJoinVerticalTool", reporting([] { return std::make_unique<CJoinVerticalTool>(); }));
  RegisterToolFactory(32950, "CJoinHorizontalTool", reporting([] { return std::make_unique<CJoinHorizontalTool>(); }));
  RegisterToolFactory(32823, "CJoinTool", reporting([] { return std::make_unique<CJoinTool>(); }));
  RegisterToolFactory(20031, "CJoinRepeatTool", reporting([] { return std::make_unique<CJoinRepeatTool>(); }));
  // Until this runs, choosing a command in the popup does nothing.
  InstallSelectSimilarPopup();
}
