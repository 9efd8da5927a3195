#pragma once
// The gradient page (213) of the linear, free-mode and Gradient 2 tools:
// command, type and style, dither, the hidden opacity, the colour swatch, the
// curve, the preview strip, the Palette button (Change Palette, 215) and the
// template buttons; and the Gradient 2 tool's popup menu (346). The page
// edits its tool's CGradientState.
#include "imaging/PaintTool.h"
#include "platform/gui/PropertySheet.h"
#include "tools/shapes/GradientTools.h"

#include <QImage>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class CCurveCtrl;
class CColorSwatch;

// The strip that shows the gradient or the template coverage.
class CGradientStrip : public QWidget
{
public:
  explicit CGradientStrip(QWidget* parent);
  QImage m_image;

protected:
  void paintEvent(QPaintEvent* e) override;
};

class CCmdGradientProperty : public CPropertyPage, public CToolPage, public CGradientPageLink
{
public:
  static constexpr UINT IDD = 213;
  explicit CCmdGradientProperty(CGradientToolBase& tool);
  ~CCmdGradientProperty() override;

  // CGradientPageLink
  void ReadControls() override;
  void ShowValues() override;
  void Repaint() override;

  void OnSelchangeCommand(int index);
  void OnSelchangeStyle(int index);
  void OnPalette();
  void OnLoadTemplate();
  void OnZoomInTemplate();
  void OnZoomOutTemplate();
  void OnInvertTemplate();
  // The strip's picture and the buttons' visibility, as the page's paint.
  void Refresh();

protected:
  void enterEvent(QEnterEvent* e) override;

public:

  QComboBox* m_pCommand = nullptr;
  QComboBox* m_pType = nullptr;
  QComboBox* m_pStyle = nullptr;
  QLabel* m_pOpacityLabel = nullptr;
  QLineEdit* m_pOpacity = nullptr;
  QSpinBox* m_pDither = nullptr;
  CColorSwatch* m_pSwatch = nullptr;
  CCurveCtrl* m_pCurve = nullptr;
  CGradientStrip* m_pStrip = nullptr;
  QPushButton* m_pPalette = nullptr;
  QToolButton* m_apTemplate[4] = {}; // load, zoom in, zoom out, invert
  QCheckBox* m_pFixPosition = nullptr;

private:
  void SetCurve();
  CGradientToolBase& m_tool;
  CGradientState& m_state;
  bool m_bFilling = false;
};

// Change Palette (215): a gradient range of the 8-bit layer's palette.
class CChangePaletteDlg;

// The Gradient 2 tool's menu owner: a hidden window holding the "Gradient"
// popup with its one check item.
class CGradientMenuDlg : public QWidget, public CToolPage, public CGradientMenuLink
{
public:
  static constexpr UINT IDD = 345;
  explicit CGradientMenuDlg(CGradient2Tool& tool);
  UINT Track(POINT screen, BOOL checked) override;
};

void RegisterGradientPages();
