#pragma once
// CPenWidthDlg: the pen panel inside the main tool bar (dialog 108). Pen
// width 1 to 200 with a bar that shows the width at the active view's zoom,
// opacity 0 to 100, and the choice between a round and a square pen tip.
// The values go to the application (m_nPenWidth, m_nPenOpacity,
// m_bSquareTip), to the profile ("Orvo" / "m_nWidth", "m_nOpacity") and to
// the current tool (OnNotify codes 3 and 4). Tool pages grey what a tool
// does not use.
#include "platform/core/Types.h"
#include "platform/gui/Wnd.h"

#include <QWidget>

class QLabel;
class QLineEdit;

constexpr int PEN_WIDTH_MIN = 1;
constexpr int PEN_WIDTH_MAX = 200;
constexpr int PEN_OPACITY_MIN = 0;
constexpr int PEN_OPACITY_MAX = 100;

// Control ids of dialog 108.
constexpr int IDC_PEN_WIDTH_LABEL = 1268;
constexpr int IDC_PEN_WIDTH = 1102;
constexpr int IDC_PEN_WIDTH_SPIN = 1105;
constexpr int IDC_PEN_WIDTH_BAR = 10002;
constexpr int IDC_PEN_OPACITY_LABEL = 1158;
constexpr int IDC_PEN_OPACITY = 1103;
constexpr int IDC_PEN_OPACITY_SPIN = 1106;
constexpr int IDC_PEN_TIP = 1170;

// What the panel makes of values it reads: a width of 0 or less or above
// 200 becomes 3; an opacity below 0 or from 100 up becomes 100. TRUE when
// the edit is to show the corrected value.
BOOL CorrectPenWidth(int* width);
BOOL CorrectPenOpacity(int* opacity);
// Pixels of the width bar: the width at the zoom (n >= 1 enlarges n:1, -n
// reduces 1:n; 1 without an active layer), at least 1, at most the bar's
// width.
int PenBarPixels(int width, int zoom, int barWidth);

class CPenWidthDlg : public QWidget, public CWnd
{
public:
  // Width and opacity from the profile, copied into the application.
  explicit CPenWidthDlg(QWidget* parent = nullptr);

  // Spin ranges, the one-row layout, initialised.
  BOOL OnInitDialog();
  // TRUE: reads the edits into the members with the range check and its
  // message; FALSE: writes the members into the edits.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // Enter and Esc give the keyboard back to the active view.
  void OnOK();
  void OnCancel();

  void EnableWidth(BOOL bEnable);
  void EnableOpacity(BOOL bEnable);
  // Enables the tip choice and shows it.
  void EnableShapePreview(BOOL bEnable);

  // The edits changed (also when written by the program).
  void OnChangeWidth();
  void OnChangeOpacity();

  QWidget* GetDlgItem(int nID) const;
  // Pixels the width bar fills now (the active view's zoom applied).
  int GetWidthBarPixels() const;
  // Draws the tip choice into its control: a circle and a square, the
  // chosen one framed.
  void DrawTipChoice(class QPainter& painter, const QRect& rect) const;

  int m_nWidth = 1;
  int m_nOpacity = 100;
  BOOL m_bInitialized = FALSE;
  BOOL m_bShowTipShape = FALSE;

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  // Reads both edits and puts corrected values back into them.
  void ReadAndCorrect();

  QLabel* m_pWidthLabel = nullptr;
  QLineEdit* m_pWidthEdit = nullptr;
  QWidget* m_pWidthSpin = nullptr;
  QWidget* m_pWidthBar = nullptr;
  QLabel* m_pOpacityLabel = nullptr;
  QLineEdit* m_pOpacityEdit = nullptr;
  QWidget* m_pOpacitySpin = nullptr;
  QWidget* m_pTip = nullptr;
};
