#pragma once
// The program as the windows see it: the services a subsystem's window asks
// of the running program (its main window, the active design's layer, a new
// design from an image, ...) without knowing the application object or the
// main frame. The shell implements CWorkbench and installs it while the
// application object lives; tests install one of their own. Without one,
// Workbench() is a program with no window and no design: it answers null
// and FALSE and does nothing.
#include "platform/core/Types.h"

#include <memory>
#include <string>

class CTiledImage;
class QComboBox;
class QWidget;

class CWorkbench
{
public:
  // How the Layers panel comes up once its list is read again.
  enum class PanelShow
  {
    Keep,           // shown or hidden as it is
    Show,           // shown and activated
    ShowNoActivate, // shown, the focus stays where it is
  };

  virtual ~CWorkbench() = default;

  // The main window, owner of the program's dialogs; null without one.
  virtual QWidget* MainWindow() = 0;
  // The active design view's active layer, or null.
  virtual CTiledImage* ActiveLayer() = 0;
  // Repaints the active view, when there is one.
  virtual void RepaintActiveView() = 0;
  // A new design document made of image, in a window of its own: FALSE when
  // none could be made (the image is gone either way).
  virtual BOOL OpenImageAsDesign(std::unique_ptr<CTiledImage> image) = 0;
  // The Layers panel lists the active design's layers again and comes up
  // as show says.
  virtual void RefreshLayersPanel(PanelShow show) = 0;
  // Gives the keyboard back to the active design view, when there is one.
  virtual void FocusActiveView() = 0;
  // The active view's window and the palette panel in the palette bar, or
  // null.
  virtual QWidget* ActiveViewWindow() = 0;
  virtual QWidget* PalettePanel() = 0;
  // Shows (TRUE) or hides the tool property window.
  virtual void ShowToolPropertyWindow(BOOL show) = 0;

  // --- What the design document and view ask of the program ---

  // (end of the design services)

  // --- What the print-job windows ask of the program ---

  // Shows the view bar and the position bar, those that are hidden, for a
  // new print job.
  virtual void ShowJobBars() = 0;
  // The zoom combo of the view bar, or null.
  virtual QComboBox* ZoomCombo() = 0;

  // A design or print-job view became active: the bars of the other
  // workspace hide, those of its own come back.
  virtual void SwitchWorkspaceBars(BOOL printJob) = 0;
  // The last print-job window closed: the job bars hide unless a job is
  // still open.
  virtual void HideJobBarsIfNoJobOpen() = 0;
  // The status bar's pane of the pointer position.
  virtual void SetPointerPositionText(const std::string& text) = 0;
  // The recent file list takes path first, or forgets it.
  virtual void RememberRecentFile(const std::string& path) = 0;
  virtual void ForgetRecentFile(const std::string& path) = 0;

  // (end of the print-job services)

  // --- What the separation windows ask of the program ---

  // (end of the separation services)
};

// The installed program, or the empty one.
CWorkbench& Workbench();
// Installs workbench (null: the empty one again); returns the one it
// replaces, null for the empty one.
CWorkbench* SetWorkbench(CWorkbench* workbench);
