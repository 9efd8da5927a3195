#pragma once
// The air brush's two pages, one per mode: Randomize Dots (305 "Airbrush":
// density, levels, dot shape, size change, dot size and distribution) and
// Template Dots (163 "Air Brush": sand density and dot sizes, or a template
// with its zoom steps, inversion and radial curve; the texture's preview).
// Both edit the tool's settings in place and carry the mode box, whose
// change makes the tool again with the other page. Also the template file
// chooser the air brush and the dry pen share.
#include "imaging/PaintTool.h"
#include "platform/gui/CurveCtrl.h"
#include "platform/gui/PropertySheet.h"
#include "tools/brushes/BrushTool.h"

#include <QString>

#include <functional>
#include <string>

class CAirBrushTool;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Asks for an existing template picture: the box's title and the folder to
// start in; "" when cancelled. The shell installs the program's file
// dialog; tests install a scripted answer.
using TemplateFileChooser = std::function<std::string(const QString& title, const std::string& folder, QWidget* parent)>;
void SetTemplateFileChooser(TemplateFileChooser chooser);
std::string ChooseTemplateFile(const QString& title, const std::string& folder, QWidget* parent);
// The filters of the template box: PCX, BMP, TIFF and all three (chosen).
QString TemplateFileFilters();

// The four template buttons of a page (load, larger, smaller, invert).
struct TEMPLATEBUTTONS
{
  QPushButton* load;
  QPushButton* larger;
  QPushButton* smaller;
  QPushButton* invert;
};
// What the template buttons do to their tool; every click ends with update.
struct TEMPLATEACTIONS
{
  int titleId;                                    // the file box's title
  std::function<std::string()> stored;            // the stored template path
  std::function<void(const std::string&)> choose; // a chosen file
  std::function<void(int)> zoom;                  // +1 larger, -1 smaller
  std::function<void()> invert;
  std::function<void()> update;
};
// Load asks for a file starting in the stored file's folder (without one,
// the current folder).
void ConnectTemplateButtons(QWidget* page, const TEMPLATEBUTTONS& buttons, const TEMPLATEACTIONS& actions);

// The mode box both pages carry: "Template Dots", "Randomize Dots".
QComboBox* MakeAirModeBox(QWidget* page, CAirBrushTool& tool, int index);

class CCmdAirBrush300Dlg : public CPropertyPage, public CToolPage, public CBrushPageLink
{
public:
  static constexpr UINT IDD = 305;
  explicit CCmdAirBrush300Dlg(CAirBrushTool& tool);
  void RefreshControls() override;

  QSpinBox* m_pDensity = nullptr;
  QSpinBox* m_pLevels = nullptr;
  QSpinBox* m_pShape = nullptr;
  QSpinBox* m_pChange = nullptr;
  QSpinBox* m_pSize = nullptr;
  QRadioButton* m_pMode[3] = {};
  QComboBox* m_pModeBox = nullptr;

private:
  CAirBrushTool& m_tool;
};

class CCmdAirBrushProperty : public CPropertyPage, public CToolPage, public CBrushPageLink, public CCurveCtrlOwner
{
public:
  static constexpr UINT IDD = 163;
  explicit CCmdAirBrushProperty(CAirBrushTool& tool);
  ~CCmdAirBrushProperty() override;
  void RefreshControls() override;
  // The curve changed under the mouse: it becomes the tool's radial curve.
  void OnCurveMouse(int x, int y) override;
  // What the page's paint does: the controls of the texture kind shown, the
  // radial table rebuilt, the preview drawn and the curve stored.
  void UpdatePage();

  QSpinBox* m_pDensity = nullptr;
  QSpinBox* m_pSizeMin = nullptr;
  QSpinBox* m_pSizeMax = nullptr;
  QLabel* m_pDensityLabel = nullptr;
  QLabel* m_pMinLabel = nullptr;
  QLabel* m_pMaxLabel = nullptr;
  QCheckBox* m_pCustom = nullptr;
  QCheckBox* m_pPositionFix = nullptr;
  QCheckBox* m_pEllipse = nullptr;
  QPushButton* m_pLarger = nullptr;
  QPushButton* m_pSmaller = nullptr;
  QPushButton* m_pInvert = nullptr;
  QPushButton* m_pSelect = nullptr;
  CCurveCtrl* m_pCurve = nullptr;
  QLabel* m_pPreview = nullptr;
  QComboBox* m_pModeBox = nullptr;

private:
  void StoreCurve();
  void SizesChanged();
  CAirBrushTool& m_tool;
  bool m_bInit = true;
};
