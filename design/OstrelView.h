#pragma once
// COstrelView: the view of a design, one per pane of the design frame's
// splitter. It composes the visible layers into the screen buffer and shows
// them at a zoom with margins, rulers, grid, hair cross and the marching
// ants of the selection (OstrelViewDraw.cpp); scrolls and zooms, and maps
// between client points and layer pixels (OstrelView.cpp, with the plain
// arithmetic in ViewMapping.h); passes mouse and keys to the current tool
// or to its own colour pick modes and shows the pointer readout
// (OstrelViewInput.cpp); runs the view commands (OstrelViewCommands.cpp),
// the clipboard (OstrelViewClipboard.cpp) and printing
// (OstrelViewPrint.cpp).
//
// The client area is the widget less the two scroll bars the view keeps at
// its right and bottom edges.
#include "platform/gui/View.h"
#include "design/DesignPrint.h"
#include "design/ViewMapping.h"

#include <QPoint>

#include <functional>
#include <list>
#include <string>

class COstrelDoc;
class CPaintTool;
class CTiledImage;
class QScrollBar;
class QPrinter;
class QPainter;

// The marching-ants timer of the active view (150 ms).
constexpr UINT VIEW_TIMER_ID = 176691;

class COstrelView : public CView
{
public:
  COstrelView();
  ~COstrelView() override;

  COstrelDoc* GetDocument() const;
  CTiledImage* GetActiveLayer() const;
  // A print job's view (which derives from this one) brings the job bars
  // when it becomes active and takes them away when the last one closes.
  virtual BOOL IsPrintJobView() const { return FALSE; }

  // --- Coordinates, scrolling and zoom ---------------------------------------
  VIEWGEOMETRY GetGeometry() const;
  void GetClientRect(RECT* rc) const override;
  int ClientToImage(int x, int y, POINT* out, CTiledImage* target) const;
  int ClientToTile(int x, int y, POINT* out, CTiledImage* target) const;
  int ImageToClient(int x, int y, POINT* out, CTiledImage* source) const;
  int GetVisibleImageRect(RECT area, RECT* client, RECT* source, CTiledImage* layer) const;
  virtual void UpdateScrollSizes();
  void OnInitialUpdate() override;
  void OnUpdate(CView* pSender, long lHint, void* pHint) override;
  void OnHScroll(int code, int thumb);
  void OnVScroll(int code, int thumb);
  void OnZoomIn();
  void OnZoomOut();
  void SetZoom(int zoom);
  // Scroll positions set directly (jump commands), with a full repaint.
  void SetScrollPositions(int hpos, int vpos);
  // The same for a drag that moves the picture: the view repaints at once
  // without erasing, and that repaint draws neither rulers nor the wait cursor.
  void ScrollAndPaint(int hpos, int vpos);
  // The SB_ code of a scroll bar's action (QAbstractSlider::SliderAction),
  // -1 for an action that moves nothing.
  static int ScrollCodeOfAction(int action);
  void OnJumpCommand(UINT id);

  // --- Drawing ------------------------------------------------------------------
  void OnDraw(CDC* pDC) override;
  int ComposeLayers(CDC* pDC, RECT* vis, CTiledImage** single);
  void DrawRulers(CDC* pDC, RECT area);
  void DrawRulerMarks(CDC* pDC, int x, int y);
  void DrawGrid(CDC* pDC, RECT area);
  // An XOR cross through a screen point in the rubber-band colour; drawing
  // it again at the same point removes it.
  void DrawHairCross(QPoint screenPoint);
  void DrawSelectionOutline(BOOL bYieldToInput);

  // --- Input ----------------------------------------------------------------------
  void OnLButtonDown(UINT flags, int x, int y);
  void OnLButtonUp(UINT flags, int x, int y);
  void OnLButtonDblClk(UINT flags, int x, int y);
  void OnMButtonDown(UINT flags, int x, int y);
  void OnMButtonUp(UINT flags, int x, int y);
  void OnMButtonDblClk(UINT flags, int x, int y);
  void OnRButtonDown(UINT flags, int x, int y);
  void OnRButtonUp(UINT flags, int x, int y);
  void OnRButtonDblClk(UINT flags, int x, int y);
  void OnMouseMove(UINT flags, int x, int y);
  BOOL OnSetCursor();
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnKeyUp(UINT key, UINT repeat, UINT flags);
  void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
  void OnSysKeyUp(UINT key, UINT repeat, UINT flags);
  void OnKillFocus(CWnd* pNewWnd);
  void OnTimer(UINT nIDEvent) override;
  void PickColorAt(UINT flags, int x, int y);
  void BeginProtectColorPick();
  void BeginPaletteEntryPick();
  void ShowPointerReadout(UINT flags, int x, int y);
  BOOL CheckActiveLayerVisible();
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
  // The arrow keys that reach the key handler (Scroll Lock off): a view
  // that moves something with them takes them and returns TRUE (the
  // print-job view moves its selected images); a design view leaves them to
  // the current tool.
  virtual BOOL OnArrowKey(UINT key, UINT repeat, UINT flags) { return FALSE; }
  // Ends the pick modes (the low four bits of m_nModeFlags).
  void EndPickModes();
  // Another layer becomes active: the picks, which belong to the layer they
  // started on, end, and the palette entry the highlight blinks goes back.
  void EndLayerPicks();
  // Puts the entry the highlight blinks back into its layer, if the
  // document still has that layer.
  void RestoreHighlightedEntry();

  // --- Commands ---------------------------------------------------------------------
  void OnToggleLayerRepeat();
  void OnToggleDocumentRepeat();
  void OnClearPrintJobs();
  void OnPrintTestGrayPatch();
  void OnEditCopy();
  void OnEditCut();
  void OnEditPaste();
  void OnPasteToLayer();

  // --- Printing ---------------------------------------------------------------------
  void OnFilePrint();
  void OnFilePrintPreview();
  void OnColorCard();
  void OnPrintTestCard();
  // Prints every page of the current print mode to printer (a preview
  // passes its own). FALSE when nothing could be printed.
  BOOL PrintPages(QPrinter* printer);
  // Sets the print mode and resets the record the way that kind of print
  // starts (footnote, colour labels).
  void PreparePrintSettings(int mode);
  // The document has layers, an active one, and the view shows one.
  BOOL CanPrint() const;

  // 1 = 1:1, n >= 2 enlarges n:1, -n reduces 1:n.
  int m_nZoom = 1;
  // Indexes of the document's layers this view shows; only membership counts.
  std::list<int> m_visibleLayers;
  int m_nModeFlags = 0; // bits 0-3: pick modes (fore/back, protect colour, palette entry)
  UINT m_nTimerID = 0;
  int m_nAntsPhase = 0;
  BOOL m_bButtonHeld = FALSE;
  BOOL m_bWaitCursorOnDraw = TRUE;
  int m_nRulerSize = 16;
  POINT m_ptMouse = {-1, -1};
  // The palette entry the entry pick blinks, and what it held before.
  RGBQUAD m_savedEntry = {};
  int m_nSavedEntryIndex = -1;
  CTiledImage* m_pSavedEntryLayer = nullptr; // the layer of that entry
  PRINTSETTINGS m_printSettings;
  // What the last pointer readout showed (position pane, colour line).
  std::string m_strReadout;
  std::string m_strColorReadout;
  int m_nLastProtectPick = -1; // index of the last protect-colour pick

protected:
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void enterEvent(QEnterEvent* e) override;

private:
  BOOL CopySelection();
  void StartPrint(int mode, bool preview);
  void DoubleClick(UINT flags, int x, int y, void (CPaintTool::*hook)(UINT, int, int));
  void ButtonUp(UINT flags, int x, int y, UINT othersHeld, void (CPaintTool::*hook)(UINT, int, int));
  void PrintDesignPage(QPainter& painter, const PRINTDEVICE& dev, int page, int maxPage,
                       const std::string& printerName);
  void PrintTestCardPage(QPainter& painter, const PRINTDEVICE& dev);
  void PrintColorCardPage(QPainter& painter, const PRINTDEVICE& dev, int page, const std::string& printerName);
  void ApplyInitialPositions();
  void CreateScrollBars();
  void LayoutScrollBars();
  void OnScrollAction(bool vertical, int action);
  void Scroll(bool vertical, int code, int thumb);
  void SetBarPosition(bool vertical, int pos);
  void RegisterCommands();
  void ApplyCursor(int cursorId);
  void RefreshCaption();
  void InvalidateNavigator();
  void RunRipPreview(BITMAPINFOHEADER* header, RGBQUAD* colors, BYTE* bits);
  bool RipPreviewOn() const;

  QScrollBar* m_pHBar = nullptr;
  QScrollBar* m_pVBar = nullptr;
  QWidget* m_pCorner = nullptr;
  // The scroll positions: the active-layer pixel at the centre of the client
  // area. The bars' ranges follow from the layer and the zoom.
  int m_nHPos = 0, m_nVPos = 0;
  bool m_bSettingBars = false;
  bool m_bInitialPending = false; // a resize still places the image as a new view does
};

// The view's commands whose dialogs belong to the windows built on the
// design library: the printer set-up and installation, the colour
// measurement, meter and profile dialogs, the test card and colour adjust
// data, Image Info. Each window library installs the runners of its own
// commands at start-up; the view runs the one installed for a command when
// the command comes, and the command is disabled while none is installed.
constexpr UINT kViewWindowCommands[] = {
  20042, // DigitalPrinter Setup
  20148, // Output size adjust
  20187, // Package generator
  20188, // Install printer
  20041, // Measure colour
  20043, // Colour meter setup
  20046, // ICC profile
  20023, // Generate test card
  32978, // Create colour adjust data
  32979, // Adjust image
  32847, // Image Info
};

using ViewCommandRunner = std::function<void(COstrelView* view)>;
// Installs (or, with an empty runner, removes) the runner of one of those
// commands; returns the previous one.
ViewCommandRunner SetViewCommandRunner(UINT nID, ViewCommandRunner runner);
