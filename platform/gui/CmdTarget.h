#pragma once
// Commands: a command is a number (a menu item, a tool-bar button, an
// accelerator). A CCmdTarget keeps a table of the commands it handles and of
// the update handlers that enable, check or retitle them. Routing classes
// (views, documents, frames, the application) override OnCmdMsg to pass a
// command on along their chain until one target handles it.
#include "platform/core/Types.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CCmdTarget;

// What an update handler works on: the state of one command's menu item,
// button or status pane. The base records the state; user-interface elements
// derive from it and apply the state as it is set.
class CCmdUI
{
public:
  virtual ~CCmdUI() = default;

  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1); // 0 unchecked, 1 checked, 2 indeterminate
  virtual void SetRadio(BOOL bOn = TRUE) { SetCheck(bOn ? 1 : 0); }
  virtual void SetText(const char* text);
  // An update handler that wants the next target to decide too.
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  // Routes the update through target. Without any update handler on the
  // route the command is enabled exactly when some target handles it (when
  // bDisableIfNoHndler) or left as it is.
  void DoUpdate(CCmdTarget* target, BOOL bDisableIfNoHndler);

  UINT m_nID = 0;
  UINT m_nIndex = 0; // position in its menu, bar or status bar
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
  // The recorded state.
  BOOL m_bEnabled = TRUE;
  int m_nCheck = 0;
  BOOL m_bCheckChanged = FALSE;
  std::string m_strText;
  BOOL m_bTextChanged = FALSE;
};

enum class CmdCode
{
  Command, // run the handler
  Update,  // run the update handler (pCmdUI given)
  Query,   // only answer whether a handler exists
};

class CCmdTarget
{
public:
  CCmdTarget() = default;
  virtual ~CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;

  // TRUE when this target (or one further along its route) took the command.
  virtual BOOL OnCmdMsg(UINT nID, CmdCode code, CCmdUI* pCmdUI);

  // Handlers of this object only, without routing.
  BOOL HandlesCommand(UINT nID) const;

protected:
  void OnCommand(UINT nID, std::function<void()> handler);
  // Handlers of a range get the id.
  void OnCommandRange(UINT nFirst, UINT nLast, std::function<void(UINT)> handler);
  void OnUpdateCommandUI(UINT nID, std::function<void(CCmdUI*)> handler);
  void OnUpdateCommandUIRange(UINT nFirst, UINT nLast, std::function<void(CCmdUI*)> handler);
  void RemoveCommand(UINT nID);

private:
  struct Range
  {
    UINT nFirst;
    UINT nLast;
  };
  std::map<UINT, std::function<void(UINT)>> m_commands;
  std::map<UINT, std::function<void(CCmdUI*)>> m_updates;
  std::vector<std::pair<Range, std::function<void(UINT)>>> m_commandRanges;
  std::vector<std::pair<Range, std::function<void(CCmdUI*)>>> m_updateRanges;

  BOOL DispatchOwn(UINT nID, CmdCode code, CCmdUI* pCmdUI);

protected:
  // For routing overrides: this object's own table.
  BOOL OnOwnCmdMsg(UINT nID, CmdCode code, CCmdUI* pCmdUI) { return DispatchOwn(nID, code, pCmdUI); }
};

// The id of the command whose handler is running on the user-interface
// thread, 0 outside a command handler.
UINT GetRunningCommandId();

// Runs the command through target when its update handlers leave it enabled.
// Returns TRUE when a handler ran.
BOOL SendCommand(CCmdTarget* target, UINT nID);
