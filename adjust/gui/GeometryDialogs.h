#pragma once
// The dialogs of the new-layer geometry: the rotate tool's modeless
// "Image Rotate" (155), the modal "Image Zoom" (165) of the resize command
// 32832 and the "Image Enlarge" popup (216) of command 32908. The rules are
// the engine's (adjust/RotateTool.h, ImageZoom.h, ImageEnlarge.h); these show
// and read them.
#include "adjust/ImageEnlarge.h"
#include "adjust/ImageZoom.h"
#include "adjust/RotateTool.h"
#include "adjust/gui/AdjustDialog.h"
#include "workbench/PopupDialog.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

class CImageRotateDlg : public CAdjustDialog
{
public:
  static constexpr UINT IDD = 155;
  explicit CImageRotateDlg(CRotateTool& tool);
  ~CImageRotateDlg() override;
  CRotateTool& Tool() { return static_cast<CRotateTool&>(m_tool); }

  // Reads the controls into the tool; FALSE (with the validation box) for an
  // angle outside -180 .. 180.
  BOOL ReadControls();
  void ShowAngle();
  void OnRotate();  // button 1147
  void OnSpin(int delta);

  QLineEdit* m_pAngle = nullptr;       // 1023
  QToolButton* m_pSpinUp = nullptr;    // 1105
  QToolButton* m_pSpinDown = nullptr;  // 1105
  QRadioButton* m_apMode[3] = {};      // 1118, 1119, 1148
  QCheckBox* m_pAntiAlias = nullptr;   // 1062
  QPushButton* m_pRotate = nullptr;    // 1147

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
};

class CImageZoomDlg : public QDialog
{
public:
  static constexpr UINT IDD = 165;
  CImageZoomDlg(CTiledImage* layer, QWidget* parent);

  void WriteControls();
  void UpdateEditStates(); // the fixed print size decides which edits are read-only
  void OnZoomEdited(int axis);
  void OnUnitChanged(int axis);
  void OnFixPrintSize();
  void OnNewResolution();

  CTiledImage* m_pImage;
  ZOOMSETTINGS m_set;
  QLabel* m_pOldSize = nullptr;       // 1073
  QLineEdit* m_apZoom[2] = {};        // 1074, 1075
  QComboBox* m_apUnit[2] = {};        // 1077, 1080
  QLineEdit* m_apNewSize[2] = {};     // 1076, 1079
  QCheckBox* m_pAntiAlias = nullptr;  // 1069
  QLineEdit* m_pOldDpi = nullptr;     // 1386
  QLineEdit* m_pNewDpi = nullptr;     // 1387
  QCheckBox* m_pFixPrint = nullptr;   // 1392
  QPushButton* m_pOk = nullptr;

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  bool m_bWriting = false;
};

class CImageEnlargeDlg : public CPopupDialog
{
public:
  static constexpr UINT IDD = 216;
  CImageEnlargeDlg(COstrelView* view, CTiledImage* layer, QWidget* parent);

  void WriteControls();
  void ShowBoundaryColor();
  void OnOK();
  void OnPaletteColor(int code, COLORREF color, int index) override;
  // The lock picture (bitmap 241), drawn here: the same in both states.
  static QPixmap LockPicture();

  COstrelView* m_pView;
  CTiledImage* m_pImage;
  ENLARGESTATE m_state;
  QSpinBox* m_apNewSize[2] = {};    // 1128, 1129
  QLineEdit* m_apRatio[2] = {};     // 1130, 1131
  QSpinBox* m_apMargin[4] = {};     // top 1102, left 1103, right 1104, bottom 1127
  QToolButton* m_apLock[4] = {};    // 1141, 1137, 1143, 1144
  QCheckBox* m_pRepeat = nullptr;   // 1124
  QLabel* m_pBoundary = nullptr;    // 1269
  QFrame* m_pSwatch = nullptr;      // 1085

private:
  bool m_bWriting = false;
};

// Command 32832: without an active layer "Please choose active layer" and no
// dialog; else the dialog, again after "Parameter Error".
void RunImageZoomCommand(QWidget* parent);
// Command 32908: ends the current tool and shows the popup.
void RunImageEnlargeCommand(QWidget* parent);
