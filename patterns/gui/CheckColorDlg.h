#pragma once
// Page 2 of the check wizard: dialog 264 "Check Design", the crossing table
// of the horizontal and vertical stripe colours with the object colour each
// crossing shows; nine visible rows (Hor., Ver., Object: swatch and number).
#include "patterns/CheckStripes.h"
#include "patterns/gui/CheckWizard.h"

class QLineEdit;
class QPushButton;
class QScrollBar;

constexpr UINT IDD_CHECK_COLOR = 264;
constexpr UINT IDC_CHECK_COLOR_SCROLL = 1379;

// [row][column 0 Hor., 1 Ver., 2 Object][0 swatch, 1 number]
extern const UINT kCheckColorIds[9][3][2];

class CCheckColorTool;

class CCheckColorDlg : public CCheckPage
{
public:
  CCheckColorDlg(CCheckColorTool* tool, const StripeDesignRecord& record, std::vector<StripeItem> rows,
                 std::vector<StripeItem> columns, QWidget* parent);

  int FirstVisible() const;
  void FillRows();
  void OnNext();
  void OnPrevious();
  void OnCancel();
  // A button press at a point of the page: the swatch there.
  void SetColorAt(QPoint pos, Qt::MouseButton button);
  void OnClosePage() override { OnCancel(); }

  StripeDesignRecord m_record;
  std::vector<StripeItem> m_rows;    // pixels
  std::vector<StripeItem> m_columns; // pixels
  std::vector<CrossingColor> m_table;
  CCheckColorTool* m_pTool;

  CCheckSwatch* m_pSwatch[9][3] = {};
  QLineEdit* m_pNumber[9][3] = {};
  QScrollBar* m_pScroll = nullptr;
  QPushButton* m_pNext = nullptr;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void Build();
  bool m_bFilling = false;
};

class CCheckColorTool : public CCheckPageTool
{
public:
  CCheckColorTool(const StripeDesignRecord& record, std::vector<StripeItem> rows, std::vector<StripeItem> columns);
  CCheckColorDlg* Dialog() const { return static_cast<CCheckColorDlg*>(Page()); }
};
