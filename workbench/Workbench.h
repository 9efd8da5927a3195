#pragma once
// The program as the windows see it: the services a subsystem's window asks
// of the running program (its main window, the active design's layer, a new
// design from an image, ...) without knowing the application object or the
// main frame. The shell implements CWorkbench and installs it while the
// application object lives; tests install one of their own. Without one,
// Workbench() is a program with no window and no design: it answers null
// and FALSE and does nothing.
#include "platform/core/Types.h"

#include <functional>
#include <memory>
#include <string>

class CTiledImage;
class CToolPage;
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

  // --- What the design and print-job views ask of the program ---

  // The status bar's message line, and its pane of the pointer position.
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetPointerPositionText(const std::string& text) = 0;
  // The status bar, which carries the pointer's colour readout; or null.
  virtual QWidget* StatusBar() = 0;
  // Repaints the main window, and draws its build stamp over the views.
  virtual void RepaintMainWindow() = 0;
  virtual void DrawBuildStamp() = 0;
  // The pen bar on the main tool bar: its width and opacity values, its
  // controls read again from them, a repaint, which controls take input.
  virtual void SetPenBarWidth(int width) = 0;
  virtual void SetPenBarOpacity(int opacity) = 0;
  virtual void UpdatePenBarControls() = 0;
  virtual void RepaintPenBar() = 0;
  virtual void EnablePenBarControls(BOOL width, BOOL opacity) = 0;
  virtual void EnablePenTipControl(BOOL enable) = 0;
  // The palette panel marks entry index of the active layer's palette.
  virtual void MarkPaletteEntry(int index) = 0;
  // Sends message to the tool property sheet, with page as its argument.
  virtual void SendToolSheetMessage(UINT message, CToolPage* page) = 0;
  // Hides the tool property window when it was made (it is never made
  // here), also while the main window closes.
  virtual void HideToolPropertyWindow() = 0;
  // The tool property command: shows the window, or hides it when shown.
  virtual void ToggleToolPropertyWindow() = 0;
  // The colour page hears a colour picked in a view: colour with bit 31 set
  // for the background side, index its palette entry.
  virtual void ColorPickedInView(COLORREF colour, int index) = 0;
  // The Navigator: a repaint; a repaint of its picture only (its status
  // line stays); its picture taken again from the active view; the picture
  // fitted to layer and repainted.
  virtual void RepaintNavigator() = 0;
  virtual void RepaintNavigatorPicture() = 0;
  virtual void RefreshNavigator() = 0;
  virtual void FitNavigatorToImage(CTiledImage* layer) = 0;
  // The Select Protect Color panel: shown and repainted; hidden; repainted
  // when shown; told of the palette index a view picked.
  virtual void ShowProtectColorPanel() = 0;
  virtual void HideProtectColorPanel() = 0;
  virtual void RepaintProtectColorPanel() = 0;
  virtual void ProtectColorPicked(int index) = 0;
  // The view the colour pickers worked on closes: the separation window
  // and the Select Protect Color panel hide.
  virtual void EndColorSelectView() = 0;
  // A design or print-job view became active: the bars of the other
  // workspace hide, those of its own come back.
  virtual void SwitchWorkspaceBars(BOOL printJob) = 0;
  // The last print-job window closed: the job bars hide unless a job is
  // still open.
  virtual void HideJobBarsIfNoJobOpen() = 0;
  // The recent file list takes path first, or forgets it.
  virtual void RememberRecentFile(const std::string& path) = 0;
  virtual void ForgetRecentFile(const std::string& path) = 0;
  // Opens the print job in path in a print-job window.
  virtual void OpenPrintJob(const std::string& path) = 0;

  // --- What the print-job windows ask of the program ---

  // Shows the view bar and the position bar, those that are hidden, for a
  // new print job.
  virtual void ShowJobBars() = 0;
  // The zoom combo of the view bar, or null.
  virtual QComboBox* ZoomCombo() = 0;

  // --- What the separation windows ask of the program ---

  // Makes the seed colour picker the current tool, as its command does
  // (the tool property window follows); nothing without a main frame.
  virtual void PickSeedColor() = 0;
  // Ends the current tool, as the Arrow command does; nothing without a
  // main frame.
  virtual void ClearTool() = 0;
  // Repaints the Layers panel as its list stands (the visible layers of the
  // active view changed).
  virtual void RepaintLayersPanel() = 0;
  // Repaints the palette bar (the active layer's colours changed).
  virtual void RepaintPaletteBar() = 0;

  // --- What the other windows ask of the program ---

  // Palette picks of a protect colour go to receiver (their palette index)
  // from now on; null: to the active view again, which keeps the last one.
  virtual void ReceiveProtectColorPicks(std::function<void(int index)> receiver) = 0;
};

// The installed program, or the empty one.
CWorkbench& Workbench();
// Installs workbench (null: the empty one again); returns the one it
// replaces, null for the empty one.
CWorkbench* SetWorkbench(CWorkbench* workbench);
