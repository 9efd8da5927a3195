#pragma once
// The text tool's windows: its property page CCmdTextDlg (278 "Text"), the
// shape dialog CTextShapeDlg and the font dialog CTextFontDlg.
//
// The page holds the text, the font, the letter spacing, the vertical
// arrangement and the fill switch; the tool reads them through
// CTextPageLink. Every change goes to the current tool as a key (T font,
// D Draw, C and c spacing, S shape), so keyboard and page share one path.
// The font and the shape outlive the tool in the profile ("Text":
// "lfFaceName", "lfHeight", "m_nShape").
#include "imaging/PaintTool.h"
#include "platform/gui/PropertySheet.h"
#include "tools/text/TextTool.h"

#include <QDialog>
#include <QPixmap>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

constexpr int TEXT_SPACING_USER = 5; // "User define": the percentage counts
constexpr int TEXT_PERCENT_MIN = 10;
constexpr int TEXT_PERCENT_MAX = 150;

// The spacing factor of a combo selection (the percentage for "User
// define").
double TextSpacingFactor(int selection, int userPercent);
// The font height of a point size on a screen of that many dots per inch
// (negative: the character height without the internal leading), and back.
LONG TextFontHeight(int points, int dpi);
int TextFontPoints(LONG height, int dpi);
// The page's font before the font dialog: zeroed, then face and height from
// the profile (a face too long for the field is "Arial").
LOGFONT TextProfileFont();
// The picture of a shape's button, up or pressed.
QPixmap TextShapePicture(int shape, bool down);

class CCmdTextDlg : public CPropertyPage, public CToolPage, public CTextPageLink
{
public:
  static constexpr UINT IDD = 278;
  static constexpr UINT IDC_DRAW = 1336;
  static constexpr UINT IDC_SPACING = 1329;
  static constexpr UINT IDC_TEXT = 1320;
  static constexpr UINT IDC_SHAPE = 1323;
  static constexpr UINT IDC_FONT = 1321;
  static constexpr UINT IDC_ARRANGE = 1328;
  static constexpr UINT IDC_USER_LABEL = 1330;
  static constexpr UINT IDC_PERCENT = 1331;
  static constexpr UINT IDC_PERCENT_SIGN = 1332;
  static constexpr UINT IDC_FILL = 1386;

  CCmdTextDlg();
  explicit CCmdTextDlg(CTextTool&) : CCmdTextDlg() {}

  // CTextPageLink
  void ReadSettings(CTextLayout& layout) override;
  void FontRefused() override;

  // The handlers, as the controls call them.
  void OnFont();
  void OnShape();
  void OnDraw();
  void OnArrange();
  void OnSpacingChanged(int selection);
  void OnPercentKillFocus();
  // The arrangement, the fill switch and the percentage from the controls;
  // false (and the range message, the percentage kept) when the percentage
  // lies outside 10..150.
  bool ReadControls();

  QPushButton* m_pDraw = nullptr;
  QComboBox* m_pSpacing = nullptr;
  QLineEdit* m_pText = nullptr;
  QPushButton* m_pShape = nullptr;
  QPushButton* m_pFont = nullptr;
  double m_dSpacing = 1.0;
  LOGFONT m_logFont;
  BOOL m_bArrangeErectly = FALSE;
  int m_nUserPercent = 100;
  BOOL m_bFill = TRUE;
  QCheckBox* m_pArrange = nullptr;
  QLabel* m_pUserLabel = nullptr;
  QLineEdit* m_pPercent = nullptr;
  QLabel* m_pPercentSign = nullptr;
  QCheckBox* m_pFill = nullptr;

protected:
  // The page moved: the tool's XOR drawing is rebuilt.
  void moveEvent(QMoveEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  bool m_bReading = false; // the range message is up
};

// The 14 shapes as pressed-in picture buttons; a click keeps the choice in
// the profile and tells the tool. The dialog has no OK or Cancel: closing it
// ends it with the current shape.
class CTextShapeDlg : public QDialog
{
public:
  // Button ids of shapes 0..13.
  static constexpr UINT kButtonIds[TEXT_SHAPE_COUNT] = {1348, 1339, 1340, 1341, 1342, 1343, 1344,
                                                       1345, 1346, 1347, 1338, 1149, 1138, 1150};

  explicit CTextShapeDlg(QWidget* parent = nullptr);
  // The profile's shape pressed.
  void OnInitDialog();
  // Runs the dialog; its result is the shape chosen last.
  int DoModal();
  void OnShapeClicked(int shape);

  int m_nShape = 0;
  QToolButton* m_apButtons[TEXT_SHAPE_COUNT] = {};

protected:
  void done(int result) override;
  void moveEvent(QMoveEvent* e) override;
};

// The font dialog: the TrueType families the font layer knows, with style,
// size and effects. It fills the LOGFONT as the platform's font dialog
// does; Cancel leaves m_lf as it came.
class CTextFontDlg : public QDialog
{
public:
  explicit CTextFontDlg(const LOGFONT& lf, QWidget* parent = nullptr);
  // Selects the face, style, size and effects of m_lf.
  void OnInitDialog();
  int DoModal();
  // OK fills m_lf from the controls.
  void done(int result) override;

  LOGFONT m_lf;
  int m_nDpi = 96; // the screen's logical dots per inch
  QListWidget* m_pFaces = nullptr;
  QListWidget* m_pStyles = nullptr; // Regular, Italic, Bold, Bold Italic
  QComboBox* m_pSize = nullptr;     // points
  QCheckBox* m_pStrikeOut = nullptr;
  QCheckBox* m_pUnderline = nullptr;
  QLabel* m_pSample = nullptr;

private:
  void ShowSample();
};

// Registers the text page's factory (the tools' own come first).
void RegisterTextToolPages();
// The library's registration: the text page and the outline process dialogs.
void RegisterTextGui();
