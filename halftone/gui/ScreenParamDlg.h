#pragma once
// "Raster Parameter" (dialog 1551): every parameter of a threshold screen,
// with a preview in the design view and the Correction Table. The rules the
// controls follow are plain functions (halftone/ScreenParams.h); the dialog
// holds controls only.
#include "halftone/ScreenParams.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class CTiledImage;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

class CScreenParamDlg : public QDialog
{
public:
  enum
  {
    IDC_IN = 1270,
    IDC_OUT = 1271,
    IDC_RESOLUTION = 1269,
    IDC_SCREEN = 1272,
    IDC_PATTERN = 1274,
    IDC_SAND = 1275,
    IDC_STANDARD = 1276,
    IDC_NSERIES = 1277,
    IDC_BEENEST = 1278,
    IDC_SAND_SIZE = 1279,
    IDC_SAND_MAX = 1280,
    IDC_SAND_MIN = 1281,
    IDC_LPI_LABEL = 1282,
    IDC_LPI = 1283,
    IDC_DEGREE_LABEL = 1284,
    IDC_ANGLE = 1285,
    IDC_MIN_LABEL = 1286,
    IDC_MAX_LABEL = 1287,
    IDC_PREVIEW = 1288,
    IDC_CORRECTION = 1289,
    IDC_PATTERN_FILE = 1290,
    IDC_BROWSE = 1291,
    IDC_AUTO_REVERSE = 1292,
    IDC_PATTERN_GROUP = 1293,
    IDC_RATIO_LABEL = 1294,
    IDC_RATIO_X = 1295,
    IDC_RATIO_Y = 1296,
    IDC_OK = 1298,
    IDC_UNPREVIEW = 1304,
    IDC_SHAPE_LABEL = 1433,
    IDC_SHAPE = 1434,
  };

  explicit CScreenParamDlg(QWidget* parent = nullptr);
  ~CScreenParamDlg() override;

  // The dialog's own screening; the values start as the constructor's and
  // are overwritten by the caller before DoModal.
  CScreening* GetScreening() const { return m_pScreening.get(); }
  std::unique_ptr<CScreening> TakeScreening() { return std::move(m_pScreening); }
  SCREENPARAMS m_params;

  // Start, then the modal run: IDOK or IDCANCEL.
  int DoModal();
  void OnInitDialog();
  // Controls to members (TRUE; range checks in the order of the controls,
  // the first failure boxed and focused, FALSE) or members to controls.
  BOOL UpdateData(BOOL bSaveAndValidate);
  void OnMethod();
  void OnBrowse();
  // A pattern path the file dialog gave.
  void OnPatternChosen(const std::string& path);
  void OnPreview();
  void OnUnpreview();
  void OnCorrection();
  void accept() override;

  // Where "Browse..." asks for the file; tests answer instead of a user.
  using PatternFileChooser = std::function<std::string(QWidget* parent)>;
  static PatternFileChooser SetPatternFileChooser(PatternFileChooser chooser);

  QWidget* Item(int id) const;

private:
  void SetControlStates();

  std::unique_ptr<CScreening> m_pScreening;
  int m_nShownMethod = -1;
  QButtonGroup* m_pMethods = nullptr;
  QCheckBox* m_pAutoReverse = nullptr;
  QComboBox* m_pShape = nullptr;
  QPushButton* m_pUnpreview = nullptr;
};

// The callers' sequence around Raster Parameter: a screening from the
// settings, the input resolution of image (or the screening's own without
// one), the dialog; on OK the dialog's screening is saved and becomes the
// paint context's screening; in any case the view's preview screening is set
// again before the dialog and its screening go, and the view repaints.
int RunScreenParamDlg(QWidget* parent, const CTiledImage* image);
