#pragma once
// CLaTuoLaXieDlg: dialog 266 "La Tu / La Xie" of Screen adjustment (command
// 32962). It takes a 1-bit source (the active layer, or a 1-bit TIFF named
// in the dialog), checks the numbers, corrects bow or skew through
// adjust/BowSkew and delivers the result: saved as a TIFF file, or opened as
// a new design. Settings live in profile section "LaTuoLaXie", numbers in
// the C locale.
#include "adjust/BowSkew.h"
#include "platform/core/Types.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class CTiledImage;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class CLaTuoLaXieDlg : public QDialog
{
public:
  static constexpr int IDD = 266;
  static constexpr int IDC_APPLY = 1271;
  static constexpr int IDC_SOURCE_CHECK = 1272;
  static constexpr int IDC_DEST_CHECK = 1273;
  static constexpr int IDC_SOURCE_FILE = 1274;
  static constexpr int IDC_DEST_FILE = 1275;
  static constexpr int IDC_BROWSE_SOURCE = 1276;
  static constexpr int IDC_BROWSE_DEST = 1277;
  static constexpr int IDC_BOW = 1279;
  static constexpr int IDC_SKEW = 1280;
  static constexpr int IDC_DISTANCE = 1281;
  static constexpr int IDC_SOURCE_INFO = 1282;
  static constexpr int IDC_ZOOM = 1283;
  static constexpr int IDC_SPIN = 1284;
  static constexpr int IDC_DEGREE = 1395;
  static constexpr int IDC_BY_DISTANCE = 1396;
  static constexpr int IDC_BY_ANGLE = 1397;

  explicit CLaTuoLaXieDlg(QWidget* parent = nullptr);
  ~CLaTuoLaXieDlg() override;

  // The active layer when it is 1-bit; the command sets it, and makes it the
  // current source, before OnInitDialog.
  void SetActiveLayer(CTiledImage* layer);
  // Reads the profile, loads the named source's header, chooses the source,
  // shows the info text, enables the controls and fills them.
  void OnInitDialog();
  // TRUE: controls to members; FALSE: members to controls.
  void UpdateData(BOOL save);

  void OnSourceFileCheck();
  void OnDestFileCheck();
  void OnMeasureRadio();
  void OnBrowseSource();
  void OnBrowseDest();
  void OnKillFocusSourceFile();
  void OnKillFocusDestFile();
  // Checks, writes the profile, builds and delivers; closes on success.
  void OnApply();

  // Loads the header of a source file: a 1-bit TIFF becomes the header
  // image; anything else shows string 141 and changes nothing.
  void LoadSourceHeader(const std::string& path);
  void ShowSourceInfo();
  void EnableControls();

  CTiledImage* CurrentSource() const { return m_pSource; }
  CTiledImage* HeaderImage() const { return m_pHeader.get(); }

  // The members the controls exchange.
  BOOL m_bDestFile = FALSE;
  BOOL m_bSourceFile = FALSE;
  std::string m_strDestFile;
  std::string m_strSourceFile;
  double m_dDistance = 10.0;
  int m_nOperator = 0;
  std::string m_strSourceInfo;
  int m_nZoom = 1;
  double m_dDegree = 0.0;
  int m_nMeasure = 0;

  // Asks for a file path (open for the source, save for the result): TRUE
  // with the choice. CMyFileDialog by default; tests answer it themselves.
  std::function<BOOL(bool open, std::string* path)> m_choosePath;

  QCheckBox* m_pSourceCheck = nullptr;
  QCheckBox* m_pDestCheck = nullptr;
  QLineEdit* m_pSourceFile = nullptr;
  QLineEdit* m_pDestFile = nullptr;
  QPushButton* m_pBrowseSource = nullptr;
  QPushButton* m_pBrowseDest = nullptr;
  QRadioButton* m_pBow = nullptr;
  QRadioButton* m_pSkew = nullptr;
  QRadioButton* m_pByDistance = nullptr;
  QRadioButton* m_pByAngle = nullptr;
  QLineEdit* m_pDistance = nullptr;
  QLineEdit* m_pDegree = nullptr;
  QLineEdit* m_pZoom = nullptr;
  QSpinBox* m_pSpin = nullptr;
  QLabel* m_pInfo = nullptr;
  QPushButton* m_pApply = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void WriteSettings();
  // Builds the result of the current source into m_pResult.
  void BuildResult(const BOWSKEWPLAN& plan);
  CTiledImage* m_pActiveLayer = nullptr;
  CTiledImage* m_pSource = nullptr;
  std::unique_ptr<CTiledImage> m_pHeader;
  std::unique_ptr<CTiledImage> m_pResult;
};

// "%d X %d [%dmm X %dmm]  %d dpi" of a source, millimetres rounded half up;
// empty without one.
std::string BowSkewSourceInfo(const CTiledImage* source);
// The path with its extension replaced by (or given) ".tif".
std::string ForceTifExtension(const std::string& path);

// Screen adjustment: the dialog on the active 1-bit layer.
void RunLaTuoLaXieCommand(QWidget* parent);
// Installs the runner of command 32962.
void RegisterLaTuoLaXieDialog();
