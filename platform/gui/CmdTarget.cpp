/*
 * Routes numbered commands to registered handlers and works out whether the matching menu items
 * are enabled. OnCmdMsg serves three requests from the same tables: run the command, update its
 * CCmdUI, or tell whether a handler exists. SendCommand chains them, running the update first and
 * the command only if that did not disable it.
 */
#include "platform/gui/CmdTarget.h"

#include <vector>

void CCmdUI::Enable(BOOL bOn)
{
  m_bEnabled = bOn ? TRUE : FALSE;
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
  m_nCheck = nCheck;
  m_bCheckChanged = TRUE;
}

void CCmdUI::SetText(const char* text)
{
  m_strText = text ? text : "";
  m_bTextChanged = TRUE;
}

void CCmdUI::DoUpdate(CCmdTarget* target, BOOL bDisableIfNoHndler)
{
  if (!target)
    return;
  m_bEnableChanged = FALSE;
  m_bContinueRouting = FALSE;
  BOOL handled = target->OnCmdMsg(m_nID, CmdCode::Update, this);
  // With a command handler but no update handler, the query gives TRUE and the item is enabled;
  // with neither, it is disabled. An update handler that called Enable has the last word, even if
  // it asked for routing to continue.
  if (!handled && bDisableIfNoHndler && !m_bEnableChanged)
    Enable(target->OnCmdMsg(m_nID, CmdCode::Query, nullptr));
}

BOOL CCmdTarget::HandlesCommand(UINT nID) const
{
  if (m_commands.count(nID))
    return TRUE;
  for (const auto& r : m_commandRanges)
    if (nID >= r.first.nFirst && nID <= r.first.nLast)
      return TRUE;
  return FALSE;
}

void CCmdTarget::OnCommand(UINT nID, std::function<void()> handler)
{
  m_commands[nID] = [h = std::move(handler)](UINT) { h(); };
}

// Both ends belong to the range. Where ranges overlap the one registered first wins, and a handler
// for the single id goes before them all.
void CCmdTarget::OnCommandRange(UINT nFirst, UINT nLast, std::function<void(UINT)> handler)
{
  m_commandRanges.push_back({{nFirst, nLast}, std::move(handler)});
}

void CCmdTarget::OnUpdateCommandUI(UINT nID, std::function<void(CCmdUI*)> handler)
{
  m_updates[nID] = std::move(handler);
}

void CCmdTarget::OnUpdateCommandUIRange(UINT nFirst, UINT nLast, std::function<void(CCmdUI*)> handler)
{
  m_updateRanges.push_back({{nFirst, nLast}, std::move(handler)});
}

// Ranges are untouched, so an id inside one is still handled afterwards.
void CCmdTarget::RemoveCommand(UINT nID)
{
  m_commands.erase(nID);
  m_updates.erase(nID);
}

namespace {
UINT g_nRunningCommand = 0;
} // namespace

UINT GetRunningCommandId()
{
  return g_nRunningCommand;
}

BOOL CCmdTarget::DispatchOwn(UINT nID, CmdCode code, CCmdUI* pCmdUI)
{
  switch (code)
  {
  case CmdCode::Query:
    return HandlesCommand(nID);
  case CmdCode::Command:
  {
    // Copied before the call: a handler may replace its own table entry.
    std::function<void(UINT)> fn;
    if (auto it = m_commands.find(nID); it != m_commands.end())
      fn = it->second;
    else
      for (const auto& r : m_commandRanges)
        if (nID >= r.first.nFirst && nID <= r.first.nLast)
        {
          fn = r.second;
          break;
        }
    if (!fn)
      return FALSE;
    // Nested commands (a handler sending another) restore the outer id.
    const UINT outer = g_nRunningCommand;
    g_nRunningCommand = nID;
    // A destructor does the restoring so that the outer id also comes back when the handler
    // throws.
    struct Restore
    {
      UINT id;
      ~Restore() { g_nRunningCommand = id; }
    } restore{outer};
    fn(nID);
    return TRUE;
  }
  case CmdCode::Update:
  {
    std::function<void(CCmdUI*)> fn;
    if (auto it = m_updates.find(nID); it != m_updates.end())
      fn = it->second;
    else
      for (const auto& r : m_updateRanges)
        if (nID >= r.first.nFirst && nID <= r.first.nLast)
        {
          fn = r.second;
          break;
        }
    if (!fn || !pCmdUI)
      return FALSE;
    pCmdUI->m_bContinueRouting = FALSE;
    fn(pCmdUI);
    // A handler that sets m_bContinueRouting is reported as not having handled the update.
    return !pCmdUI->m_bContinueRouting;
  }
  }
  return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, CmdCode code, CCmdUI* pCmdUI)
{
  return DispatchOwn(nID, code, pCmdUI);
}

BOOL SendCommand(CCmdTarget* target, UINT nID)
{
  if (!target)
    return FALSE;
  CCmdUI state;
  state.m_nID = nID;
  // Passing FALSE leaves out the handler query: a command without an update handler goes straight
  // on, and the dispatch below returns FALSE if nothing handles it.
  state.DoUpdate(target, FALSE);
  if (state.m_bEnableChanged && !state.m_bEnabled)
    return FALSE;
  return target->OnCmdMsg(nID, CmdCode::Command, nullptr);
}
