// The main frame's tool commands: ending the current tool and making a new
// one current, the palette's enable rule, the selection-region switch, the
// protected and background colours, undo and redo, the colour separation
// window. The rules and the protocol are plain code in ToolCommands.cpp;
// this file wires them to the frame's command table.
#include "shell/MainFrame.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/gui/ErrorBoxes.h"
#include "shell/OstrelApp.h"
#include "shell/ToolCommands.h"

#include <QAction>
#include <QActionEvent>
#include <QMenu>
#include <QMenuBar>

namespace {

constexpr UINT ID_ARROW = 32774;
constexpr UINT ID_CLEAR_TOOLS = 745;
constexpr UINT ID_MASK = 620;
constexpr UINT ID_REGION = 32770;
constexpr UINT ID_PROTECTED_COLOR = 630;
constexpr UINT ID_BACKGROUND_COLOR = 631;
constexpr UINT ID_DISABLE_PROTECT = 632;
constexpr UINT ID_SHOW_PROTECT_PANEL = 32827;
constexpr UINT ID_UNDO = 740;
constexpr UINT ID_CTRL_Z = 20097; // Ctrl+Z: Edit > Undo of the print-job menu
constexpr UINT ID_CTRL_Y = 20098; // Ctrl+Y: Edit > Redo of the print-job menu
constexpr UINT ID_REDO_MENU = 32815;
constexpr UINT ID_UNDO_SETUP = 32816;
constexpr UINT ID_SEPARATION = 32817;
constexpr UINT ID_GET_SEED_COLOR = 32773;

CTiledImage* ActiveImage()
{
  return g_paintContext.GetActiveImage(nullptr);
}

int ActiveLayerCount()
{
  COstrelDoc* doc = g_paintContext.GetDocument(nullptr);
  return doc ? PaintHost().GetLayerCount(doc) : 0;
}

BOOL ActiveImageNotTrueColor()
{
  CTiledImage* image = ActiveImage();
  return image && image->m_nBits != 24;
}

// Gives the items of the menu that holds the palette's tools (the Tools
// menu, submenus included) their buttons' pictures, as the menu bar gets
// the menu; other menus stay text only.
class CToolMenuPictures : public QObject
{
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override
  {
    if (e->type() == QEvent::ActionAdded)
      if (QMenu* menu = static_cast<QActionEvent*>(e)->action()->menu(); menu && HoldsPaletteTool(menu))
        AddPictures(menu);
    return QObject::eventFilter(watched, e);
  }

private:
  static bool HoldsPaletteTool(QMenu* menu)
  {
    for (QAction* a : menu->actions())
      if (!a->menu() && IsPaletteToolCommand(a->data().toUInt()) && FindToolCommand(a->data().toUInt()))
        return true;
    return false;
  }
  static void AddPictures(QMenu* menu)
  {
    for (QAction* a : menu->actions())
    {
      if (a->menu())
        AddPictures(a->menu());
      else if (const UINT id = a->data().toUInt(); a->icon().isNull() && HasCommandIcon(id))
        a->setIcon(LoadCommandIcon(id));
    }
  }
};

} // namespace

void CMainFrame::RegisterToolCommands()
{
  menuBar()->installEventFilter(new CToolMenuPictures(this));

  for (const TOOLCOMMAND& row : ToolCommandTable())
  {
    const UINT id = row.nID;
    OnCommand(id, [this, id] {
      RunCommand([this, id] { RunToolCommand(id, [this](BOOL show) { ShowToolPropertyFrame(show); }); });
    });
    OnUpdateCommandUI(id, [id](CCmdUI* ui) { ui->Enable(IsToolCommandEnabled(id, ActiveImage(), ActiveLayerCount())); });
  }
  // The palette's tools and its region switch, from wherever they are sent
  // (the Tools menu, a right click that cycles a group): the palette's own
  // rule, so that a menu entry is enabled and checked as its button is, and
  // a tool the image cannot take is not made. Clear (745) stays without a
  // rule: tools send it to end themselves.
  for (const TOOLGROUP& group : DefaultToolGroups())
    for (int m = 0; m < group.nMemberCount; ++m)
      if (const UINT id = group.aMembers[m].nID; FindToolCommand(id) || id == ID_REGION)
        OnUpdateCommandUI(id, [this, id](CCmdUI* ui) {
          const TOOLBUTTONSTATE state = CurrentPaletteButtonState(id, IsToolAvailable(id));
          ui->Enable(state.bEnabled);
          ui->SetCheck(state.bChecked ? 1 : 0);
        });

  OnCommand(ID_ARROW, [this] { OnClearTool(); });
  OnCommand(ID_CLEAR_TOOLS, [this] { OnClearTool(); });
  // The mask button has no tool behind it.
  OnCommand(ID_MASK, [] {});
  OnUpdateCommandUI(ID_MASK, [](CCmdUI* ui) { ui->Enable(FALSE); });

  OnCommand(ID_REGION, [] {
    COstrelApp* app = App();
    ToggleSelectionRegion(app ? app->m_nPlexoTiff : 0);
  });

  for (UINT id : {ID_PROTECTED_COLOR, ID_BACKGROUND_COLOR})
    OnCommand(id, [this, id] {
      // The palette toggles its check box before it sends the command.
      const int index = m_wndMainToolsBar.CommandToIndex(id);
      QAction* action = index >= 0 ? m_wndMainToolsBar.GetButtonAction(index) : nullptr;
      ApplyProtectColorButton(this, id, action && action->isChecked());
    });
  // Disable P&B is the unchecked state of both buttons, pick ended too.
  OnCommand(ID_DISABLE_PROTECT, [this] { ApplyProtectColorButton(this, ID_DISABLE_PROTECT, FALSE); });
  OnUpdateCommandUI(ID_DISABLE_PROTECT, [](CCmdUI* ui) { ui->Enable(ActiveImageNotTrueColor()); });
  OnCommand(ID_SHOW_PROTECT_PANEL, [this] { m_dlgProtectColor.showNormal(); });
  OnUpdateCommandUI(ID_SHOW_PROTECT_PANEL, [this](CCmdUI* ui) {
    ui->Enable(ActiveImageNotTrueColor());
    ui->SetCheck(m_dlgProtectColor.isVisible() ? 1 : 0);
  });

  OnCommand(ID_UNDO, [this] { OnEditUndo(); });
  OnCommand(ID_EDIT_UNDO, [this] { OnEditUndo(); });
  OnCommand(ID_EDIT_REDO, [] { RunCommand([] { AppState().m_undo.Redo(); }); });
  OnCommand(ID_REDO_MENU, [] { RunCommand([] { AppState().m_undo.Redo(); }); });
  OnUpdateCommandUI(ID_REDO_MENU, [](CCmdUI* ui) { ui->Enable(AppState().m_undo.m_nRedoCount != 0); });
  OnCommand(ID_UNDO_SETUP, [] { RunCommand([] { AppState().m_undo.Configure(); }); });
  // Ctrl+Z and Ctrl+Y send the print-job view's Undo and Redo, which an
  // active job view takes first on the route; everywhere else they are the
  // design's undo and redo, as the palette's buttons promise.
  OnCommand(ID_CTRL_Z, [this] { OnEditUndo(); });
  OnCommand(ID_CTRL_Y, [] { RunCommand([] { AppState().m_undo.Redo(); }); });
  OnUpdateCommandUI(ID_CTRL_Z, [this](CCmdUI* ui) { ui->Enable(IsToolAvailable(ID_UNDO)); });
  OnUpdateCommandUI(ID_CTRL_Y, [this](CCmdUI* ui) { ui->Enable(IsToolAvailable(ID_EDIT_REDO)); });

  OnCommand(ID_SEPARATION, [this] {
    RunCommand([this] {
      OnClearTool();
      if (!m_pSeparationFrame)
      {
        m_pSeparationFrame = CreateSeparationFrame(this);
        if (!m_pSeparationFrame)
          return;
      }
      if (m_pSeparationFrame->isHidden())
      {
        m_pSeparationFrame->show();
        if (COstrelApp* app = App())
          app->m_pColorSelectView = app->m_pActiveView;
      }
    });
  });
  OnUpdateCommandUI(ID_SEPARATION, [](CCmdUI* ui) { ui->Enable(HasSeparationFrameFactory()); });
}

void CMainFrame::OnClearTool()
{
  g_paintContext.DeleteCurrentTool();
}

BOOL CMainFrame::IsToolAvailable(UINT nID)
{
  return IsToolAvailableFor(nID, ActiveImage(), AppState().m_undo);
}

void CMainFrame::OnGetSeedColor()
{
  RunCommand([this] { RunToolCommand(ID_GET_SEED_COLOR, [this](BOOL show) { ShowToolPropertyFrame(show); }); });
}

void CMainFrame::OnEditUndo()
{
  RunCommand([] { AppState().m_undo.Undo(); });
}
