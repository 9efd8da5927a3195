#pragma once
// The tool factory table: the one place where a command id meets the
// CPaintTool subclass it makes current. The main frame's tool commands look
// their tool up here; a command whose tool has no factory is disabled, so a
// button never pretends to work before its tool exists.
//
// Adding a tool
// -------------
// A tool library (tools/brushes, tools/shapes, ...) has one registration
// function that registers all of its tools, one call per command and class:
//
//   void RegisterBrushTools()
//   {
//     RegisterToolFactory(640, "CEraserTool", MakeToolFactory<CEraserTool>());
//     RegisterToolFactory(661, "CPenBrushTool", MakeToolFactory<CPenBrushTool>());
//     RegisterToolFactory(661, "CPencilTool", MakeToolFactory<CPencilTool>());
//   }
//
// and names it in its CMakeLists.txt with orvo_program_library(), so that
// the program calls it as it starts. The class name must be the one the
// program's tool command table gives for that command; the test of the
// command table checks every registered pair against it. A command that can
// make two classes (the brush: pen brush or pencil) has one row per class.
//
// User-interface thread only, like the tools themselves.
#include "imaging/StripeParam.h"
#include "platform/core/Types.h"

#include <functional>
#include <memory>
#include <string>

class CPaintTool;
class CToolPage;

// A dialog that prepared a tool and that the tool keeps from then on (the
// stripe design sheet). The GUI derives it; the engine only passes it on
// and destroys it.
class CToolSheet
{
public:
  virtual ~CToolSheet() = default;
};

// What a tool's constructor takes besides the running command (which the
// tool base records itself). Only the stripe and check tools take anything.
struct TOOLARGS
{
  STRIPEPARAM stripe;
  int nResolution = 0; // of the stripe design, dpi
  int nUnit = 0;       // its length unit: 0 pixel, 1 inch, 2 mm
  // The sheet the design came from, null for Block and Boundary; the tool
  // takes it over. Still here when the construction failed, so that it goes
  // with the arguments.
  std::unique_ptr<CToolSheet> pSheet;
};

// Makes the tool; may throw (a memory exception ends the command with the
// memory error box and no current tool).
using ToolFactory = std::function<std::unique_ptr<CPaintTool>(TOOLARGS& args)>;
// A step the command runs on the new tool once it is current (the masking
// line tool clears its selected line).
using ToolAfterStep = std::function<void(CPaintTool& tool)>;

struct TOOLFACTORYROW
{
  UINT nID = 0;
  std::string strClass;
  ToolFactory factory;
  ToolAfterStep after; // may be empty
};

// Adds the row for (nID, class), replacing one registered before.
void RegisterToolFactory(UINT nID, const char* pszClass, ToolFactory factory, ToolAfterStep after = {});
// The row for nID and class; with no class, the first row of nID (by class
// name). Null when none. The pointer lasts until the table changes.
const TOOLFACTORYROW* FindToolFactory(UINT nID, const char* pszClass = nullptr);
// Empties the table (tests).
void ResetToolFactories();

// A factory for a tool whose constructor takes nothing.
template <class T>
ToolFactory MakeToolFactory()
{
  return [](TOOLARGS&) -> std::unique_ptr<CPaintTool> { return std::make_unique<T>(); };
}

// Property pages. A tool's page is a Qt widget, so it lives in the GUI half
// of the tool's library (tools/<name>/gui, library tools_<name>_gui), and the
// engine tool asks for it by name:
//
//   CMyTool::CMyTool() { AttachPage(MakeToolPage("CMyToolPage", *this)); }
//
// The GUI half registers one factory per page in its own registration
// function, which BuildProgram() calls after the tools'. Without a
// registered factory (engine tests, a build without the GUI) MakeToolPage
// returns null and the tool runs with its defaults and no page; tests that
// need a page register a fake one.
using ToolPageFactory = std::function<std::unique_ptr<CToolPage>(CPaintTool& tool)>;
void RegisterToolPageFactory(const char* pszPage, ToolPageFactory factory);
// The usual factory: a Page made for tool T (or a tool derived from it),
// none when the factory is asked for another tool. Page must be complete
// where this is instantiated.
template <class Page, class T> ToolPageFactory MakeToolPageFactory()
{
  return [](CPaintTool& tool) -> std::unique_ptr<CToolPage> {
    auto* own = dynamic_cast<T*>(&tool);
    if (!own)
      return nullptr;
    return std::make_unique<Page>(*own);
  };
}
// The page made by the factory registered for pszPage, or null.
std::unique_ptr<CToolPage> MakeToolPage(const char* pszPage, CPaintTool& tool);
void ResetToolPageFactories();
