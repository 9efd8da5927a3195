#pragma once
// The pages of the block (145 "Block"), ellipse (274 "Ellipse"), polygon
// (10014 "Polygon") and star (272 "Star") tools. Each edits its tool's
// settings in place: options go to the tool as the keys the tool knows, so
// keyboard and page share one path.
#include "imaging/PaintTool.h"
#include "platform/gui/PropertySheet.h"
#include "tools/shapes/BlockTool.h"
#include "tools/shapes/EllipseTool.h"
#include "tools/shapes/PolygonTools.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

// The filter colours of the block's layer source, one cell each; a click
// removes the colour under it.
class CBlockColorStrip : public QWidget
{
public:
  CBlockColorStrip(CBlockTool& tool, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

private:
  CBlockTool& m_tool;
};

class CCmdBlockProperty : public CPropertyPage, public CToolPage, public CBlockPageLink
{
public:
  static constexpr UINT IDD = 145;
  explicit CCmdBlockProperty(CBlockTool& tool);
  void ReadControls() override;
  void ShowSettings() override;
  void Repaint() override;

  QCheckBox* m_pEllipse = nullptr;
  QCheckBox* m_pOutline = nullptr;
  QCheckBox* m_pFill = nullptr;
  QComboBox* m_pSource = nullptr;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pReset = nullptr;
  QRadioButton* m_pWith = nullptr;
  QRadioButton* m_pWithout = nullptr;
  QCheckBox* m_pStartValid = nullptr;
  QPushButton* m_pStartLocation = nullptr;
  QLabel* m_pSlave = nullptr;
  QLabel* m_pMaster = nullptr;
  CBlockColorStrip* m_pStrip = nullptr;

private:
  void RebuildCombo();
  CBlockTool& m_tool;
  bool m_bFilling = false;
};

class CCmdEllipseDlg : public CPropertyPage, public CToolPage, public CEllipsePageLink
{
public:
  static constexpr UINT IDD = 274;
  explicit CCmdEllipseDlg(CEllipseTool& tool);
  void ShowSettings() override;

  QCheckBox* m_pCircle = nullptr;
  QCheckBox* m_pCross = nullptr;

private:
  CEllipseTool& m_tool;
};

class CCmdPolygonDlg : public CPropertyPage, public CToolPage, public CFigurePageLink
{
public:
  static constexpr UINT IDD = 10014;
  explicit CCmdPolygonDlg(CPolygonTool& tool);
  void ReadControls() override;
  void ShowSettings() override;

  QLineEdit* m_pSides = nullptr;
  QCheckBox* m_pRotate = nullptr;
  QCheckBox* m_pCross = nullptr;

private:
  CPolygonTool& m_tool;
};

class CCmdStarDlg : public CPropertyPage, public CToolPage, public CFigurePageLink
{
public:
  static constexpr UINT IDD = 272;
  explicit CCmdStarDlg(CStarTool& tool);
  void ReadControls() override;
  void ShowSettings() override;

  QLineEdit* m_pPoints = nullptr;
  QSlider* m_pRatio = nullptr;
  QLabel* m_pRatioText = nullptr;
  // wall, Wall, radial, Radial, circle, Circle, Rotate, Corner, Cross
  QCheckBox* m_apChecks[9] = {};

private:
  CStarTool& m_tool;
};
