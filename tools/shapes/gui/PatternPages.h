#pragma once
// The pattern line page (205) with its shape editor (template 252, laid over
// the frame 1171) and the Image Selector it owns while the pattern kind is
// "Image"; the stroke page (208) that the stroke and multi-stroke tools
// share, with the width-profile curve editor.
#include "imaging/PaintTool.h"
#include "platform/gui/PropertySheet.h"
#include "tools/common/CurveEntry.h"
#include "tools/shapes/PatternLineTool.h"
#include "tools/shapes/PatternShape.h"
#include "tools/shapes/Stroke.h"

#include <QFrame>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class CCurveCtrl;
class CImageSelectorDlg;

// The editor: the tool's pattern drawn and edited in client pixels.
class CPatternShapeEditor : public QFrame
{
public:
  static constexpr UINT IDD = 252;
  CPatternShapeEditor(CPatternShape& shape, QWidget* parent);

  // The pattern as the editor paints it on a white ground.
  QImage Render() const;
  CPatternShapeInput m_input;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  void Draw(QImage& image) const;
};

class CCmdPatternLineProperty : public CPropertyPage,
                                public CToolPage,
                                public CCurvePageLink,
                                public CPatternLinePageLink
{
public:
  static constexpr UINT IDD = 205;
  static constexpr int IDC_FRAME = 1171;
  explicit CCmdPatternLineProperty(CPatternLineTool& tool);
  ~CCmdPatternLineProperty() override;

  // CCurvePageLink
  void ShowMode() override;
  void ReadControls() override;
  // CPatternLinePageLink
  BOOL GetImagePattern(PATTERNIMAGE& image, POINT& base) override;
  int ReferenceSize() const override;
  void AddPickedColour(DWORD value) override;

  // The pattern kind chosen: "Image" opens a new Image Selector.
  void OnPatternKind(int kind);
  void OnHotspot();
  void OnOK();
  CImageSelectorDlg* Selector() const { return m_pSelector.get(); }

  // Size 1, 2, d; step 1, 2, d; angle 1, 2, d.
  QLineEdit* m_apEdits[9] = {};
  QCheckBox* m_pBasicLine = nullptr;
  QComboBox* m_pMode = nullptr;
  QComboBox* m_pKind = nullptr;
  QPushButton* m_pHotspot = nullptr;
  QFrame* m_pFrame = nullptr;
  CPatternShapeEditor* m_pEditor = nullptr;

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  void ShowValues();
  CPatternLineTool& m_tool;
  std::unique_ptr<CImageSelectorDlg> m_pSelector;
  PATTERNIMAGE m_image;
  bool m_bFilling = false;
};

class CCmdStrokeProperty : public CPropertyPage, public CToolPage, public CStrokePageLink
{
public:
  static constexpr UINT IDD = 208;
  explicit CCmdStrokeProperty(CStrokeToolBase& tool);
  ~CCmdStrokeProperty() override;

  void ReadControls() override;
  void ShowType() override;
  // Combo 1146: the profile of that index into the curve editor.
  void OnSelectShape(int index);
  // 1157 and 1158: the setting toggled, its picture changed, Esc to the tool.
  void OnTwoEdges();
  void OnThreeDots();

  BOOL m_bMulti = FALSE;
  CCurveCtrl* m_pCurve = nullptr;
  QComboBox* m_pShape = nullptr;
  QRadioButton* m_apTypes[4] = {};
  QToolButton* m_pTwoEdges = nullptr;
  QToolButton* m_pThreeDots = nullptr;
  QLabel* m_pDifferLabel = nullptr;
  QSpinBox* m_pDiffer = nullptr;

protected:
  // The page saves the edited profile every time it repaints.
  void paintEvent(QPaintEvent* e) override;

private:
  void StoreShape();
  CStrokeToolBase& m_tool;
};

void RegisterPatternPages();
