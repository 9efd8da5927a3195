#pragma once
// The paint-tool palette and the bars around it.
//
// CMainToolsBar has one button per group of related tool commands; the
// button shows the group's current member. A right click cycles the group,
// holding the left button for 450 ms opens the group as a fly-out
// (CToolFlyoutBar) from which a member is picked, and the current member of
// every group survives restarts in the profile ("MainToolsBar", "0".."16").
//
// The rules (group table, cycling, placement of the fly-out, the buttons'
// enable and check state) are plain functions and members that tests call
// without a screen; the window classes only feed them mouse events.
#include "platform/gui/ControlBars.h"

#include <array>

class CCmdUI;
class CToolFlyoutBar;
class QAbstractButton;

// One member of a group: the command and its image number in the tool
// bitmap of bar 130 (the command's own icon is what is drawn).
struct TOOLMEMBER
{
  UINT nID;
  UINT nImage;
};

// A group of the palette: 15 32-bit values in the order the profile and
// the table below were written in.
struct TOOLGROUP
{
  int nMemberCount; // 1 to 6
  int nCurrent;     // index into aMembers
  UINT nStyle;      // TBBS_CHECKBOX, TBBS_CHECKGROUP or TBBS_BUTTON
  TOOLMEMBER aMembers[6];
};

constexpr int TOOL_GROUP_COUNT = 17;
constexpr UINT TOOL_FLYOUT_TIMER = 905;
constexpr UINT TOOL_FLYOUT_DELAY = 450; // ms the left button is held before the fly-out opens
// A group button whose right edge lies beyond this screen x opens its
// fly-out to its left, so that the fly-out stays on a small screen.
constexpr int TOOL_FLYOUT_FLIP_X = 512;

// The groups in button order with their first-start current members.
const std::array<TOOLGROUP, TOOL_GROUP_COUNT>& DefaultToolGroups();

// The commands whose palette and fly-out buttons follow OnUpdateTool.
BOOL IsPaletteToolCommand(UINT nID);

// What the palette's update rule looks at.
struct TOOLBUTTONFACTS
{
  BOOL bAvailable = FALSE;    // CMainFrame::IsToolAvailable
  int nMaskMode = -1;         // the active layer's colour-mask mode, -1 without an active layer
  BOOL bRegionValid = FALSE;  // a selection region is in force
  int nCurrentTool = 0;       // the current tool's command id, 0 without a tool
};

struct TOOLBUTTONSTATE
{
  BOOL bEnabled = FALSE;
  BOOL bChecked = FALSE;
};

// The palette's rule: enabled exactly when available (a disabled button is
// unchecked); 630 and 631 checked while the active layer masks colours,
// 32770 while a selection region is in force, a tool while it is current.
TOOLBUTTONSTATE PaletteButtonState(UINT nID, const TOOLBUTTONFACTS& facts);
// The palette's rule on the program's state now: the active layer's colour
// mask, the selection region, the current tool. The palette's buttons and
// the Tools menu's entries of the same commands show this.
TOOLBUTTONSTATE CurrentPaletteButtonState(UINT nID, BOOL bAvailable);
// The fly-out's rule: enabled when available, checked when hovered.
TOOLBUTTONSTATE FlyoutButtonState(BOOL bAvailable, BOOL bHovered);

// Where the fly-out's top-left corner goes for a group button (screen
// rectangle): at the button's top right, or to the button's left when the
// button's right edge lies beyond TOOL_FLYOUT_FLIP_X.
POINT FlyoutPosition(const RECT& button, int flyoutWidth);

// Index of the button under a client point of the bar; -1 for none or for a
// separator.
int ToolBarHitTest(CToolBar* pBar, int x, int y);

class CMainToolsBar : public CToolBar
{
public:
  // Fills the group table and reads every group's current member from the
  // profile.
  CMainToolsBar();
  // Writes every group's current member to the profile.
  ~CMainToolsBar() override;

  // The bar with one button per group, each showing its current member.
  BOOL Create(CMDIFrameWnd* pParent, DWORD dwStyle, UINT nID);

  // Makes member the pressed group's current one, shows it on the group's
  // button and runs its command.
  void SelectMember(int member);
  // Right click at a client point: the group under it moves on to its next
  // member and runs that member's command.
  void CycleMember(int x, int y);
  // The timer's action: the fly-out of the pressed group, when it has more
  // than one member and one of them is available.
  void OpenFlyoutForPressedGroup();
  // Enable and check state of a tool button.
  void OnUpdateTool(CCmdUI* pCmdUI);

  // Mouse messages in client coordinates of the bar (the buttons' events
  // arrive here first, then go on to the buttons).
  void OnLButtonDown(int x, int y);
  void OnLButtonUp(int x, int y);
  void OnLButtonDblClk(int x, int y);
  void OnRButtonDown(int x, int y);

  // The centre of a group's button in client coordinates of the bar.
  QPoint GroupButtonCentre(int group) const;
  // The fly-out took the mouse: the pressed button lets go without a click.
  void CancelButtonPress();

  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;
  void OnTimer(UINT nIDEvent) override;

  std::array<TOOLGROUP, TOOL_GROUP_COUNT> m_groups;
  int m_nGroupCount = TOOL_GROUP_COUNT;
  int m_nPressedGroup = -1;

protected:
  // The main frame's enable rule; tests replace it.
  virtual BOOL IsToolAvailable(UINT nID);
  // Sends a command to the main window as a click of a button does; tests
  // listen here.
  virtual void SendToFrame(UINT nID);
  void ShowGroup(int group);
  void ReadProfile();
  void WriteProfile() const;
  QAbstractButton* GroupButton(int group) const;

  // The bar's and its buttons' mouse events, in client coordinates of the
  // bar, before the buttons' own processing.
  void OnMouseEvent(QEvent* e, QPoint p);
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

  friend class CToolFlyoutBar;
};

class CToolFlyoutBar : public CToolBar
{
public:
  CToolFlyoutBar();

  // A floating bar that holds the members of one palette group.
  BOOL Create(CMDIFrameWnd* pParent, DWORD dwStyle, UINT nID);
  // Shows the pressed group of the owner at its group button and takes the
  // mouse.
  void Open(CMainToolsBar* pOwner);

  // Mouse messages while the fly-out has the mouse, client coordinates.
  void OnMouseMove(int x, int y);
  void OnLButtonUp(int x, int y);
  void OnRButtonUp(int x, int y);

  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;
  // The fly-out floats alone; it never docks.
  QToolBar* GetDockWidget() override { return nullptr; }

  int m_nHovered = -1;
  CMainToolsBar* m_pOwner = nullptr;

protected:
  // Lets go of the mouse and hides the bar; over a button whose command is
  // available, the owner selects the hovered member.
  void Close(bool overButton);
  void OnMouseEvent(QEvent* e, QPoint p);
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
};

// A tool bar that carries a panel or a combo box in place of one of its
// buttons: the main tool bar with the pen panel, the view bar with the
// zoom combo.
class CComboToolBar : public CToolBar
{
};

// The tool bar that carries the palette panel.
class CPaletteBar : public CToolBar
{
};
