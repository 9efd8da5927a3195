// The tool property window: a small floating frame around the property sheet
// that holds the colour picker page and the current tool's page.
#include "shell/MainFrame.h"

#include "platform/core/StringTable.h"
#include "platform/gui/ErrorBoxes.h"
#include "shell/PenColorSheet.h"

namespace {

constexpr UINT ID_SHOW_SELECT_COLOR = 32775;
constexpr UINT ID_TOOLS_DIALOG = 32900;
constexpr int IDS_PROPERTY = 93;

} // namespace

void CMainFrame::RegisterToolPropertyCommands()
{
  for (UINT id : {ID_SHOW_SELECT_COLOR, ID_TOOLS_DIALOG})
    OnCommand(id, [this] { RunCommand([this] { OnShowToolProperty(); }); });
}

void CMainFrame::ShowToolPropertyFrame(BOOL show)
{
  const bool made = !m_pPenColorFrame;
  if (made)
  {
    // The frame goes to the place the profile keeps for it (not centred,
    // which would lose that place every session).
    auto* frame = new CPenColorFrame(this);
    if (!frame->Create(LoadString(IDS_PROPERTY)))
    {
      delete frame;
      return;
    }
    m_pPenColorFrame = frame;
  }
  CPenColorSheet* sheet = m_pPenColorFrame->m_pSheet;
  // A tool command may make the window first: the sheet takes the colour
  // page in or out for the active layer before the window shows, so that
  // an empty sheet (an indexed layer) does not hide the window the tool's
  // page is about to go into.
  if (made)
    sheet->SendMessage(WM_ACTIVE_IMAGE_CHANGED);
  if (!m_pPenColorFrame->isVisible() && sheet->GetPageCount() == 1)
    sheet->SetActivePage(0);
  m_pPenColorFrame->setVisible(show != FALSE);
}

void CMainFrame::OnShowToolProperty()
{
  // Made hidden the first time, with the colour page the active layer
  // wants: like every later time, the command shows it only with a page.
  if (!m_pPenColorFrame)
    ShowToolPropertyFrame(FALSE);
  else if (m_pPenColorFrame->isVisible())
  {
    m_pPenColorFrame->hide();
    return;
  }
  if (!m_pPenColorFrame)
    return;
  CPenColorSheet* sheet = m_pPenColorFrame->m_pSheet;
  if (sheet->GetPageCount() < 1)
    return;
  if (sheet->GetPageCount() == 1)
    sheet->SetActivePage(0);
  m_pPenColorFrame->setAttribute(Qt::WA_ShowWithoutActivating);
  m_pPenColorFrame->show();
  m_pPenColorFrame->setAttribute(Qt::WA_ShowWithoutActivating, false);
}
