#pragma once
// The pages of the box tools: the eraser (183 "Eraser"), the clone pen (201
// "Copy Pen") and the layer smudge (209 "Layer Smudge"). Each edits its
// tool's settings in place. The eraser's and the clone pen's colour lists
// show as a strip of swatches; a swatch dragged onto the bin beside the
// strip leaves the list. "Distributive" opens the Shape dialog on the tool's
// spheroid profile.
#include "imaging/PaintTool.h"
#include "platform/gui/PropertySheet.h"
#include "tools/brushes/BrushTool.h"
#include "tools/brushes/EraserTool.h"

#include <functional>
#include <vector>

class CCopyPenTool;
class CSmudgeLayerTool;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRubberBand;
class QSpinBox;

// The strip of a colour list: count cells of equal width, each outlined in
// black and filled with its colour. A press picks a cell and drags a 10 x 10
// frame; a release over the bin (grown by 5 pixels sideways and 10 up and
// down) removes the picked colour.
class CBoxColorStrip : public QWidget
{
public:
  // eraserStyle: the page's own background (white shown as grey) and an
  // outlined empty strip; otherwise grey and nothing drawn when empty.
  CBoxColorStrip(const std::vector<BOXCOLOR>& list, std::function<void(int)> remove, bool eraserStyle, QWidget* parent);
  void SetBin(QWidget* bin) { m_pBin = bin; }
  // The cell under strip x, -1 when none.
  int CellAt(int x) const;
  // The background the strip is filled with.
  QColor Background() const;

  int m_nPicked = -1;
  QRubberBand* m_pDrag = nullptr;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  const std::vector<BOXCOLOR>& m_list;
  std::function<void(int)> m_remove;
  bool m_bEraser;
  QWidget* m_pBin = nullptr;
};

class CCmdEraserProperty : public CPropertyPage, public CToolPage, public CBrushPageLink
{
public:
  static constexpr UINT IDD = 183;
  explicit CCmdEraserProperty(CEraserTool& tool);
  void RefreshControls() override;

  CBoxColorStrip* m_pStrip = nullptr; // 1099
  QLabel* m_pBin = nullptr;           // 1045
  QLabel* m_pCount = nullptr;         // 1031
  QLabel* m_pReplace = nullptr;       // 1086
  QComboBox* m_pNewKind = nullptr;    // 1121, disabled
  QCheckBox* m_pEllipse = nullptr;    // 1082
  QCheckBox* m_pMulti = nullptr;      // 1125

private:
  CEraserTool& m_tool;
};

class CCmdCopyPenProperty : public CPropertyPage, public CToolPage, public CBrushPageLink
{
public:
  static constexpr UINT IDD = 201;
  explicit CCmdCopyPenProperty(CCopyPenTool& tool);
  void RefreshControls() override;

  QPushButton* m_pGet = nullptr;          // 1141
  QCheckBox* m_pSoft = nullptr;           // 1124
  QCheckBox* m_pEllipse = nullptr;        // 1082
  QLabel* m_pOpacityLabel = nullptr;      // 116
  QSpinBox* m_pOpacity = nullptr;         // 1103 with 1106
  QPushButton* m_pDistributive = nullptr; // 1143
  CBoxColorStrip* m_pStrip = nullptr;     // 1085
  QLabel* m_pBin = nullptr;               // 1045
  QLabel* m_pCount = nullptr;             // 1031

private:
  CCopyPenTool& m_tool;
};

class CCmdSmudgrLayerProperty : public CPropertyPage, public CToolPage, public CBrushPageLink
{
public:
  static constexpr UINT IDD = 209;
  explicit CCmdSmudgrLayerProperty(CSmudgeLayerTool& tool);
  void RefreshControls() override;

  QComboBox* m_pType = nullptr;           // 1121
  QComboBox* m_pDirection = nullptr;      // 1122
  QComboBox* m_pLayer = nullptr;          // 1123
  QCheckBox* m_pEllipse = nullptr;        // 1082
  QLabel* m_pOpacityLabel = nullptr;
  QSpinBox* m_pOpacity = nullptr;         // 1103 with 1106
  QCheckBox* m_pSoft = nullptr;           // 1124
  QPushButton* m_pDistributive = nullptr; // 1143

private:
  CSmudgeLayerTool& m_tool;
};

// The handler the brush pages share for "Ellipse" (and "Multi-Color"): the
// tool's feedback is taken off the view, the change is made and the
// feedback drawn again, so that the XOR outline follows the new shape.
void ChangeWithFeedback(CBrushTool& tool, const std::function<void()>& change);
