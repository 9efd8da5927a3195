#include "shell/ToolPalette.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "shell/MainFrame.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>

#include <string>
#include <vector>

namespace {

constexpr const char* kProfileSection = "MainToolsBar";

// Groups whose double-click leaves the tool property window alone: the
// colour switches, undo, clear and the region switch have no page.
BOOL IsFirstMemberWithoutPage(UINT nID)
{
  return nID == 631 || nID == 740 || nID == 745 || nID == 32770;
}

// The update state of one button of a bar, applied to its action as the
// handler sets it. A plain button shows no check.
class CButtonCmdUI : public CCmdUI
{
public:
  explicit CButtonCmdUI(QAction* action) : m_pAction(action) {}
  void Enable(BOOL bOn) override
  {
    CCmdUI::Enable(bOn);
    m_pAction->setEnabled(bOn != 0);
  }
  void SetCheck(int nCheck) override
  {
    CCmdUI::SetCheck(nCheck);
    if (m_pAction->isCheckable())
      m_pAction->setChecked(nCheck != 0);
  }

private:
  QAction* m_pAction;
};

// Runs update for every button of a bar that has a command.
template <class Update>
void UpdateButtons(CToolBar* bar, Update update)
{
  for (int i = 0; i < bar->GetCount(); ++i)
  {
    QAction* a = bar->GetButtonAction(i);
    if (!a || a->isSeparator() || bar->GetButtonStyle(i) == TBBS_SEPARATOR || bar->GetItemID(i) == 0)
      continue;
    CButtonCmdUI ui(a);
    ui.m_nID = bar->GetItemID(i);
    ui.m_nIndex = static_cast<UINT>(i);
    update(i, ui);
  }
}

// A mouse event of the bar or one of its buttons, in client coordinates of
// the bar; false for other events.
bool BarMousePoint(QWidget* bar, QObject* watched, QEvent* e, QPoint* point)
{
  switch (e->type())
  {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
    break;
  default:
    return false;
  }
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || (w != bar && !bar->isAncestorOf(w)))
    return false;
  *point = w->mapTo(bar, static_cast<QMouseEvent*>(e)->position().toPoint());
  return true;
}

// A widget added to the bar (a button, as members change) reports its
// mouse events to the bar first.
void WatchNewChild(QEvent* e, QObject* bar, bool tracking)
{
  if (e->type() != QEvent::ChildAdded)
    return;
  if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()))
  {
    w->setMouseTracking(tracking);
    w->installEventFilter(bar);
  }
}

// Delivers a mouse message to the bar at a client point: to the button
// there, or to the bar itself.
void PostBarMouse(QWidget* bar, QEvent::Type type, QPoint point, Qt::MouseButton button)
{
  QWidget* child = bar->childAt(point);
  QWidget* target = child ? child : bar;
  QMouseEvent ev(type, target->mapFrom(bar, QPointF(point)), bar->mapToGlobal(QPointF(point)), button, Qt::NoButton,
                 Qt::NoModifier);
  QCoreApplication::sendEvent(target, &ev);
}

} // namespace

// ------------------------------------------------------------------- rules

const std::array<TOOLGROUP, TOOL_GROUP_COUNT>& DefaultToolGroups()
{
  static const std::array<TOOLGROUP, TOOL_GROUP_COUNT> groups = {{
    {2, 0, TBBS_CHECKBOX, {{631, 6}, {630, 7}}},
    {1, 0, TBBS_CHECKBOX, {{32770, 35}}},
    {5, 0, TBBS_CHECKGROUP, {{601, 0}, {602, 1}, {603, 2}, {604, 3}, {32976, 19}}},
    {1, 0, TBBS_CHECKGROUP, {{640, 8}}},
    {1, 0, TBBS_CHECKGROUP, {{650, 10}}},
    {4, 0, TBBS_CHECKGROUP, {{661, 11}, {662, 12}, {32825, 13}, {32967, 42}}},
    {2, 1, TBBS_CHECKGROUP, {{671, 14}, {673, 15}}},
    {2, 0, TBBS_CHECKGROUP, {{680, 17}, {681, 18}}},
    {2, 0, TBBS_CHECKGROUP, {{690, 20}, {691, 21}}},
    {6, 0, TBBS_CHECKGROUP, {{700, 24}, {701, 25}, {32946, 38}, {32963, 39}, {32964, 40}, {32966, 41}}},
    {3, 0, TBBS_CHECKGROUP, {{710, 27}, {20013, 44}, {20030, 47}}},
    {2, 0, TBBS_CHECKGROUP, {{720, 28}, {694, 29}}},
    {1, 0, TBBS_CHECKGROUP, {{730, 32}}},
    {2, 0, TBBS_CHECKGROUP, {{20016, 45}, {20028, 46}}},
    {1, 0, TBBS_CHECKGROUP, {{745, 36}}},
    {1, 0, TBBS_BUTTON, {{740, 34}}},
    {1, 0, TBBS_BUTTON, {{57644, 43}}},
  }};
  return groups;
}

BOOL IsPaletteToolCommand(UINT nID)
{
  static const UINT ids[] = {601,   602,   603,   604,   620,   630,   631,   632,   640,   641,   650,   660,   661,
                             662,   670,   671,   673,   680,   681,   682,   690,   691,   692,   693,   694,   700,
                             701,   702,   710,   720,   721,   722,   730,   731,   740,   745,   20013, 20016, 20028,
                             20030, 32770, 32825, 32946, 32963, 32964, 32966, 32967, 32976, 57644};
  for (UINT id : ids)
    if (id == nID)
      return TRUE;
  return FALSE;
}

TOOLBUTTONSTATE PaletteButtonState(UINT nID, const TOOLBUTTONFACTS& facts)
{
  TOOLBUTTONSTATE s;
  s.bEnabled = facts.bAvailable;
  if (!s.bEnabled)
    return s;
  if (nID == 630 || nID == 631)
    s.bChecked = facts.nMaskMode == 1 || facts.nMaskMode == 2;
  else if (nID == 32770)
    s.bChecked = facts.bRegionValid;
  else
    s.bChecked = facts.nCurrentTool != 0 && static_cast<UINT>(facts.nCurrentTool) == nID;
  return s;
}

TOOLBUTTONSTATE CurrentPaletteButtonState(UINT nID, BOOL bAvailable)
{
  TOOLBUTTONFACTS facts;
  facts.bAvailable = bAvailable;
  if (CTiledImage* image = g_paintContext.GetActiveImage(nullptr))
    facts.nMaskMode = image->m_nColorMaskMode;
  facts.bRegionValid = AppState().m_bRegionValid;
  if (CPaintTool* tool = g_paintContext.m_pTool)
    facts.nCurrentTool = tool->m_nCommandID;
  return PaletteButtonState(nID, facts);
}

TOOLBUTTONSTATE FlyoutButtonState(BOOL bAvailable, BOOL bHovered)
{
  TOOLBUTTONSTATE s;
  s.bEnabled = bAvailable;
  s.bChecked = bAvailable && bHovered;
  return s;
}

POINT FlyoutPosition(const RECT& button, int flyoutWidth)
{
  if (button.right > TOOL_FLYOUT_FLIP_X)
    return POINT{button.left - flyoutWidth, button.top};
  return POINT{button.right, button.top};
}

int ToolBarHitTest(CToolBar* pBar, int x, int y)
{
  for (int i = 0; i < pBar->GetCount(); ++i)
    if (pBar->GetItemRect(i).contains(x, y))
      return pBar->GetButtonStyle(i) == TBBS_SEPARATOR ? -1 : i;
  return -1;
}

// ----------------------------------------------------------- CMainToolsBar

CMainToolsBar::CMainToolsBar() : m_groups(DefaultToolGroups())
{
  ReadProfile();
}

CMainToolsBar::~CMainToolsBar()
{
  // Written even when the user never changed a group.
  WriteProfile();
}

void CMainToolsBar::ReadProfile()
{
  for (int g = 0; g < m_nGroupCount; ++g)
  {
    TOOLGROUP& group = m_groups[g];
    const int first = DefaultToolGroups()[g].nCurrent;
    const int value = static_cast<int>(GetProfileInt(kProfileSection, std::to_string(g).c_str(), first));
    // A damaged profile must not point past the group's members.
    group.nCurrent = value >= 0 && value < group.nMemberCount ? value : first;
  }
}

void CMainToolsBar::WriteProfile() const
{
  for (int g = 0; g < m_nGroupCount; ++g)
    WriteProfileInt(kProfileSection, std::to_string(g).c_str(), m_groups[g].nCurrent);
}

BOOL CMainToolsBar::Create(CMDIFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
  if (!CToolBar::Create(pParent, dwStyle, nID))
    return FALSE;
  std::vector<UINT> ids;
  for (int g = 0; g < m_nGroupCount; ++g)
    ids.push_back(m_groups[g].aMembers[m_groups[g].nCurrent].nID);
  SetButtons(ids.data(), m_nGroupCount);
  for (int g = 0; g < m_nGroupCount; ++g)
    SetButtonStyle(g, m_groups[g].nStyle);
  return TRUE;
}

void CMainToolsBar::ShowGroup(int group)
{
  const TOOLGROUP& g = m_groups[group];
  const TOOLMEMBER& m = g.aMembers[g.nCurrent];
  SetButtonInfo(group, m.nID, g.nStyle, static_cast<int>(m.nImage));
}

void CMainToolsBar::SendToFrame(UINT nID)
{
  if (m_pFrame)
    m_pFrame->SendCommand(nID);
}

BOOL CMainToolsBar::IsToolAvailable(UINT nID)
{
  auto* frame = dynamic_cast<CMainFrame*>(m_pFrame);
  return frame ? frame->IsToolAvailable(nID) : FALSE;
}

void CMainToolsBar::SelectMember(int member)
{
  if (m_nPressedGroup < 0 || m_nPressedGroup >= m_nGroupCount)
    return;
  TOOLGROUP& g = m_groups[m_nPressedGroup];
  if (member < 0 || member >= g.nMemberCount)
    return;
  g.nCurrent = member;
  ShowGroup(m_nPressedGroup);
  SendToFrame(g.aMembers[member].nID);
}

void CMainToolsBar::CycleMember(int x, int y)
{
  const int hit = ToolBarHitTest(this, x, y);
  if (hit < 0 || hit >= m_nGroupCount)
    return;
  TOOLGROUP& g = m_groups[hit];
  if (g.nMemberCount < 2)
    return;
  g.nCurrent = (g.nCurrent + 1) % g.nMemberCount;
  ShowGroup(hit);
  // Cycling does not ask whether the command is available; the frame's
  // own update handlers still refuse a disabled one.
  SendToFrame(g.aMembers[g.nCurrent].nID);
}

void CMainToolsBar::OpenFlyoutForPressedGroup()
{
  KillTimer(TOOL_FLYOUT_TIMER);
  if (m_nPressedGroup < 0 || m_nPressedGroup >= m_nGroupCount)
    return;
  const TOOLGROUP& g = m_groups[m_nPressedGroup];
  if (g.nMemberCount < 2)
    return;
  bool any = false;
  for (int i = 0; i < g.nMemberCount && !any; ++i)
    any = IsToolAvailable(g.aMembers[i].nID) != 0;
  auto* frame = dynamic_cast<CMainFrame*>(m_pFrame);
  if (any && frame)
    frame->m_wndToolFlyout.Open(this);
}

void CMainToolsBar::OnUpdateTool(CCmdUI* pCmdUI)
{
  // Only shows state: leaving the protect-colour pick is up to the
  // commands that switch the colour mask off, not to an idle pass.
  const TOOLBUTTONSTATE s = CurrentPaletteButtonState(pCmdUI->m_nID, IsToolAvailable(pCmdUI->m_nID));
  pCmdUI->Enable(s.bEnabled);
  pCmdUI->SetCheck(s.bChecked ? 1 : 0);
}

void CMainToolsBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
  UpdateButtons(this, [&](int, CCmdUI& ui) {
    if (IsPaletteToolCommand(ui.m_nID))
      OnUpdateTool(&ui);
    else
      ui.DoUpdate(pTarget, bDisableIfNoHndler);
  });
}

void CMainToolsBar::OnTimer(UINT nIDEvent)
{
  if (nIDEvent == TOOL_FLYOUT_TIMER)
    OpenFlyoutForPressedGroup();
}

QAbstractButton* CMainToolsBar::GroupButton(int group) const
{
  QAction* a = GetButtonAction(group);
  return a ? qobject_cast<QAbstractButton*>(widgetForAction(a)) : nullptr;
}

QPoint CMainToolsBar::GroupButtonCentre(int group) const
{
  const QRect r = GetItemRect(group);
  return QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2);
}

void CMainToolsBar::CancelButtonPress()
{
  if (QAbstractButton* b = GroupButton(m_nPressedGroup))
    b->setDown(false);
}

void CMainToolsBar::OnLButtonDown(int x, int y)
{
  const int hit = ToolBarHitTest(this, x, y);
  if (hit >= 0)
    SetTimer(TOOL_FLYOUT_TIMER, TOOL_FLYOUT_DELAY);
  m_nPressedGroup = hit;
}

void CMainToolsBar::OnLButtonUp(int, int)
{
  KillTimer(TOOL_FLYOUT_TIMER);
}

void CMainToolsBar::OnLButtonDblClk(int x, int y)
{
  const int hit = ToolBarHitTest(this, x, y);
  if (hit < 0 || hit >= m_nGroupCount)
    return;
  if (!IsFirstMemberWithoutPage(m_groups[hit].aMembers[0].nID))
    g_paintContext.ToggleToolsDialog();
}

void CMainToolsBar::OnRButtonDown(int x, int y)
{
  CycleMember(x, y);
}

void CMainToolsBar::OnMouseEvent(QEvent* e, QPoint p)
{
  const Qt::MouseButton button = static_cast<QMouseEvent*>(e)->button();
  if (button == Qt::LeftButton && e->type() == QEvent::MouseButtonPress)
    OnLButtonDown(p.x(), p.y());
  else if (button == Qt::LeftButton && e->type() == QEvent::MouseButtonRelease)
    OnLButtonUp(p.x(), p.y());
  else if (button == Qt::LeftButton && e->type() == QEvent::MouseButtonDblClick)
    OnLButtonDblClk(p.x(), p.y());
  else if (button == Qt::RightButton &&
           (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick))
    OnRButtonDown(p.x(), p.y());
}

bool CMainToolsBar::event(QEvent* e)
{
  WatchNewChild(e, this, false);
  if (QPoint p; BarMousePoint(this, this, e, &p))
    OnMouseEvent(e, p);
  return CToolBar::event(e);
}

bool CMainToolsBar::eventFilter(QObject* watched, QEvent* e)
{
  // A right click over a button is the palette's alone: an enabled button
  // would pass it (and its context-menu event) on to the bar and the frame,
  // which would cycle the group a second time and open the bars' menu, and
  // that menu would take the next click, so the group could not be cycled
  // on from a member the image disables.
  if (e->type() == QEvent::ContextMenu && watched != this)
  {
    e->accept();
    return true;
  }
  QPoint p;
  if (!BarMousePoint(this, watched, e, &p))
    return CToolBar::eventFilter(watched, e);
  OnMouseEvent(e, p);
  if (watched != this && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
  {
    e->accept();
    return true;
  }
  // Then the button's own processing (press, click, command).
  return false;
}

// ---------------------------------------------------------- CToolFlyoutBar

CToolFlyoutBar::CToolFlyoutBar() = default;

BOOL CToolFlyoutBar::Create(CMDIFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
  if (!CToolBar::Create(pParent, dwStyle, nID))
    return FALSE;
  // A window of its own above the frame, never part of the docked layout
  // (nor of a saved one: the name differs from the bar the layout knew).
  pParent->removeToolBar(this);
  setObjectName(QStringLiteral("Flyout%1").arg(nID));
  setParent(pParent, Qt::Popup | Qt::FramelessWindowHint);
  setMovable(false);
  setMouseTracking(true);
  setOrientation(Qt::Horizontal);
  hide();
  return TRUE;
}

void CToolFlyoutBar::Open(CMainToolsBar* pOwner)
{
  if (!pOwner || pOwner->m_nPressedGroup < 0 || pOwner->m_nPressedGroup >= pOwner->m_nGroupCount)
    return;
  m_pOwner = pOwner;
  const int pressed = pOwner->m_nPressedGroup;
  const TOOLGROUP& g = pOwner->m_groups[pressed];
  std::vector<UINT> ids;
  for (int i = 0; i < g.nMemberCount; ++i)
    ids.push_back(g.aMembers[i].nID);
  SetButtons(ids.data(), g.nMemberCount);
  for (int i = 0; i < g.nMemberCount; ++i)
    SetButtonStyle(i, i == 0 ? TBBS_CHECKGROUP : TBBS_CHECKBOX);
  m_nHovered = g.nCurrent;

  const QRect r = pOwner->GetItemRect(pressed);
  const QPoint topLeft = pOwner->mapToGlobal(r.topLeft());
  const RECT button = {topLeft.x(), topLeft.y(), topLeft.x() + r.width(), topLeft.y() + r.height()};
  adjustSize();
  const POINT at = FlyoutPosition(button, width());
  move(at.x, at.y);
  // A pop-up window: it has the mouse while it shows, and the palette's
  // button lets go of its press without a click, as when the capture moves.
  show();
  pOwner->CancelButtonPress();
  OnUpdateCmdUI(m_pFrame, TRUE);
}

void CToolFlyoutBar::OnMouseMove(int x, int y)
{
  const int hit = ToolBarHitTest(this, x, y);
  if (hit < 0 || hit == m_nHovered)
    return;
  m_nHovered = hit;
  OnUpdateCmdUI(m_pFrame, TRUE);
}

void CToolFlyoutBar::Close(bool overButton)
{
  hide();
  if (!m_pOwner)
    return;
  // The palette hears of the release at its pressed button's centre, so
  // that the button it reaches is the one the fly-out belongs to.
  const QPoint centre = m_pOwner->GroupButtonCentre(m_pOwner->m_nPressedGroup);
  PostBarMouse(m_pOwner, overButton ? QEvent::MouseButtonRelease : QEvent::MouseMove, centre,
               overButton ? Qt::LeftButton : Qt::NoButton);
}

void CToolFlyoutBar::OnLButtonUp(int x, int y)
{
  const bool over = ToolBarHitTest(this, x, y) >= 0;
  Close(over);
  if (over && m_pOwner && m_pOwner->IsToolAvailable(GetItemID(m_nHovered)))
    m_pOwner->SelectMember(m_nHovered);
}

void CToolFlyoutBar::OnRButtonUp(int x, int y)
{
  const bool over = ToolBarHitTest(this, x, y) >= 0;
  hide();
  if (over && m_pOwner && m_pOwner->IsToolAvailable(GetItemID(m_nHovered)))
    m_pOwner->SelectMember(m_nHovered);
}

void CToolFlyoutBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
  UpdateButtons(this, [&](int i, CCmdUI& ui) {
    // The hand tool's button is left to the frame's own update.
    if (!m_pOwner || !IsPaletteToolCommand(ui.m_nID) || ui.m_nID == 20016)
    {
      ui.DoUpdate(pTarget, bDisableIfNoHndler);
      return;
    }
    const TOOLBUTTONSTATE s = FlyoutButtonState(m_pOwner->IsToolAvailable(ui.m_nID), i == m_nHovered);
    ui.Enable(s.bEnabled);
    ui.SetCheck(s.bChecked ? 1 : 0);
  });
}

void CToolFlyoutBar::OnMouseEvent(QEvent* e, QPoint p)
{
  const Qt::MouseButton button = static_cast<QMouseEvent*>(e)->button();
  if (e->type() == QEvent::MouseMove)
    OnMouseMove(p.x(), p.y());
  else if (e->type() == QEvent::MouseButtonRelease && button == Qt::LeftButton)
    OnLButtonUp(p.x(), p.y());
  else if (e->type() == QEvent::MouseButtonRelease && button == Qt::RightButton)
    OnRButtonUp(p.x(), p.y());
}

bool CToolFlyoutBar::event(QEvent* e)
{
  // The hovered button follows the mouse also when no button is held.
  WatchNewChild(e, this, true);
  if (QPoint p; BarMousePoint(this, this, e, &p))
    OnMouseEvent(e, p);
  return CToolBar::event(e);
}

bool CToolFlyoutBar::eventFilter(QObject* watched, QEvent* e)
{
  QPoint p;
  if (!BarMousePoint(this, watched, e, &p))
    return CToolBar::eventFilter(watched, e);
  // The fly-out's buttons never click by themselves: the bar has the mouse
  // and picks the member when the button goes up.
  OnMouseEvent(e, p);
  return true;
}
