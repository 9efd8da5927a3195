#pragma once
// Page 1 of the check wizard: dialog 261 "Check Design" (a design with
// oblique stripes) or 10013 "Block Design" (the oblique group, the Design
// Data group and Previous hidden). Nine visible rows per direction over the
// item lists of the engine's CCheckStripeModel: every handler reads the
// rows into the items at the scroll position first, reacts, and fills the
// rows from the items again.
#include "imaging/ToolFactory.h"
#include "patterns/CheckStripes.h"
#include "patterns/gui/CheckWizard.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

constexpr UINT IDD_CHECK_STRIPE = 261;  // "Check Design"
constexpr UINT IDD_BLOCK_DESIGN = 10013; // "Block Design"
constexpr int CHECK_ROWS = 9;

constexpr UINT IDC_CHECK_HOR_ITEMS = 1380;
constexpr UINT IDC_CHECK_HOR_SCROLL = 1408;
constexpr UINT IDC_CHECK_HOR_ADJUST = 1409;
constexpr UINT IDC_CHECK_COPY_VER = 1361;
constexpr UINT IDC_CHECK_VER_ITEMS = 1411;
constexpr UINT IDC_CHECK_VER_SCROLL = 1413;
constexpr UINT IDC_CHECK_VER_ADJUST = 1412;
constexpr UINT IDC_CHECK_COPY_HOR = 1362;
constexpr UINT IDC_CHECK_OFFSET = 1259;
constexpr UINT IDC_CHECK_OBL_WIDTH1 = 1449;
constexpr UINT IDC_CHECK_OBL_WIDTH2 = 1450;
constexpr UINT IDC_CHECK_OBL_ADJUST = 1446;
constexpr UINT IDC_CHECK_RESOLUTION = 1264;
constexpr UINT IDC_CHECK_UNIT = 1278;
constexpr UINT IDC_CHECK_TEXT_IMAGE = 1291;
constexpr UINT IDC_CHECK_TEXT_OBLIQUE = 1293;
constexpr UINT IDC_CHECK_TEXT_ANGLE = 1377;

// Control ids of the rows: [direction 0 horizontal, 1 vertical][row][0
// width edit, 1 swatch, 2 colour number].
extern const UINT kCheckRowIds[2][CHECK_ROWS][3];

class CCheckStripeTool;

class CCheckStripeDlg : public CCheckPage
{
public:
  CCheckStripeDlg(CCheckStripeTool* tool, const StripeDesignRecord& record, unsigned resolution, int unit,
                  QWidget* parent);
  ~CCheckStripeDlg() override;

  // The page's start on the current image; false (message shown) closes it.
  bool Start();
  void AttachSheet(std::unique_ptr<CToolSheet> sheet);

  // Rows -> items (the first step of every handler) and items -> rows.
  void ReadRows();
  void FillRows();
  int FirstVisible(int direction) const;
  // Scroll range, position 0 and the Copy buttons after a count changed.
  void SetupScroll(int direction);

  void OnCountChanged(int direction);
  void OnAdjust(int direction);   // 0 horizontal, 1 vertical, 2 oblique
  void OnCopy(int direction);     // 0 Copy Ver. (onto the rows), 1 Copy Hor.
  void OnResolutionChanged();
  void OnUnitChosen(int unit);
  void OnNext();
  void OnPrevious();
  void OnCancel();
  // A button release at a point of the page: the swatch there.
  void SetColorAt(QPoint pos, Qt::MouseButton button);
  void OnClosePage() override { OnCancel(); }

  CCheckStripeModel m_model;
  std::unique_ptr<CToolSheet> m_pSheet;
  CCheckStripeTool* m_pTool;
  bool m_bStarted = false;

  QLineEdit* m_pCount[2] = {};
  QLineEdit* m_pWidth[2][CHECK_ROWS] = {};
  CCheckSwatch* m_pSwatch[2][CHECK_ROWS] = {};
  QLineEdit* m_pNumber[2][CHECK_ROWS] = {};
  QScrollBar* m_pScroll[2] = {};
  QPushButton* m_pCopy[2] = {};
  QLineEdit* m_pOffset = nullptr;
  QLineEdit* m_pObliqueWidth[2] = {};
  QLineEdit* m_pResolution = nullptr;
  QComboBox* m_pUnit = nullptr;
  QLabel* m_pTexts[3] = {};
  QGroupBox* m_pOblique = nullptr;
  QGroupBox* m_pDesign = nullptr;
  QPushButton* m_pNext = nullptr;
  QPushButton* m_pPrevious = nullptr;

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void Build();
  void EnableOblique();
  void RefreshTexts();
  void ShowMessages(const std::vector<int>& ids);
  std::vector<StripeItem>& Items(int direction) { return direction ? m_model.m_columns : m_model.m_rows; }
  bool m_bFilling = false;
};

// Page 1's tool: made by Check (with the sheet that ran in check mode) and
// Block (with a record of the current image).
class CCheckStripeTool : public CCheckPageTool
{
public:
  explicit CCheckStripeTool(TOOLARGS& args);
  CCheckStripeDlg* Dialog() const { return static_cast<CCheckStripeDlg*>(Page()); }
};
