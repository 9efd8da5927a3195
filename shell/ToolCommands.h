#pragma once
// The main frame's tool commands as data and plain functions (the stripe
// design sheet and the separation window they open come from the registries
// of workbench/ProgramRegistries.h): every command
// that makes a paint tool current, with the class it makes, what it does to
// the tool property window and the step it runs after the construction; the
// one protocol that makes a tool current; the rules that enable the tool
// palette's buttons and the frame's tool commands. The frame
// (MainFrameTools.cpp) only wires these to its command table, so that tests
// reach everything here without a screen.
#include "imaging/ToolFactory.h"
#include "platform/core/Types.h"
#include "workbench/ProgramRegistries.h"

#include <functional>
#include <memory>
#include <span>

class CMainFrame;
class CPaintTool;
class CTiledImage;
class CUndoManager;
class QWidget;

// What a command does to the tool property window before the tool is made.
enum class ToolWindow
{
  Keep, // leaves it as it is
  Hide,
  Show,
  // Shown when the profile's "AirBrush"/"DisplayDlg" is set, else hidden;
  // the key then reads 0, so the window comes up by itself once.
  AirBrushProfile,
};

// The step after the construction.
enum class ToolAfter
{
  None,
  RegionOn,  // the selection region is in force (through the paint context)
  ToolStep,  // the class's own step, registered with its factory
};

// How the command comes to its tool.
enum class ToolStart
{
  Plain,    // the class of the row
  Brush,    // pen brush or pencil by the active image (BrushClassFor)
  Rotate,   // only on an 8- or 24-bit active layer
  Sheet,    // after the stripe design sheet closed with OK
  Block,    // a design record made from the active image, no drop
  Boundary, // the same with the image's drop
};

struct TOOLCOMMAND
{
  UINT nID;
  const char* pszClass; // the brush row names the pen brush; BrushClassFor decides
  ToolWindow window;
  ToolAfter after;
  ToolStart start;
};

// Every tool command: the palette's, the image operations' and filters',
// the geometry and repeat tools', the stripe, check, block and boundary
// commands.
std::span<const TOOLCOMMAND> ToolCommandTable();
const TOOLCOMMAND* FindToolCommand(UINT nID);

constexpr UINT ID_TOOL_BRUSH = 661;
constexpr const char* BRUSH_CLASS_CONTINUOUS = "CPenBrushTool";
constexpr const char* BRUSH_CLASS_OTHER = "CPencilTool";

// A continuous-tone image: 24-bit, or 8-bit with separation state 2 and a
// palette that falls in none of red, green and blue from entry 0 to 255.
BOOL IsContinuousTone(const CTiledImage* image);
// The brush's class for the image; null without an image.
const char* BrushClassFor(const CTiledImage* image);
// The class the command makes on the image (the brush row by the rule,
// null for the brush without an image).
const char* ToolClassFor(const TOOLCOMMAND& row, const CTiledImage* image);
// A factory is registered for what the command makes on the image; for the
// brush without an image, for either class.
BOOL HasToolFactory(UINT nID, const CTiledImage* image);

// Buttons of the palette that are no tools and work without any factory:
// undo, redo, clear, region, background and protected colour.
BOOL IsFrameButton(UINT nID);
// The tool palette's and the fly-out's enable rule for a button, with the
// active image (null for none) and the undo history; a tool button whose
// tool has no factory is disabled too.
BOOL IsToolAvailableFor(UINT nID, const CTiledImage* image, const CUndoManager& undo);
// The enable rule of the frame's own update handler of a tool command (its
// menu entry, accelerator or sender), factories included: image is the
// active image, nLayers the active document's layer count.
BOOL IsToolCommandEnabled(UINT nID, const CTiledImage* image, int nLayers);

// Shows (TRUE) or hides the tool property window.
using ToolWindowFn = std::function<void(BOOL show)>;

// Makes the command's tool current: ends the current tool, applies the
// row's window rule, constructs the tool through its factory (with args for
// the stripe tools), makes it current and runs the row's after-step. A
// memory failure during the construction ends whatever tool is current and
// shows the memory error. Returns the new tool, or null when none was made
// (no factory, or the construction failed).
CPaintTool* MakeToolCurrent(const TOOLCOMMAND& row, const char* pszClass, const ToolWindowFn& window,
                            TOOLARGS* args = nullptr);
// The whole command by its row's start rule: the brush's variant, Rotate's
// and Block's and Boundary's checks and messages (string ids 68, 92, 177),
// the stripe sheet first for Sheet rows. Returns the new tool or null.
CPaintTool* RunToolCommand(UINT nID, const ToolWindowFn& window);

constexpr int IDS_CHOOSE_ACTIVE_LAYER = 68; // "Please choose active layer"
constexpr int IDS_ONE_BIT_NO_ROTATE = 92;   // "1-bit picture can't rotate"
constexpr int IDS_IMAGE_TRUE_COLOR = 177;   // "Image is True Color!"

// The design record of Block (bBoundary FALSE: no drop) and Boundary (the
// image's drop when its repeat type is 1 or 2) for an image.
STRIPEPARAM MakeImageStripeParam(const CTiledImage& image, BOOL bBoundary);

// The selection-region switch: inverts m_bRegionValid (nPlexoTiff 1000
// tells so in the status bar); switched off, it ends the current tool and
// repaints the active view.
void ToggleSelectionRegion(int nPlexoTiff);

// Background (631) and protected (630) colour buttons as the palette left
// them: checked, the active image paints only over (1) or never over (2) the
// listed colours, the Select Protect Color panel shows and the active view
// picks colours for it; unchecked, the image paints everywhere, the panel
// hides and the view leaves its pick modes. No active image: nothing.
void ApplyProtectColorButton(CMainFrame* frame, UINT nID, BOOL bChecked);

