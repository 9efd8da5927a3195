#pragma once
// The tool property window: CPenColorFrame, a small floating frame titled
// "Property" whose position is kept in the profile, holding CPenColorSheet.
// The sheet's pages are the colour picker page CPenColor (in the sheet only
// while the active layer is 24-bit; indexed layers take their colours from
// the palette panel) and the page of the current tool, which the tool adds
// when it starts and removes when it ends.
//
// The colour picker edits the application's foreground or background
// colour (its active side) in one of three models: RGB, RGB+ (the bars show
// the other two channels of the colour) and HSB. What it does with numbers
// lives in CPenColorState, plain code over CAppState that tests drive
// without a screen; CPenColor is its window.
#include "imaging/PaintTool.h"
#include "platform/gui/PropertySheet.h"
#include "design/OstrelDoc.h"
#include "workbench/ColorControls.h"

#include <QAbstractSpinBox>

#include <functional>
#include <memory>
#include <string>

class CAppState;
class QLabel;
class QAction;
class QMenu;
class QPainter;
class QPushButton;

// Refresh of the sheet after the active layer or the palette changed.
constexpr UINT WM_ACTIVE_IMAGE_CHANGED = 1129;

// Colour models of the page and their commands (menu 147 "Color Model").
constexpr int PENCOLOR_RGB = 0;
constexpr int PENCOLOR_RGB_PLUS = 1;
constexpr int PENCOLOR_HSB = 2;
constexpr UINT ID_COLORMODEL_RGB = 32780;
constexpr UINT ID_COLORMODEL_RGB_PLUS = 32783;
constexpr UINT ID_COLORMODEL_HSB = 32782;

// Control ids of the colour picker page (dialog template 143).
constexpr UINT IDD_PENCOLOR = 143;
constexpr UINT IDC_PENCOLOR_VALUE1 = 1007;
constexpr UINT IDC_PENCOLOR_VALUE2 = 1008;
constexpr UINT IDC_PENCOLOR_VALUE3 = 1011;
constexpr UINT IDC_PENCOLOR_SPIN1 = 1009;
constexpr UINT IDC_PENCOLOR_SPIN2 = 1010;
constexpr UINT IDC_PENCOLOR_SPIN3 = 1012;
constexpr UINT IDC_PENCOLOR_SPECTRUM = 1023;
constexpr UINT IDC_PENCOLOR_MODEL = 1024;
constexpr UINT IDC_PENCOLOR_SWATCH = 1025;
constexpr UINT IDC_PENCOLOR_BAR1 = 1026;
constexpr UINT IDC_PENCOLOR_BAR2 = 1030;
constexpr UINT IDC_PENCOLOR_BAR3 = 103;
constexpr UINT IDC_PENCOLOR_LABEL1 = 1027;
constexpr UINT IDC_PENCOLOR_LABEL2 = 1028;
constexpr UINT IDC_PENCOLOR_LABEL3 = 1029;

// What the colour picker page does with numbers, over the application's two
// colours.
class CPenColorState
{
public:
  explicit CPenColorState(CAppState& app) : m_app(app) {}

  // The foreground colour while the foreground side is active, else the
  // background colour.
  COLORREF GetActiveColor() const;
  void SetActiveColor(COLORREF colour);

  // The values of colour in the current model: red, green, blue, or hue,
  // saturation, brightness.
  void ValuesOf(COLORREF colour, int values[3]) const;
  // Page set-up: the values are the active colour's red, green and blue.
  void InitValues();
  // Switches the model and shows the active colour in it.
  void SetModel(int nModel);
  // Highest value of field and slider k (0..2): 359 for the hue, else 255.
  int GetValueMax(int k) const;

  // Before the page draws: in RGB and RGB+ the values follow the active
  // colour. TRUE (and the colour is remembered) when the active colour is
  // not the one shown last, so the number fields must be refreshed.
  BOOL SyncValues();

  // Field k (0..2) changed; texts are the three fields. HSB reads all three
  // (the hue at most 359, saturation and brightness modulo 256), RGB and RGB+
  // only field k (modulo 256 into that channel). Ignored before the first
  // paint. TRUE when the colour or the values changed.
  BOOL OnFieldChanged(int k, const std::string texts[3]);
  // A slider (its id: 1026, 1030, 103) reported value. TRUE when it was one
  // of the page's sliders.
  BOOL OnSliderChanged(int value, UINT nID);
  // The hue field picked colour: it becomes the active colour.
  void OnSpectrumPicked(COLORREF colour);
  // The design view picked a colour for the side it names: bit 31 set for
  // the background. That side takes the colour; the page shows the active
  // colour as before.
  void OnViewColorPicked(COLORREF colourAndSide, int index);
  // Every paint while a tool is current: the active side's palette index
  // becomes -1 and the tool hears the active colour.
  void NotifyTool(CPaintTool* tool);

  // Channel bar k (0..2) of width w: the value each pixel column stands for,
  // the marker column and the ramp colour of column x.
  double BarStep(int k, int w) const;
  int BarMarkerX(int k, int w) const;
  COLORREF BarColorAt(int k, int x, int w) const;

  int m_nModel = PENCOLOR_RGB;
  int m_nValue[3] = {0, 0, 0};
  BOOL m_bPainted = FALSE;
  // A value no colour has, so that the first paint refreshes the fields.
  COLORREF m_crLastShown = 0xFF000000;
  BOOL m_bForeActive = TRUE;

protected:
  CAppState& m_app;
};

// An edit with arrows that steps its number within a range; the text itself
// takes anything, the page decides what a number means.
class CSpinEdit : public QAbstractSpinBox
{
public:
  explicit CSpinEdit(QWidget* parent = nullptr);
  void SetRange(int min, int max);
  int GetMin() const { return m_nMin; }
  int GetMax() const { return m_nMax; }
  QLineEdit* Edit() const { return lineEdit(); }
  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;

protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
  int m_nMin = 0;
  int m_nMax = 255;
};

class CPenColor : public CPropertyPage, public CColorControlOwner, public CPenColorState
{
public:
  CPenColor();
  ~CPenColor() override;

  void OnInitDialog();
  // Refreshes the three number fields from m_nValue (and puts 255 into any
  // outside 0..359); no field change is reported while it writes.
  void UpdateFields();
  // The exchange of the three values with their fields: saving reads each
  // field that holds a number; both directions put 255 back for values
  // outside 0..359.
  void UpdateData(BOOL bSaveAndValidate);
  // The model commands 32780, 32783, 32782.
  void OnModelCommand(UINT nID);
  // The Model button: menu 147 at the button's top-left corner.
  void OnModelButton();
  void OnFieldEdited(int k);
  // The view's pick (WM_COLOR_PICKED with the side in bit 31).
  void OnViewColorPicked(COLORREF colourAndSide, int index);

  void OnSwatchSideChanged(BOOL bForeActive) override;
  void OnValueSliderChanged(int value, UINT nID) override;
  void OnColorPicked(COLORREF colour, int index) override;
  void OnKillActive() override;

  CSpectrumPicker m_wndSpectrum;
  CValueSlider m_aSliders[3];
  CColorSwatch m_wndSwatch;
  QPushButton* m_btnModel = nullptr;
  CSpinEdit* m_aFields[3] = {};
  QLabel* m_aLabels[3] = {};
  QColor m_crPageBack;
  BOOL m_bNeedPageBack = TRUE;
  // Runs a pop-up menu at a screen point and returns the chosen item
  // (nullptr: none); tests install their own.
  using PopupMenuRunner = std::function<QAction*(QMenu*, const QPoint&)>;
  static PopupMenuRunner SetPopupMenuRunner(PopupMenuRunner runner);

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

private:
  // Bar k beneath its slider: the ramp in the upper half, the marker in the
  // lower half.
  void DrawBar(QPainter& p, int k) const;
  QRect m_rcBars[3];
  bool m_bWritingFields = false;
};

// A tool's property page: a page of the sheet that a tool hands over with
// CPaintTool::AttachPage.
class CToolPropertyPage : public CPropertyPage, public CToolPage
{
public:
  using CPropertyPage::CPropertyPage;
};

class CPenColorSheet : public CPropertySheet, public CDesignObserver
{
public:
  CPenColorSheet(const std::string& caption, QWidget* parent, UINT iSelectPage = 0);
  ~CPenColorSheet() override;

  // The tool sheet's messages, by number: WM_ACTIVE_IMAGE_CHANGED,
  // WM_ADD_TOOL_PAGE, WM_REMOVE_TOOL_PAGE (page is their wParam).
  LONG SendMessage(UINT message, CToolPage* page = nullptr);
  // WM_ACTIVE_IMAGE_CHANGED: the colour page in for a 24-bit active layer,
  // out for a 1- or 8-bit one (and the frame hidden when no page is left);
  // nothing without an active layer.
  void OnActiveImageChanged();
  // WM_ADD_TOOL_PAGE: the page goes last and becomes active.
  void OnAddToolPage(CToolPage* page);
  // WM_REMOVE_TOOL_PAGE: out of the sheet; the frame hides when no page is
  // left. A null page does nothing.
  void OnRemoveToolPage(CToolPage* page);

  void OnLayersOrPaletteChanged(COstrelDoc*) override { OnActiveImageChanged(); }
  void OnActiveLayerChanged(COstrelDoc*, CTiledImage*) override { OnActiveImageChanged(); }

  std::unique_ptr<CPenColor> m_pColorPage;
  BOOL m_bColorPageIn = FALSE;
  CToolPage* m_pToolPage = nullptr; // the tool owns it

private:
  void HideFrameWhenEmpty();
};

// Where the frame goes for the stored (x, y): an x below 0 or of 640 or more
// becomes 0; a y below 0 or at or beyond the screen height puts the frame's
// bottom edge on the screen's bottom edge.
POINT PlacePenColorFrame(int x, int y, int screenHeight, int frameHeight);

class CPenColorFrame : public QWidget, public CWnd
{
public:
  explicit CPenColorFrame(QWidget* owner);
  // Makes the sheet, sizes the frame around it and moves it to its stored
  // place; FALSE when the sheet could not be made.
  BOOL Create(const std::string& caption);

  CPenColorSheet* m_pSheet = nullptr;
  BOOL m_bPlaced = FALSE;
  int m_nCaptionHeight = 0;

protected:
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
};
