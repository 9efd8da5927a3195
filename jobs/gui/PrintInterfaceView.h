#pragma once
// CPrintInterfaceView: the print-job view; the layout and its commands come
// with the print-job workspace. The layout itself (records, placement,
// import, job files) is the view's CJobLayout, which runs without a window.
// Every rule that decides a change lives in jobs/ (PrintInterfaceRules.h and
// its neighbours) and is tested there; the view keeps the state, draws the
// model and turns input into calls.
//
// The class is spread over files by concern:
//   PrintInterfaceView.cpp          state, mappings, scrolling, zoom and display
//   PrintInterfaceViewDraw.cpp      drawing
//   PrintInterfaceViewInput.cpp     mouse, keys, menus, hover and auto-scroll
//   PrintInterfaceViewServices.cpp  print hand-over, activation, status, command states
//   PrintInterfaceViewFile.cpp      save, import, select all and the background template
#include "jobs/CheckBar.h"
#include "jobs/JobLayout.h"
#include "jobs/JobViewDisplay.h"
#include "jobs/JobViewServices.h"
#include "jobs/PrintInterfaceRules.h"
#include "design/OstrelView.h"

#include <cmath>
#include <functional>
#include <vector>

class CPrintInterfaceDoc;
class CTileDlg;
class CTilePreviewDlg;
class QScrollBar;

// The test bar is drawn in print-job views (View > Display CheckBar); one
// flag for all of them.
extern BOOL g_bShowCheckBar;

// The view stays a COstrelView: activation, the workspace bars, the shared
// Display Ruler state, the visible-layer list and the commands it does not
// take itself (the design view's table answers them as before) come from
// there, and shell code that asks "is this a design view" excludes it with a
// dynamic_cast. What is the design view's only is replaced here: the view
// takes over the base's two scroll bars (their ranges and positions are
// canvas pixels, top-left, see GetJobGeometry), draws the job (OnDraw), and
// keeps its own signed zoom m_dZoom (the base's m_nZoom is not used).
// Mouse and key events: the Qt overrides and the handlers they call belong
// to the "Mouse, keys ..." section (PrintInterfaceViewInput.cpp); until they
// exist COstrelView's dispatch runs. The wheel scrolls along the roll here.
class CPrintInterfaceView : public COstrelView
{
public:
  // ---- State, mappings, scrolling, zoom and display -------------------------
  CPrintInterfaceView();
  ~CPrintInterfaceView() override;

  CPrintInterfaceDoc* GetJobDocument() const;
  // The canvas image (the document's active layer); null before there is one.
  CTiledImage* GetCanvas() const;
  // What the mapping and scroll rules read: zoom, canvas origin, scroll
  // positions (canvas px of the window's top-left) and rests, client size.
  JOBVIEWGEOMETRY GetJobGeometry() const;
  // Client px <-> canvas px; FALSE (nothing converted) without a canvas.
  BOOL ClientToCanvas(double x, double y, JOBPOINT* out) const;
  BOOL CanvasToClient(double x, double y, JOBPOINT* out) const;
  // Canvas px per cm is m_layout.m_nCanvasDpi / 2.54.
  double CmToCanvas(double cm) const { return JobCmToCanvas(cm, m_layout.m_nCanvasDpi); }

  BOOL IsPrintJobView() const override { return TRUE; }
  void OnInitialUpdate() override;
  void UpdateScrollSizes() override;
  // The scroll handlers (codes SB_LINEUP .. SB_ENDSCROLL).
  void OnHScroll(int code, int thumb);
  void OnVScroll(int code, int thumb);
  void ScrollJob(bool vertical, JobScrollCode code, int thumb);
  int GetScrollPosition(bool vertical) const { return vertical ? m_nScrollY : m_nScrollX; }

  // Zoom and display commands.
  void SetZoom(double z);
  void OnZoomIn();
  void OnZoomOut();
  void OnActualSize();
  void OnAdaptWidth();
  void OnAdaptHeight();
  void OnDisplayRuler();
  void OnDisplayCheckBar();
  void OnZoomInTool();
  void OnZoomOutTool();
  // The zoom combo 1595 of the main frame.
  void UpdateZoomCombo();
  void OnZoomComboSelChange();
  void OnZoomComboEditChange();
  void OnZoomComboKillFocus();
  // Enter in the combo: its text as a percentage (a negative one by its
  // size; no number means 6.25 %).
  void ApplyZoomComboText();
  // Scrolls a selection wholly outside the window to the reference point
  // (cm; refX < 0: the client centre), after fitting the canvas length.
  void ScrollToSelection(double refX = -1, double refY = -1);
  void ScrollToRect(double x, double y, double w, double h);
  void UpdateCanvasLength();

  double m_dZoom = 1.0;
  BOOL m_bFitWidth = FALSE, m_bFitHeight = FALSE, m_bActualSize = FALSE;
  BOOL m_bZoomInTool = FALSE, m_bZoomOutTool = FALSE;
  int m_nCanvasLeft = 48; // 3 x ruler size
  int m_nCanvasTop = 20;  // ruler size + 4
  double m_dScrollRestX = 0, m_dScrollRestY = 0;
  int m_nScrollX = 0, m_nScrollY = 0; // canvas px at the window's left and top
  POINT m_ptRulerMark = {-1, -1};
  POINT m_aptHandles[4] = {}; // selection corners as last drawn: TR, TL, BL, BR
  JOBPOINT m_aptFrame[4] = {};
  JOBPOINT m_ptDragOrigin, m_ptDragCurrent; // canvas px
  BOOL m_bDragging = FALSE, m_bRubberBand = FALSE, m_bOnHandle = FALSE;
  int m_nHandle = -1;

  // ---- Drawing ----------------------------------------------------------------
  void OnDraw(CDC* pDC) override;
  // Renders the part of p inside rc (client px) into the display buffer;
  // *out gets that part's client rectangle. FALSE when nothing is drawn.
  BOOL DrawRecordInRect(CDC* pDC, RECT rc, RECT* out, CPlacedImage* p);
  BOOL DrawRecordInClipBox(CDC* pDC, RECT* out, CPlacedImage* p);
  // Renders the part of image that dst (client px) shows, scaled into the
  // display buffer, dst's size, with the record's on-screen colours.
  BOOL DrawPlacedImagePart(RECT dst, CPlacedImage* p, CTiledImage* image);
  // Combines the display buffer with what the DC shows at x, y (a
  // background template drawn there), so the template shows through.
  void BlendWithBackground(CDC* pDC, int x, int y);
  // Copies the display buffer to the DC at x, y.
  void BlitDisplayBuffer(CDC* pDC, int x, int y);
  void DrawSelectionFrame(CDC* pDC, CPlacedImage* p);
  void DrawMarginFrame(CDC* pDC, CPlacedImage* p, double left, double right, double top, double bottom);
  void DrawMediaEdges(CDC* pDC);
  // The check bar on the sides the layout finds free (jobs/CheckBar.h).
  void DrawTestBars(CDC* pDC);
  void DrawRulers(CDC* pDC, RECT clip, BOOL bOutlineTop, BOOL bOutlineLeft);
  // The outline between m_ptDragOrigin and m_ptDragCurrent, kept off the rulers.
  void DrawRubberBand(CDC* pDC);

  // The display buffer: one record part at a time, 32-bit top-down rows.
  BITMAPINFO m_bmiJob{};
  std::vector<BYTE> m_displayBits;
  // Display images as flat pixels, kept while their records hold them.
  CJobDisplayCache m_displayCache;

protected:
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

private:
  // The view's drawing and input share these: whether the program shows
  // rulers, and a mapped coordinate rounded to a client pixel.
  static bool RulersShown();
  static LONG Round(double v) { return static_cast<LONG>(std::lround(v)); }
  void TakeOverScrollBars();
  void ConnectZoomCombo();
  void RegisterJobViewCommands();
  void SetScrollBar(bool vertical);
  // Adapt to Width (false) and Adapt to Height (true): the zoom that fits the
  // canvas width, or the job's length, into the client area.
  void FitCanvasAlong(bool vertical);
  void ScrollBoxIntoView(double x, double y, double w, double h, double refX, double refY);
  QScrollBar* m_pJobHBar = nullptr;
  QScrollBar* m_pJobVBar = nullptr;

public:

  // ---- Mouse, keys, menus, hover and auto-scroll --------------------------------
  // (PrintInterfaceViewInput.cpp.) The Qt mouse and key events come here as
  // the handlers' Windows-shaped messages; what a gesture changes in the
  // layout is decided in jobs/JobViewGestures.h. Timer 1000 runs while the
  // left button is held on the selection and turns the press into a drag
  // after 200 ms (a quicker release is a plain click); timer 1001 (200 ms,
  // for the view's life) shows the hover information. OnTimer takes these
  // two and passes every other id on to COstrelView. Drag feedback is drawn
  // with NOT into the back buffer; a release redraws the whole view.
  static constexpr UINT DRAG_TIMER_ID = 1000;
  static constexpr UINT HOVER_TIMER_ID = 1001;
  void OnLButtonDown(UINT flags, int x, int y);
  void OnLButtonUp(UINT flags, int x, int y);
  void OnMouseMove(UINT flags, int x, int y);
  void OnRButtonDown(UINT flags, int x, int y);
  // The cursor for client point x, y; sets m_bOnHandle and m_nHandle.
  BOOL OnSetCursor(int x, int y);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  // Keys a design view's key handler hands over; TRUE when taken.
  BOOL HandleKeyDown(UINT key, BOOL shift);
  // The arrow keys arrive as the main window's accelerators: line scrolls.
  BOOL OnArrowKey(UINT key, UINT repeat, UINT flags) override;
  void OnTimer(UINT nIDEvent) override;
  // One vertical scroll step while a drag is above (up) or below the window.
  void AutoScrollStep(BOOL up);
  void ShowHoverInfo();
  // The context menus (a QMenu) open through this at a screen point and
  // give the command chosen, 0 for none; tests install one that looks at the
  // menu and picks. Returns the previous one.
  using ContextMenuRunner = std::function<UINT(QWidget* menu, const QPoint& at)>;
  static ContextMenuRunner SetContextMenuRunner(ContextMenuRunner runner);

  JOBHOVERSTATE m_hover;   // m_ptHoverLast, m_bHoverMoved
  RECT m_rcResize{};       // the frame a handle drags, client px
  BOOL m_bPressed = FALSE; // the left button went down in this view

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  bool InitInput();
  // Draws the layout into rect at once, without the selection's frames and
  // handles (what lies under the drag outlines).
  void DrawLayoutUnderDrag(const RECT& rect);
  // NOT outlines of what is dragged: the frame, every block, or the resize frame.
  void DrawDragOutlines();
  void BeginDrag();
  void ApplyDragCursor();
  void EndZoomRectangle(int x, int y);
  // What the release of the left button does to the layout.
  void EndGesture(UINT flags, int x, int y);
  bool m_bInputReady = InitInput();

public:

  // ---- Print hand-over, activation, status and command states --------------------
  // (PrintInterfaceViewServices.cpp.) The section registers Print (20047),
  // RIP File Print's state (20147), Undo, Redo, Copy Selected and the layout
  // commands of the Edit menu with their update handlers: a layout command is enabled when the
  // selection allows it (JobCommandState) and the view handles it, so the
  // commands whose dialogs come later stay disabled until they do.

  // Runs one print of the job: the print engine's CPrintJob::Run with the
  // list head and the test-bar block, on this thread until the print ends.
  // The program installs it at start-up; tests install a recorder. Returns
  // the previous one.
  using PrintJobRunner = std::function<void(const CPlacedImage* list, const JOBTESTBARBLOCK& testBar)>;
  static PrintJobRunner SetPrintJobRunner(PrintJobRunner runner);
  // Where UpdatePositionBar writes the bar's four fields; null until the
  // position/size bar installs itself. Returns the previous one.
  static CJobPositionBarFields* SetPositionBarFields(CJobPositionBarFields* fields);
  // The timer of the active print-job view (150 ms), in m_nTimerID.
  static constexpr UINT JOB_ACTIVE_TIMER_ID = 518418;

  // File > Print (20047): the placed images and the print copy of the
  // test-bar values to the print job; a failure shows one box by its kind.
  void OnPrint();
  // Activation swaps the design bars and panels for the job's and starts
  // the view's timer; deactivation kills it.
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
  // The canvas point under client x, y in the status bar's position pane,
  // in the unit chosen (nothing without a canvas).
  void ShowStatusSize(int x, int y);
  // The selection's position and size into the position/size bar.
  void UpdatePositionBar();
  // The enabled state of a layout command from the selection.
  void OnUpdateLayoutCommand(CCmdUI* pCmdUI);
  // Edit > Undo and Redo (20097, 20098; Ctrl+Z, Ctrl+Y and the view bar's
  // buttons): one step of the job's history back or forward, brought into
  // view; on while there is a step to take. Edit > Copy Selected (20119,
  // Ctrl+V): a copy of the selected image, group or blocks at a free place,
  // one step; on while something is selected.
  void OnUndo();
  void OnRedo();
  void OnCopySelected();
  // The layout changed (the document forwards every change to the view): a
  // chosen side of the check bar that images now block, which the print
  // leaves out, is told in one message box once control is back in the
  // event loop with no long operation running (a box inside a progress
  // step could not be answered), and not again while it stays blocked.
  void NoteLayoutChanged();
  // Check Bar Set's OK: the sides it chose that images block are told again.
  void NoteTestBarSet();
  // Tells what NoteLayoutChanged found, now (the posted check calls it).
  void TellBlockedTestBarSides();
  // A check is posted and has not told yet.
  bool IsTestBarCheckPending() const { return m_bTestBarCheckPosted; }

private:
  CJobTestBarWatch m_testBarWatch;
  bool m_bTestBarCheckPosted = false;
  bool RegisterServiceCommands();
  // Runs while the view is constructed, after the state sections above.
  bool m_bServiceCommands = RegisterServiceCommands();

public:

  // ---- Save, import, select all and the background template ----------------------
  // (PrintInterfaceViewFile.cpp.) Save Job and Save Template (20063, 20179),
  // Save Job As and Save Template As (20092, 20180), Import (20054), Select
  // All (20120) and Load Template (20181). The template commands are offered
  // in template mode only, Load Template in job mode only; the others in
  // every job view.

  // To the path the title holds, else through the save dialog.
  void OnSaveJob();
  // Always through the save dialog.
  void OnSaveJobAs();
  // The import dialog (several files, the filter kept in the profile), then
  // the chosen files as one undo entry; the view scrolls to the last one.
  void OnImport();
  void OnSelectAll();
  // A template file as the background of the job.
  void OnLoadTemplate();

private:
  bool RegisterFileCommands();
  bool m_bFileCommands = RegisterFileCommands();

public:
  // ---- Colour combine, colour sample and print marks ------------------------------
  // (PrintInterfaceViewColor.cpp.) Color Combine (20158) on the selected
  // image: the colour sample of an ink image (.zus) instead, else the combine
  // dialog when the image can take one; Edit > Print Marks (20166).
  void OnColorCombine();
  void OnPrintColorSample();

private:
  bool RegisterColorCommands();
  bool m_bColorCommands = RegisterColorCommands();

public:
  // ---- Tile, Position, Scale, Duplicate and Information ---------------------------
  // (PrintInterfaceViewPlacement.cpp.) Edit > Tile (20048) opens the modeless
  // Tile window with the tile preview, both made on first use and destroyed
  // with the view; Position (20050), Scale (20052), Duplicate (20053) and
  // Information (20065, on with a single image selected) run their modal
  // dialogs (jobs/gui/PlacementDlgs.h, jobs/gui/BlockInfoDlgs.h).
  void OnTile();
  void OnPosition();
  void OnScale();
  void OnDuplicate();
  void OnBlockInfo();
  // The Tile window and its preview; null until Tile first opens.
  CTileDlg* m_pTileDlg = nullptr;
  CTilePreviewDlg* m_pTilePreview = nullptr;

private:
  bool RegisterPlacementCommands();
  bool m_bPlacementCommands = RegisterPlacementCommands();

public:
  CJobLayout m_layout;
  // The layout's template mode and print-marks default under the names the
  // application's job commands use.
  BOOL& m_bTemplate = m_layout.m_bTemplate;
  BOOL& m_bPrintMarks = m_layout.m_bPrintMarksDefault;
};
