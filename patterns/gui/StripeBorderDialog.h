#pragma once
// The stripe-and-border tool and its modeless dialog: dialog 265 "Stripe
// Color & Border" for a design with oblique stripes, dialog 10012 "Boundary"
// (the stripe controls hidden) for borders only. The dialog shows nine rows
// of the image colours over the engine's model (patterns/StripeBorder.h):
// every action reads the rows into the entries they show first and fills
// the rows from the entries after it (SyncRows). Apply generates into a
// working image and copies it into the current layer only after a complete
// generation (no undo step); New adds the result as a new layer.
#include "imaging/PaintTool.h"
#include "imaging/ToolFactory.h"
#include "patterns/StripeBorder.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class COstrelDoc;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

constexpr UINT IDD_STRIPE_BORDER = 265;   // "Stripe Color & Border"
constexpr UINT IDD_BOUNDARY = 10012;      // "Boundary"
constexpr int IDS_STRIPE_NEW_LAYER_FAILED = 162;
constexpr int IDS_STRIPE_ONE_BIT_QUESTION = 179; // "Generate 1-Bit Image?(y/n)"

constexpr UINT IDC_SB_ITEMS = 1273;
constexpr UINT IDC_SB_ITEM_WIDTH1 = 1294;
constexpr UINT IDC_SB_ITEM_WIDTH2 = 1105;
constexpr UINT IDC_SB_ITEM_LABEL1 = 1380;
constexpr UINT IDC_SB_ITEM_LABEL2 = 1381;
constexpr UINT IDC_SB_ITEM_SCROLL = 1359;
constexpr UINT IDC_SB_OFFSET = 1259;
constexpr UINT IDC_SB_ADJUST = 1274;
constexpr UINT IDC_SB_HEAD_IMAGE = 1374;
constexpr UINT IDC_SB_HEAD_STRIPE = 1375;
constexpr UINT IDC_SB_HEAD_ITEM1 = 1382;
constexpr UINT IDC_SB_HEAD_ITEM2 = 1383;
constexpr UINT IDC_SB_HEAD_BORDER = 1376;
constexpr UINT IDC_SB_ROW_SCROLL = 1244;
constexpr UINT IDC_SB_RESOLUTION = 1264;
constexpr UINT IDC_SB_UNIT = 1278;
constexpr UINT IDC_SB_SYMMETRY = 1366;
constexpr UINT IDC_SB_TEXT_IMAGE = 1291;
constexpr UINT IDC_SB_TEXT_STRIPE = 1293;
constexpr UINT IDC_SB_TEXT_ANGLE = 1377;
constexpr UINT IDC_SB_SET_ALL = 1373;
constexpr UINT IDC_SB_LOAD = 1212;
constexpr UINT IDC_SB_SAVE = 1213;
constexpr UINT IDC_SB_NEW = 1372;
constexpr UINT IDC_SB_APPLY = 1215;
constexpr UINT IDC_SB_EXIT = 2;
constexpr UINT IDC_SB_PREVIOUS = 3;

// Columns of a row, in the order of the row's ids.
enum StripeRowColumn
{
  SBCOL_IMAGE_SWATCH,
  SBCOL_IMAGE_NUMBER,
  SBCOL_STRIPE1_SWATCH,
  SBCOL_STRIPE1_NUMBER,
  SBCOL_STRIPE2_SWATCH,
  SBCOL_STRIPE2_NUMBER,
  SBCOL_BORDER_WIDTH,
  SBCOL_BORDER_SWATCH,
  SBCOL_BORDER_NUMBER,
  SBCOL_MODE,
  SBCOL_COUNT
};
constexpr int SB_ROWS = 9;
extern const UINT kStripeRowIds[SB_ROWS][SBCOL_COUNT];

// How New puts its layer into the document: added as the active layer and
// shown alone. Tests replace it (their documents are the harness's).
using StripeLayerAdder = std::function<void(COstrelDoc* doc, CTiledImage* layer)>;
StripeLayerAdder SetStripeLayerAdder(StripeLayerAdder adder);

// Runs the stripe design sheet again for Previous: IDOK with the record,
// resolution and unit filled in.
class CStripeColorBorderDlg : public QDialog
{
public:
  CStripeColorBorderDlg(const StripeDesignRecord& record, unsigned resolution, int unit, QWidget* parent);
  ~CStripeColorBorderDlg() override;

  // Dialog start on the current image; false (message shown) cancels.
  bool Start();
  // The sheet the design came from; the dialog owns it from now on.
  void AttachSheet(std::unique_ptr<CToolSheet> sheet);

  // Rows -> entries (before an action) and entries -> rows (after one).
  void ReadRows();
  void FillRows();
  // action: QAbstractSlider::SliderAction; value for the thumb.
  void OnVScroll(QScrollBar* bar, int action, int value = 0);
  // A button release at a point of the dialog.
  void SetColorAt(QPoint pos, Qt::MouseButton button);
  void OnItemsChanged();
  void OnAdjust();
  void OnSetAll();
  void OnResolutionChanged();
  void OnUnitChosen(int unit);
  void OnLoad();
  void OnSave();
  void OnApply();
  void OnNew();
  void OnPrevious();
  // The row control that got the focus, or -1 / -1.
  void RememberCell(int row, int column);

  CStripeBorderModel m_model;
  std::unique_ptr<CToolSheet> m_pSheet;
  int m_nRowPos = 0;  // first visible entry
  int m_nItemPos = 0; // first visible stripe item
  int m_nCellRow = -1;
  int m_nCellColumn = -1;
  bool m_bStarted = false;

  QWidget* m_rows[SB_ROWS][SBCOL_COUNT] = {};
  QLineEdit* m_pItems = nullptr;
  QLineEdit* m_pItemWidth[2] = {};
  QLabel* m_pItemLabel[2] = {};
  QLabel* m_pHeadItem[2] = {};
  QLabel* m_pHeadStripe = nullptr;
  QScrollBar* m_pItemScroll = nullptr;
  QScrollBar* m_pRowScroll = nullptr;
  QLineEdit* m_pOffset = nullptr;
  QPushButton* m_pAdjust = nullptr;
  QLineEdit* m_pResolution = nullptr;
  QComboBox* m_pUnit = nullptr;
  QComboBox* m_pSymmetry = nullptr;
  QLabel* m_pSymmetryLabel = nullptr;
  QLabel* m_pTexts[3] = {};
  QPushButton* m_pSetAll = nullptr;
  QPushButton* m_pPrevious = nullptr;

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Build();
  void SetupScrollBars();
  void EnableStripeControls();
  void RefreshTexts();
  void ShowMessage(int id);
  // Generation into a new image of the current image's size: null after a
  // refusal (message shown) or Esc.
  std::unique_ptr<CTiledImage> Generated(CTiledImage* current, WORD bits, BYTE first);
  BYTE* SwatchColor(int row, int column);
  bool m_bFilling = false;
};

class CStripeBorderTool : public CPaintTool
{
public:
  explicit CStripeBorderTool(TOOLARGS& args);
  ~CStripeBorderTool() override;
  CStripeColorBorderDlg* Dialog() const { return m_pDialog.data(); }

private:
  // Deleted with the tool; a main window that goes first takes it along.
  QPointer<CStripeColorBorderDlg> m_pDialog;
};

// The tool for 32959 and 32961 and the stripe design sheet's runner.
void RegisterStripeBorderTool();
