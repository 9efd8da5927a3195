#pragma once
// CCmdAdjustLocalColorDlg (dialog 331 "Change color locally"): the modeless
// window of the local colour change. It shows the tool's values and edits
// them: the swatch of the reference colour, the distribution picture, the
// hue strip (window from the pointer's x) and the lightness strip (two
// markers) with their read-only texts, the R, G and B angle spins, the
// "Change L and S" slider (a CNotifySliderCtrl: change = position - 100),
// Reset, Apply, Distribute, Preview and Selected. The strips and pictures
// are mouse-transparent panes: presses, drags and releases are the dialog's
// own, and the slider forwards its release there too. The angles and check
// boxes reach the tool when the controls are read (every preview render,
// Distribute, OK); the strips, the slider and picks at once.
#include "adjust/LocalColorTool.h"
#include "adjust/gui/AdjustDialog.h"

#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPainter;
class QPushButton;
class CNotifySliderCtrl;

// A static control the dialog paints: a fixed size, no mouse of its own.
class CLocalColorPane : public QWidget
{
public:
  CLocalColorPane(QWidget* parent, int width, int height, std::function<void(QPainter&)> paint);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::function<void(QPainter&)> m_paint;
};

class CCmdAdjustLocalColorDlg : public CAdjustDialog
{
public:
  static constexpr UINT IDD = 331;
  explicit CCmdAdjustLocalColorDlg(CAdjustLocalColorTool& tool);
  ~CCmdAdjustLocalColorDlg() override;

  CAdjustLocalColorTool& Tool() { return static_cast<CAdjustLocalColorTool&>(m_tool); }

  // UpdateData(TRUE): the angles (held to -180 .. 180 by their spins) and
  // the check boxes into the tool.
  void ReadControls();
  // UpdateData(FALSE): the tool's values into the controls and texts.
  void WriteControls();
  void OnReset();
  void OnApply();
  void OnDistribute();
  void OnOK();
  void reject() override;

  // The strips' rectangles in dialog coordinates.
  LOCALSTRIP HueStrip() const;
  LOCALSTRIP LightStrip() const;
  int m_nDragMode = -1; // 1 hue strip, 2 low marker, 3 high marker

  CLocalColorPane* m_pSwatch = nullptr;       // 1439
  CLocalColorPane* m_pDistribution = nullptr; // 1440
  CLocalColorPane* m_pLightStrip = nullptr;   // 1448
  CLocalColorPane* m_pHueStrip = nullptr;     // 1450
  QDoubleSpinBox* m_pAngleR = nullptr;        // 1007 (spin 1009)
  QDoubleSpinBox* m_pAngleG = nullptr;        // 1011 (spin 1012)
  QDoubleSpinBox* m_pAngleB = nullptr;        // 1008 (spin 1010)
  QLineEdit* m_pLow = nullptr;                // 1449
  QLineEdit* m_pHigh = nullptr;               // 1444
  QLineEdit* m_pWindow = nullptr;             // 1441
  QLineEdit* m_pChange = nullptr;             // 1442
  CNotifySliderCtrl* m_pSlider = nullptr;     // 1438
  QCheckBox* m_pPreview = nullptr;            // 1093
  QCheckBox* m_pSelected = nullptr;           // 1445
  QCheckBox* m_pDistribute = nullptr;         // 1447
  QPushButton* m_pOK = nullptr;
  QPushButton* m_pCancel = nullptr;
  QPushButton* m_pReset = nullptr;            // 1138
  QPushButton* m_pApply = nullptr;            // 1446

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void DragTo(int x, int y, BOOL press);
  void ShowTexts();
  void PaintHueStrip(QPainter& p);
  void PaintLightStrip(QPainter& p);
  void PaintDistribution(QPainter& p);
  LOCALSTRIP StripOf(const QWidget* pane) const;
};

// Registers the page factory "CCmdAdjustLocalColorDlg"; RegisterAdjustGui()
// calls it.
void RegisterLocalColorDialog();
