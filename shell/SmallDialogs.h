#pragma once
// The shell's small dialogs: the About box (Help > About), New Picture
// (File > New), Set Repeat Mode (the design document's repeat command) and
// the single modeless popup dialog image operations open over the design
// view (workbench/PopupDialog.h). What each dialog decides (unit conversions, the repeat table, the
// enabling and drop rules, the About text, the popup's message filter) is
// plain code below its class, so tests reach it without a screen.
#include "platform/core/Types.h"
#include "workbench/PopupDialog.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>

class COstrelApp;
class CTiledImage;
class QCheckBox;
class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
struct REPEATMODECHOICE;

// --- About box --------------------------------------------------------------------------

// What the About box reports about the program and the machine.
struct ABOUTFACTS
{
  std::string strDescription;
  std::string strProductName;
  std::string strVersion;
  std::string strCopyright;
  std::string strComputerName;
  std::string strUserName;
  std::int64_t nTotalPhysKB = 0;
  std::int64_t nAvailPhysKB = 0;
  std::int64_t nAvailPageKB = 0; // free physical memory plus free swap
  int nMemoryLoad = 0;           // percent of physical memory in use
  BOOL bDiskKnown = FALSE;
  std::string strDisk;           // the folder whose file system is reported
  std::uint64_t nDiskFreeBytes = 0;
};

// Whole megabytes of a byte count, in 64 bits (a disk of 10 GB is 10240).
std::int64_t MegabytesOf(std::uint64_t bytes);
// The names as the About box shows them: at most 79 characters, as read
// into an 80-character buffer.
std::string CutToNameBuffer(const std::string& name);
// The text of control 115.
std::string AboutText(const ABOUTFACTS& facts);
// The facts of this program on this machine, now.
ABOUTFACTS GatherAboutFacts();

class CAboutDlg : public QDialog
{
public:
  static constexpr int IDC_ABOUT_TEXT = 115;
  explicit CAboutDlg(QWidget* parent = nullptr);
  // Fills the text from the facts (tests pass their own).
  void OnInitDialog(const ABOUTFACTS& facts);
  QPlainTextEdit* m_pText = nullptr;
};

// Help > About.
void RunAboutCommand(QWidget* parent);

// --- New Picture ------------------------------------------------------------------------

// A length in pixels shown in a unit (0 Pixel, 1 mm, 2 Cm, 3 Inch) at dpi:
// "%0.2f" pixels, "%0.3f" mm, "%0.4f" cm, "%0.5f" inches, in the C locale.
std::string FormatLengthInUnit(int pixels, int unit, int dpi);
// A length typed in a unit, in pixels at dpi (rounded half up, kept within
// int). The text is read as strtod reads it, in the C locale: a leading
// number, the rest ignored, 0 for none.
int PixelsFromLengthText(const std::string& text, int unit, int dpi);

class CNewPictureDlg : public QDialog
{
public:
  static constexpr int IDC_WIDTH = 1012;
  static constexpr int IDC_HEIGHT = 1065;
  static constexpr int IDC_BITS = 1066;
  static constexpr int IDC_RESOLUTION = 1067;
  static constexpr int IDOK_NEW = 1068;
  static constexpr int IDC_WIDTH_UNIT = 1077;
  static constexpr int IDC_HEIGHT_UNIT = 1078;

  explicit CNewPictureDlg(QWidget* parent = nullptr);
  ~CNewPictureDlg() override;

  // Both units at Pixel; the edits show the pixel sizes.
  void OnInitDialog();
  // A unit list changed: that dimension in its new unit.
  void OnWidthUnitChanged();
  void OnHeightUnitChanged();
  // An edit was left (and OK): the typed sizes into pixels. FALSE when the
  // resolution is below 1 ("DPI = 0", nothing converted) or a number field
  // does not hold an integer.
  BOOL ConvertSizes();

  int m_nBits = 8;
  int m_nResolution = 300;
  int m_nWidth = 1000;  // pixels
  int m_nHeight = 1000; // pixels

  QComboBox* m_pWidthUnit = nullptr;
  QComboBox* m_pHeightUnit = nullptr;
  QLineEdit* m_pWidth = nullptr;
  QLineEdit* m_pHeight = nullptr;
  QLineEdit* m_pBits = nullptr;
  QLineEdit* m_pResolution = nullptr;

  // OK: convert, then bits 1 to 24 and resolution 4 to 2400, or the dialog
  // stays open with the range message.
  void accept() override;

private:
  BOOL ReadNumbers();
};

// File > New: the dialog over the application's new-image parameters,
// which take its four values on OK. Returns IDOK or IDCANCEL.
int RunNewPictureDialog(COstrelApp& app, QWidget* parent);

// --- Set Repeat Mode ----------------------------------------------------------------------

// The controls of the repeat: mode 0 Normal, 1 Repeat, 2 Scarf, 3 Towel;
// direction 0 Hor, 1 Ver; rotation 0..3 for 0, 90, 180, 270 degrees.
struct REPEATCONTROLS
{
  int nMode = 0;
  int nDirection = 0;
  BOOL bSymmetrical = FALSE;
  int nRotation = 0;
};
// Sets what the repeat type uses of the controls; the others keep their
// values. A type outside 0..20 reads as Normal.
void SetRepeatControlsFromType(int repeatType, REPEATCONTROLS* controls);
// The repeat type of the controls; a combination outside the table gives 0.
int RepeatTypeFromControls(const REPEATCONTROLS& controls);

// Which groups of controls are enabled.
struct REPEATENABLE
{
  BOOL bDrop = FALSE;
  BOOL bSymmetrical = FALSE;
  BOOL bDirection = FALSE;
  BOOL abRotation[4] = {FALSE, FALSE, FALSE, FALSE};
};
// The enabling rules of the mode. For the current layer when it is not
// square, a scarf is forced symmetrical and a towel cannot turn by 90 or
// 270 degrees (such a rotation becomes 0); the controls change accordingly.
REPEATENABLE ApplyRepeatEnableRules(REPEATCONTROLS* controls, BOOL bCurrentLayer, BOOL bNonSquareLayer);

// The drop's numerator and denominator rules: while typing (changed) and on
// leaving the edit (left). Each returns the value of the field it names.
int DropNumeratorChanged(int numerator, int denominator);
int DropNumeratorLeft(int numerator, int denominator);
int DropDenominatorChanged(int numerator, int denominator);
int DropDenominatorLeft(int numerator, int denominator);

class CSetRepeatModeDlg : public QDialog
{
public:
  static constexpr int IDC_NORMAL = 1027;
  static constexpr int IDC_REPEAT = 1028;
  static constexpr int IDC_SCARF = 1030;
  static constexpr int IDC_TOWEL = 1031;
  static constexpr int IDC_CURRENT_LAYER = 1087;
  static constexpr int IDC_ALL_LAYERS = 1088;
  static constexpr int IDC_DROP_NUM = 1089;
  static constexpr int IDC_DROP_DEN = 1090;
  static constexpr int IDC_SYMMETRICAL = 1093;
  static constexpr int IDC_HOR = 1094;
  static constexpr int IDC_VER = 1095;
  static constexpr int IDC_ROT0 = 1096;
  static constexpr int IDC_RESOLUTION = 1154;
  static constexpr int IDC_DROP_TEXT = 1155;

  explicit CSetRepeatModeDlg(QWidget* parent = nullptr);
  ~CSetRepeatModeDlg() override;

  // Mode, direction, symmetrical and rotation from m_nRepeatType.
  void SetFromRepeatType();
  // m_nRepeatType from those members.
  void GetRepeatType();
  // The members into the controls, the drop text, the enabling rules.
  void OnInitDialog();
  // A radio button or the check box: read the controls, apply the rules.
  void OnControlChanged();

  int m_nMode = 0;
  int m_nTarget = 0; // 0 current layer, 1 all layers
  int m_nDropDen = 1;
  int m_nDropNum = 0;
  BOOL m_bSymmetrical = FALSE;
  int m_nRotation = 0;
  int m_nDirection = 0;
  int m_nResolution = 0;
  int m_nRepeatType = 0;
  BOOL m_bInitialising = TRUE;
  // The active layer the rules look at; none disables nothing.
  const CTiledImage* m_pLayer = nullptr;

  QRadioButton* m_apMode[4] = {};
  QRadioButton* m_apTarget[2] = {};
  QRadioButton* m_apRotation[4] = {};
  QRadioButton* m_apDirection[2] = {};
  QCheckBox* m_pSymmetrical = nullptr;
  QSpinBox* m_pDropNum = nullptr;
  QSpinBox* m_pDropDen = nullptr;
  QLabel* m_pDropText = nullptr;
  QLineEdit* m_pResolution = nullptr;

  // OK: the drop 0..999 over 1..999 and the resolution 1..10000, or the
  // range message and the dialog stays open; then the repeat type.
  void accept() override;

private:
  void ReadControls();
  void ShowControls();
  void ApplyRules();
  void ShowDrop();
  // A drop rule applied to the field it corrects, then the drop shown.
  void CorrectDrop(BOOL bNumerator, int (*rule)(int, int));
  QWidget* m_pDropGroup = nullptr;
  QWidget* m_pDirectionGroup = nullptr;
  QWidget* m_pRotationGroup = nullptr;
};

// Runs the dialog for the design document's repeat command.
int RunSetRepeatModeDialog(REPEATMODECHOICE& choice, const CTiledImage* layer, QWidget* parent);
// Makes the design document's repeat command use the dialog.
void InstallSetRepeatModeDialog();
