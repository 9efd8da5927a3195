#pragma once
// The Center Color page (dialog 147) of the separation sheet: a strip of
// sample colours picked in the view, which may be declared overlap colours
// by dropping plain samples on them, a waste bin, the options (Color Block,
// Auto Select with its colour count, Auto-Overlap, and the Advance dialog's
// limits and gain), and Separate, which runs the pass of OverlapSeparation.h
// the image depth and options choose.
#include "separation/AutoSelect.h"
#include "separation/OverlapSamples.h"
#include "separation/gui/SeparationFrame.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class COstrelView;

// "Advanced Option" (dialog 151): the grey limits and the overlap gain.
class COverlapAdvancedDlg : public QDialog
{
public:
  static constexpr UINT IDD = 151;
  COverlapAdvancedDlg(const OVERLAPOPTIONS& options, QWidget* parent);
  OVERLAPOPTIONS Values() const;
  // "Default" (1038): 50, 63 and 0.0, shown.
  void OnDefault();

  QSpinBox* m_pBrightness = nullptr;   // 1037 with spin 1012
  QSpinBox* m_pSaturation = nullptr;   // 1036 with spin 1026
  QDoubleSpinBox* m_pOverlap = nullptr; // 1035
  QPushButton* m_pDefault = nullptr;   // 1038
};


class COverlapColor : public CSeparationPage
{
public:
  static constexpr UINT IDD = 147;
  COverlapColor();
  // Writes the options to "OverlapSeparateOption".
  ~COverlapColor() override;

  void OnSetActive() override;
  void OnKillActive() override;
  void OnColorPicked(COLORREF colour, int kind) override;

  // Reset (1032).
  void OnReset();
  // Advance (1033): the dialog with the current values; OK keeps its values.
  void OnAdvance();
  // Auto Select (1035), after the check box toggled.
  void OnAutoSelect();
  // Separate (1030): the number of layers added.
  int OnSeparate();
  // Enabling of the controls and the sample count text.
  void UpdateControls();

  // Mouse on the strip, in strip pixels; the release point in page pixels
  // decides between the waste bin and the strip.
  void StripPress(QPoint at);
  void StripMove(QPoint at);
  void StripRelease(QPoint pagePoint);
  void StripDoubleClick(QPoint at);
  void PaintStrip(QPainter& p, QSize size) const;

  COverlapSamples m_samples;
  int m_nBrightness = 50;
  int m_nSaturation = 63;
  double m_dOverlap = 0.10;
  CAutoSelect m_auto;
  BOOL m_bColorBlock = FALSE;
  int m_nAutoCount = 16;
  BOOL m_bAutoSelect = FALSE;
  BOOL m_bAutoOverlap = FALSE;
  int m_nDragSample = -1;
  QPoint m_ptPress;
  BOOL m_bDragFromPure = FALSE;
  BOOL m_bCaptured = FALSE;

  QWidget* m_pStrip = nullptr;         // 1031
  QPushButton* m_pSeparate = nullptr;  // 1030
  QPushButton* m_pReset = nullptr;     // 1032
  QToolButton* m_pAdvance = nullptr;   // 1033
  QCheckBox* m_pColorBlock = nullptr;  // 1034
  QCheckBox* m_pAutoSelect = nullptr;  // 1035
  QSpinBox* m_pAutoCount = nullptr;    // 1043 with spin 1044
  QCheckBox* m_pAutoOverlap = nullptr; // 1145
  QLabel* m_pCount = nullptr;          // 1039
  QLabel* m_pBin = nullptr;            // 1045
  QWidget* m_pDragFrame = nullptr;     // the 10 x 10 drag rectangle

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  OVERLAPOPTIONS Options() const { return {m_nBrightness, m_nSaturation, m_dOverlap}; }
  void DeleteAt(QPoint at);
  void MoveDragFrame(QPoint stripPoint);
  // The indexed recolour of Color Block and of Auto Select: Yes replaces the
  // image (one undo step), No adds a layer; FALSE for Cancel.
  BOOL RecolorImage(COstrelView* view, CTiledImage* src, std::unique_ptr<CTiledImage> result, int answer);
  static int AskReplace();
};
