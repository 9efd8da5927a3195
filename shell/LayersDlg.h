#pragma once
// CLayersDlg: the Layers panel (dialog 132). It shows the layers of the
// design of one design view, the bound view, one owner-drawn row per layer
// in layer order: an eye where the view shows the layer, a brush at the
// active layer, the layer colour and the title. From it the user shows and
// hides layers, makes one active, sets its opacity, previews one alone
// (Ctrl + click), reorders or deletes layers by dragging with the right
// button (onto the waste bin to delete), recolours the shade ramp of a
// separated 8-bit layer, and runs the layer menu: New, Duplicate, Load,
// Save, Save as, Merge Visible Layers and the three display modes.
//
// Everything the panel decides is CLayersPanel and the free functions
// below, plain code tests reach without the widgets; CLayerListCtrl only
// paints rows and turns mouse and keys into calls of the panel.
#include "imaging/TiledImage.h"
#include "platform/gui/ControlBars.h"
#include "design/OstrelDoc.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>

#include <list>
#include <string>
#include <vector>

class COstrelView;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;

// --- Rules --------------------------------------------------------------------------------------

// The commands of the layer menu (menu 152).
constexpr UINT ID_LAYER_NEW = 32818;
constexpr UINT ID_LAYER_LOAD = 32819;
constexpr UINT ID_LAYER_SAVE = 32820;
constexpr UINT ID_LAYER_SAVEAS = 32822;
constexpr UINT ID_LAYER_MIXTURE = 32856;
constexpr UINT ID_LAYER_OVERLAY = 32858;
constexpr UINT ID_LAYER_TRANSPARENT = 32859;
constexpr UINT ID_LAYER_DUPLICATE = 32939;
constexpr UINT ID_LAYER_MERGE_VISIBLE = 32947;

constexpr int IDS_CANT_DELETE_ACTIVE_LAYER = 55; // "Can't delete active layer"
constexpr int IDS_CANT_DELETE_CLIPBOARD = 56;    // "Can't delete Clipboard layer when Paste command in effect."
constexpr int IDS_ARE_YOU_SURE = 57;             // "Are you sure?"
constexpr int IDS_EXCEED_LAYERS = 58;            // "Exceed %d layers, stop!"
constexpr int IDS_LOAD_LAYER = 59;               // "Load Layer"

// New, Duplicate and Load stop at this many layers; other ways of adding
// layers are not limited by the panel.
constexpr int kMaxPanelLayers = 20;
// Merge Visible Layers takes at most this many layers.
constexpr int kMaxMergeLayers = 40;

// Where a click in a row lands, by x in list pixels.
enum LAYERROWZONE
{
  LAYERZONE_EYE,   // below 18
  LAYERZONE_BRUSH, // 18 to 37
  LAYERZONE_COLOR, // 41 to 57 (double-click only)
  LAYERZONE_OTHER,
};
LAYERROWZONE LayerRowZone(int x);

// The eye: shows a hidden layer (at the head of the list) or hides a shown
// one, but never the last one shown. TRUE when the list changed.
BOOL ToggleLayerVisible(std::list<int>& visible, int layer);
// The brush: the clicked layer is shown; when the active layer was shown
// with just it, the active layer is hidden, so a click switches between two
// layers rather than piling them up.
void ShowLayerForBrush(std::list<int>& visible, int layer, int active);

// Moving the layer at nFrom to nTo: every index in nFirst..nLast other than
// nFrom moves by nShift (-1 or +1), nFrom becomes nTo.
struct LAYERMOVE
{
  int nFrom = 0, nTo = 0;
  int nFirst = 0, nLast = 0;
  int nShift = 0;
  int Map(int index) const;
  BOOL Contains(int index) const { return index >= nFirst && index <= nLast; }
};
LAYERMOVE MakeLayerMove(int from, int to);
// Puts the layers in their new order.
void MoveLayerEntries(std::vector<CTiledImage*>& layers, const LAYERMOVE& move);
// Renumbers a view's list; TRUE when the view must repaint (it showed the
// moved layer and another of the range).
BOOL RenumberVisibleForMove(std::list<int>& visible, const LAYERMOVE& move);
// After the layer at deleted is gone: its entry becomes 0 when it was the
// only one (the view shows the first layer), else it leaves; entries above
// it go down by one. TRUE when the view showed the deleted layer.
BOOL RenumberVisibleForDelete(std::list<int>& visible, int deleted);

// Whether the layer at row may be deleted: 0, or the string id of the
// refusal (55 no row, one layer only, the active layer; 56 the clipboard
// layer while the paste tool runs). toolCommand: the current tool's command.
int CheckLayerDelete(int row, int layerCount, int active, const CTiledImage* layer, int toolCommand);

// Adds one source row to the merge accumulator (blue, green, red): every
// channel c becomes max(0, c + s - 255), so white leaves it alone and each
// darker colour adds its ink. src is the row as CTiledImage::GetRow gives
// it: blue, green, red for 24 bits, else one palette index per pixel.
void MergeLayerRow(BYTE* acc, const BYTE* src, int width, int bits, const RGBQUAD* palette);

// Whether a double-click on the colour square recolours the layer: a layer
// colour, 8 bits, separation type 2 or 3 and a first range of more than one
// entry.
BOOL CanRecolorLayer(const CTiledImage* layer);
// The shade ramp of the range from colour (lightness L0) to white: entry i
// of n has lightness L0 + (255 - L0) * i / n; the last entry is white.
void BuildShadeRamp(RGBQUAD* palette, const SEPRANGE& range, COLORREF colour);

// The merge's file: "<title>_merge.pcx" in the design's folder, else in the
// active layer's folder; empty when neither is known (the user is asked).
std::string MergeOutputPath(const std::string& designDir, const CTiledImage* active);
// Writes the subtractive combination of layers (all of active's size) to a
// 24-bit PCX at path. Esc throws IDS_USER_BREAK and a failure its exception;
// either way no file is left at path (an old one stays as it was).
void WriteMergedLayers(const std::vector<CTiledImage*>& layers, CTiledImage* active, const std::string& path);

// --- The panel's state and operations -----------------------------------------------------------

class CLayersPanel
{
public:
  virtual ~CLayersPanel() = default;

  // The bound view (null when none or when it is gone) and its document.
  COstrelView* GetView() const;
  COstrelDoc* GetDoc() const { return GetView() ? m_pDoc : nullptr; }
  void BindView(COstrelView* view);
  int GetLayerCount() const;
  CTiledImage* GetLayer(int row) const;
  BOOL IsLayerVisible(int row) const;

  // Rebuilds the rows from the bound view's document.
  void UpdateLayerList();
  // The row becomes the selected one (-1 none); the opacity follows.
  void SetSelectedRow(int row);
  int GetSelectedRow() const { return m_nSelected; }
  // The opacity slider moved to percent; bFinal unless the thumb is still
  // being dragged (then only the number and the layer field change).
  void SetOpacity(int percent, BOOL bFinal);

  // A left click (Ctrl: solo preview) in a row; FALSE when the click is
  // consumed (no selection change follows).
  BOOL OnRowClick(int row, int x, BOOL bCtrl);
  // The left button went up: ends a solo preview.
  void OnRowButtonUp();
  BOOL IsSolo() const { return m_bSolo; }
  // Makes the layer the document's active one with the refreshes that go
  // with it.
  void SelectLayer(int index);

  // Moves the layer at from to to, renumbering views, active layer and
  // selected row.
  void MoveLayer(int from, int to);
  // Deletes the layer of a row after the checks (dragged onto the waste bin
  // it is the dragged row, otherwise the selected one).
  BOOL DeleteLayerAt(int row);
  BOOL DeleteSelectedLayer() { return DeleteLayerAt(m_nSelected); }
  // The R key: switches the repeat of the selected layer.
  void ToggleSelectedRepeat();

  // The colour double-click: the chosen colour recolours the ramp.
  BOOL RecolorLayer(int row, COLORREF colour);
  // Asks for a colour, starting from *colour; FALSE on Cancel.
  virtual BOOL ChooseColorFor(COLORREF* /*colour*/) { return FALSE; }

  // The layer menu.
  void OnLayerCommand(UINT nID);
  BOOL IsCommandEnabled(UINT nID) const;
  BOOL IsCommandChecked(UINT nID) const;
  void OnLayerNew();
  void OnLayerDuplicate();
  void OnLayerLoad();
  void OnLayerSave();
  void OnLayerSaveAs();
  void OnMergeVisibleLayers();
  void SetLayerMode(int mode);

protected:
  // What the widgets show: the rows, one row, the slider.
  virtual void OnRowsChanged() {}
  virtual void OnSliderChanged(int /*percent*/, BOOL /*bEnabled*/) {}
  // The parent of dialogs.
  virtual QWidget* DialogParent() { return nullptr; }

  void RepaintViewsShowing(int layer);
  void LayersChanged();
  BOOL CheckLayerLimit();

  QPointer<QWidget> m_pViewGuard; // the bound view, cleared when it goes
  COstrelView* m_pView = nullptr;
  COstrelDoc* m_pDoc = nullptr;
  int m_nSelected = -1;
  std::list<int> m_savedVisible; // the view's list during a solo preview
  BOOL m_bSolo = FALSE;
};

// --- Widgets ------------------------------------------------------------------------------------

class CLayersDlg;

// The owner-drawn list (control 1013).
class CLayerListCtrl : public QAbstractScrollArea
{
public:
  explicit CLayerListCtrl(CLayersDlg* owner);
  static constexpr int kRowHeight = 18;
  int HitTest(QPoint viewportPoint) const;
  QRect RowRect(int row) const; // viewport coordinates
  void UpdateRows();
  BOOL IsDragging() const { return m_bDragging; }

  QPixmap m_bmpVisible; // bitmap 136, the eye
  QPixmap m_bmpActive;  // bitmap 135, the brush
  int m_nDragItem = -1;
  int m_nDropItem = -1;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  void BeginDrag(int row, QPoint viewportPoint);
  void EndDrag(QPoint globalPoint);

  CLayersDlg* m_pOwner;
  BOOL m_bDragging = FALSE;
  int m_nRightPressRow = -1;
  QPoint m_ptRightPress;
  QLabel* m_pDragImage = nullptr; // the row's picture following the cursor
  QPoint m_ptHotSpot;
};

class CLayersDlg : public CModelessPanel, public CLayersPanel, public CDesignObserver
{
public:
  CLayersDlg();
  ~CLayersDlg() override;

  CLayerListCtrl* m_listLayers = nullptr; // 1013
  QSlider* m_sliderOpacity = nullptr;     // 1010
  QLabel* m_staticOpacity = nullptr;      // 1014
  QPushButton* m_btnMenu = nullptr;       // 1040
  QLabel* m_staticBin = nullptr;          // 1045, the waste bin

  // The layer menu as it opens now (greyed and checked items set).
  QMenu* MakeLayerMenu(QWidget* parent);
  void OnMenuButton();

  // Runs a popup menu instead of the user (tests); returns the chosen
  // action or null.
  using MenuRunner = std::function<QAction*(QMenu*, QPoint)>;
  static MenuRunner SetMenuRunner(MenuRunner runner);
  // Chooses a colour instead of the colour dialog (tests).
  using ColorChooser = std::function<BOOL(COLORREF*)>;
  static ColorChooser SetColorChooser(ColorChooser chooser);

  BOOL ChooseColorFor(COLORREF* colour) override;
  // Binds the active design view when it is another than the bound one.
  void FollowActiveView();

  // CDesignObserver
  void OnLayerListChanged(COstrelDoc* doc) override;
  void OnLayerSaved(COstrelDoc* doc, CTiledImage*) override;
  void OnActiveLayerChanged(COstrelDoc* doc, CTiledImage*) override;
  void OnDocumentClosing(COstrelDoc* doc) override;

protected:
  void OnRowsChanged() override;
  void OnSliderChanged(int percent, BOOL bEnabled) override;
  QWidget* DialogParent() override { return this; }
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void LayOut();
  void RetranslateTexts();
  QLabel* m_staticOpacityLabel = nullptr;
  QLabel* m_staticPercent = nullptr;
  bool m_bSettingSlider = false;
};
