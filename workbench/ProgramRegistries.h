#pragma once
// What the subsystems' windows hand the program: the runners of the menu
// commands whose dialogs they own, the builders of the main frame's panels
// whose controls they make, the stripe design sheet and the colour
// separation window. A library installs its entries in its registration
// function (BuildProgram); the main frame finds them here and disables a
// command, button or panel that has none, so nothing pretends to work. A
// runner runs inside the command's catch row: whatever it throws is shown in
// one message box.
//
// The frame a runner gets is the program's main frame; the windows hold it
// only as a pointer and ask Workbench() (workbench/Workbench.h) for what
// they need of the program.
#include "imaging/ToolFactory.h"
#include "platform/core/Types.h"

#include <functional>
#include <memory>

class CMainFrame;
class CModelessPanel;
class QWidget;

using MenuCommandRunner = std::function<void(CMainFrame* frame)>;
// Installs (or, with an empty runner, removes) the runner of a command;
// returns the previous one.
MenuCommandRunner SetMenuCommandRunner(UINT nID, MenuCommandRunner runner);
BOOL HasMenuCommandRunner(UINT nID);
// The runner installed for the command; empty without one.
MenuCommandRunner FindMenuCommandRunner(UINT nID);

// The Navigator (dialog 172) and the Align and Interval panel (dialog 429)
// get their controls from later subsystems. Such a subsystem installs a
// builder for its panel's dialog id; the frame runs it once on its empty
// panel, before the panel is first shown. Returns the previous builder; an
// empty one removes it.
using PanelBuilder = std::function<void(CModelessPanel& panel)>;
PanelBuilder SetPanelBuilder(UINT nIDTemplate, PanelBuilder builder);
BOOL HasPanelBuilder(UINT nIDTemplate);
// The builder installed for the panel; empty without one.
PanelBuilder FindPanelBuilder(UINT nIDTemplate);

// The stripe design sheet, which the stripe subsystem installs: runs it
// modally in mode 0 (stripes) or 1 (checks). On OK it fills the record and
// the two integers of args and returns the sheet; otherwise it returns null
// and the sheet is gone. Without a runner the sheet commands are disabled.
using StripeSheetRunner = std::function<std::unique_ptr<CToolSheet>(int mode, TOOLARGS& args)>;
void SetStripeSheetRunner(StripeSheetRunner runner);
BOOL HasStripeSheetRunner();
// The installed sheet run with mode and args; null without a runner.
std::unique_ptr<CToolSheet> RunStripeSheet(int mode, TOOLARGS& args);

// The colour separation window, which the separation subsystem installs:
// creates it owned by owner (the main window), or returns null when that
// failed. Without a factory the command is disabled. Returns the factory it
// replaces.
using SeparationFrameFactory = std::function<QWidget*(QWidget* owner)>;
SeparationFrameFactory SetSeparationFrameFactory(SeparationFrameFactory factory);
BOOL HasSeparationFrameFactory();
QWidget* CreateSeparationFrame(QWidget* owner);
