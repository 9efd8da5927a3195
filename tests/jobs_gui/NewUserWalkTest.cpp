// A new user's walk through the print job's Edit menu and the File and View
// commands that set up printing, on a job of a few images with one selected:
// every command that is offered opens its window or changes the job; a
// changed job comes back whole with one Undo; the main window is given back.
#include "jobs/gui/AlignIntervalDlg.h"
#include "platform/gui/ModalDialog.h"
#include "tests/jobs_gui/LayoutDlgFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <set>
#include <typeinfo>

namespace {

using NewUserWalkTest = LayoutDlgFixture;

// The visible top-level windows but the main window.
std::set<QWidget*> OtherWindows(QWidget* main)
{
  std::set<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != main && w->isVisible() && !qobject_cast<QMenu*>(w))
      out.insert(w);
  return out;
}

void Save(QWidget* w, const std::string& name)
{
  if (const char* dir = PictureFolder())
    w->grab().save(QString::fromStdString(std::string(dir) + "/walk_" + name + ".png"));
}

TEST_F(NewUserWalkTest, EveryOfferedCommandOpensItsWindowOrChangesTheJob)
{
  InstallJobLayoutDialogs();
  CPlacedImage* a = At(1, 1, 10, 8);
  At(14, 1, 6, 4);
  At(1, 12, 8, 8);
  ShowView();
  QWidget* main = m_view->window();
  auto* bar = main->findChild<QMenuBar*>();
  ASSERT_TRUE(bar);
  // Commands whose work lies elsewhere: clipboard and selection ones, and
  // the printing itself, which its own tests drive.
  const std::set<UINT> skipped = {20097, 20098, 20119, 20120, 20047, 20147};
  const std::set<UINT> fromOtherMenus = {20077, 20167, 20099};
  int walked = 0;
  for (QAction* top : bar->actions())
  {
    QMenu* menu = top->menu();
    if (!menu)
      continue;
    const bool edit = top->text().remove('&') == "Edit";
    emit menu->aboutToShow();
    for (QAction* item : menu->actions())
    {
      const UINT id = item->data().toUInt();
      if (!id || item->menu() || skipped.count(id) || (!edit && !fromOtherMenus.count(id)))
        continue;
      // Each command starts from the same job with the first image selected.
      Select(a);
      emit menu->aboutToShow();
      if (!item->isEnabled())
        continue;
      SCOPED_TRACE(item->text().toStdString() + " (" + std::to_string(id) + ")");
      const std::string before = Text();
      const int steps = Layout().m_undo.m_nCount;
      std::string dialog;
      const ModalDialogHook old = SetModalDialogHook([&](QDialog* d) {
        dialog = typeid(*d).name();
        Save(d, std::to_string(id));
        return IDCANCEL;
      });
      const std::set<QWidget*> windows = OtherWindows(main);
      item->trigger();
      QApplication::processEvents();
      SetModalDialogHook(old);
      std::set<QWidget*> opened;
      for (QWidget* w : OtherWindows(main))
        if (!windows.count(w))
          opened.insert(w);
      for (QWidget* w : opened)
        Save(w, std::to_string(id) + "_" + w->objectName().toStdString());
      for (QWidget* w : opened)
        w->close();
      QApplication::processEvents();
      const bool changed = Text() != before;
      EXPECT_TRUE(!dialog.empty() || !opened.empty() || changed) << "nothing to see";
      EXPECT_TRUE(main->isEnabled()) << "the main window is given back";
      if (changed)
      {
        // A cancelled dialog leaves the job alone; a change is one step.
        EXPECT_TRUE(dialog.empty());
        EXPECT_EQ(Layout().m_undo.m_nCount, steps + 1);
        SendCommand(m_view, 20097);
        EXPECT_EQ(Text(), before) << "one Undo brings the job back";
        a = Layout().m_pImages; // the records may have been rebuilt
        for (CPlacedImage* p = Layout().m_pImages; p; p = p->m_pNext)
          if (p->m_dX == 1 && p->m_dY == 1)
            a = p;
      }
      ++walked;
    }
  }
  EXPECT_GE(walked, 12); // the Edit menu with an image selected, and the three set-up commands
}

} // namespace
