/*
 * Connects three menu commands to runners that open their windows, and uses an event filter on the
 * application object to open Raster Parameter from a right click. The active design layer is
 * looked up when a command runs, not at installation. Installing again sets the runners anew but
 * keeps the one filter; removal clears both.
 */
#include "halftone/gui/HalftoneDialogs.h"

#include "halftone/gui/FilmCatalogueDialog.h"
#include "halftone/gui/FilmDialog.h"
#include "halftone/gui/ScreenParamDlg.h"
#include "platform/gui/ErrorBoxes.h"
#include "design/ImageCommands.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameMenus.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QToolButton>

namespace {

constexpr UINT RIP_PREVIEW_COMMAND = 32957;
constexpr UINT FILM_CATALOGUE_COMMAND = 32951;
constexpr UINT TRANS_COMMAND = 32948;
constexpr UINT RASTER_COMMAND = 32958;

// Watches every tool-bar button for a right click on the RIP preview's; the
// bar's own menu of bars does not open for it.
class CRipPreviewRightClick : public QObject
{
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::ContextMenu)
      return false;
    auto* button = qobject_cast<QToolButton*>(watched);
    // The button's default action carries its command number as data; toUInt gives 0 for data that
    // is no number, which cannot match 32957.
    if (!button || !button->defaultAction() || button->defaultAction()->data().toUInt() != RIP_PREVIEW_COMMAND)
      return false;
    // The context-menu event arrives besides the right press, so it has to be consumed on its own.
    if (type == QEvent::ContextMenu)
      return true;
    // Other mouse buttons pass on, so a left click still triggers the button's own command.
    if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
      return false;
    QWidget* window = button->window();
    RunCommand([window] { RunScreenParamDlg(window, GetActiveDesignLayer()); });
    return true;
  }
};

CRipPreviewRightClick* g_filter = nullptr;

} // namespace

void InstallHalftoneDialogs()
{
  SetMenuCommandRunner(FILM_CATALOGUE_COMMAND,
                       [](CMainFrame* frame) { RunFilmCatalogueDialog(static_cast<QWidget*>(frame)); });
  SetMenuCommandRunner(TRANS_COMMAND,
                       [](CMainFrame* frame) { RunTransDialog(static_cast<QWidget*>(frame), GetActiveDesignLayer()); });
  SetMenuCommandRunner(RASTER_COMMAND,
                       [](CMainFrame* frame) { RunRasterDialog(static_cast<QWidget*>(frame), GetActiveDesignLayer()); });
  if (!g_filter && qApp)
  {
    g_filter = new CRipPreviewRightClick(qApp);
    qApp->installEventFilter(g_filter);
  }
}

void RemoveHalftoneDialogs()
{
  SetMenuCommandRunner(FILM_CATALOGUE_COMMAND, nullptr);
  SetMenuCommandRunner(TRANS_COMMAND, nullptr);
  SetMenuCommandRunner(RASTER_COMMAND, nullptr);
  // Destroying the filter also uninstalls it, and the null lets a later install make a new one.
  delete g_filter;
  g_filter = nullptr;
}
