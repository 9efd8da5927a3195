#pragma once
// The outline process tool's windows: the modeless "Outline Process" (353)
// with function, range, parameters, file and Go / Close; the modeless "Get
// Color" (351) with the handle / protect colour list; and the modal
// "Coordinates" (352) with the three corners of a free paste. Everything they
// show belongs to COutlineProcessTool: the dialogs read their controls into
// the tool, call its events and follow its state (which dialog shows, the
// function and range, the summary, the list). RegisterOutlineProcessDialogs()
// installs 353 (with 351 inside it) as the tool's page "COutlineProcessDlg".
#include "imaging/PaintTool.h"
#include "tools/text/OutlineProcessTool.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>

#include <string>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class COutlineProcessDlg;

// A static that reports clicks (the summary 1127 and the file name 1131).
class COutlineClickLabel : public QLabel
{
public:
  using QLabel::QLabel;
  std::function<void()> m_onClick;

protected:
  void mousePressEvent(QMouseEvent* e) override;
};

// The strip of listed colours (static 1049): a square per entry with sides
// of height - 2 at x = i (height + 1), in the colour of that palette entry of
// the tool's layer.
class COutlineColorStrip : public QWidget
{
public:
  COutlineColorStrip(COutlineProcessTool& tool, QWidget* parent);
  // The entry under x (strip pixels), counted from 0.
  int EntryAt(int x) const { return x / (height() + 1); }

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

private:
  COutlineProcessTool& m_tool;
  bool m_bNoImageShown = false;
  friend class COutlineGetColorDlg;
};

class COutlineGetColorDlg : public QDialog
{
public:
  static constexpr UINT IDD = 351;
  static constexpr UINT WM_CANCEL_GET_COLOR = 1125; // WM_USER + 101
  COutlineGetColorDlg(COutlineProcessTool& tool, QWidget* parent);

  // The tool's mode into the radios and the strip repainted.
  void ShowState();
  void OnOK();
  void OnCancel();
  // Message 1125 acts as Cancel.
  void SendMessage(UINT message);

  QButtonGroup* m_pMode = nullptr; // 1118 All, 1120 Handle, 1026 Protect
  COutlineColorStrip* m_pStrip = nullptr;
  QPushButton* m_pOK = nullptr;
  QPushButton* m_pCancel = nullptr;

protected:
  void showEvent(QShowEvent* e) override;
  void reject() override { OnCancel(); }

private:
  COutlineProcessTool& m_tool;
  bool m_bSyncing = false;
};

class COutlineCoordinatesDlg : public QDialog
{
public:
  static constexpr UINT IDD = 352;
  // coords: Left, Top, Right, Bottom, Right_u, Up_r; threePoints: the
  // TopRight row shown and the last row called BottomLeft.
  COutlineCoordinatesDlg(const int* coords, BOOL threePoints, QWidget* parent);

  // OK: the six values into m_anValues and the profile ("OutlineProcess");
  // a field that is not a whole number keeps the dialog open.
  void OnOK();

  int m_anValues[6] = {};
  BOOL m_bThreePoints = TRUE;
  QLineEdit* m_pEdits[6] = {}; // 1102, 1103, 1104, 1127, 1108, 1110
  QLabel* m_pLastRow = nullptr; // 1052
  QLabel* m_pTopRight = nullptr; // 1158
  QPushButton* m_pOK = nullptr;
  QPushButton* m_pCancel = nullptr;
};

class COutlineProcessDlg : public QDialog, public CToolPage
{
public:
  static constexpr UINT IDD = 353;
  explicit COutlineProcessDlg(COutlineProcessTool& tool);
  ~COutlineProcessDlg() override;

  // The controls into the tool's data (numbers that do not read keep their
  // value); the function and the range as the buttons stand.
  void ReadControls();
  // The tool's state into the controls and the windows shown.
  void ShowState();
  // Shows and hides the controls of the function.
  void LayoutByFunction();
  void OnGo();
  void OnPaste();
  void OnClose();
  void OnFileName();
  // The summary's text from the tool's list.
  QString Summary() const;

  QCheckBox* m_pScale = nullptr;          // 1125
  QCheckBox* m_pDisplayOutline = nullptr; // 1145
  QCheckBox* m_pWithPalette = nullptr;    // 1126
  QLineEdit* m_pDifference = nullptr;     // 1102
  QLineEdit* m_pSpecialStep = nullptr;    // 1103
  QLineEdit* m_pDirectionAngle = nullptr; // 1104
  QLineEdit* m_pOmissible = nullptr;      // 1128
  QLineEdit* m_pSpecialCircle = nullptr;  // 1129
  QLineEdit* m_pDirectionDifference = nullptr; // 1130
  QLineEdit* m_pScaleFactor = nullptr;    // 1132
  QLabel* m_pParamLabels[6] = {};         // 115, 116, 117, 119, 120, 122
  QButtonGroup* m_pFunction = nullptr;    // 1118 Smooth, 1119 Get Image, 1148 Paste
  QButtonGroup* m_pRange = nullptr;       // 1120, 1028, 1029, 1030
  QLabel* m_pColorsLabel = nullptr;       // 123
  COutlineClickLabel* m_pSummary = nullptr;  // 1127
  COutlineClickLabel* m_pFileName = nullptr; // 1131
  QPushButton* m_pGo = nullptr;    // 1
  QPushButton* m_pClose = nullptr; // 2
  COutlineGetColorDlg* m_pGetColor = nullptr;

protected:
  void reject() override { OnClose(); }
  // Keeps the place the dialog stood in for its next show.
  void hideEvent(QHideEvent* e) override;

private:
  COutlineProcessTool& m_tool;
  bool m_bSyncing = false;
  QPointer<COutlineGetColorDlg> m_pGetColorGuard;
  // Where the dialog stood, frame included, when it was last hidden.
  QRect m_rcPlace;
  bool m_bPlaced = false;
};

// The box of a text of the tool's own ("Can't open undo file!").
void ShowOutlineText(const std::string& text);
// Registers the page factory of "COutlineProcessDlg"; RegisterTextGui()
// calls it.
void RegisterOutlineProcessDialogs();
