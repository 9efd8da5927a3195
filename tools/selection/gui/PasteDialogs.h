#pragma once
// The paste tool's page "Clipboard" (221), the image insert dialog (335) and
// the fetch repeat dialog (291). Each shows its tool's values and calls the
// tool's operations; the tools keep the values, so they run without them.
#include "imaging/PaintTool.h"
#include "platform/gui/PropertySheet.h"
#include "tools/selection/FetchRepeatTool.h"
#include "tools/selection/ImageInsertTool.h"
#include "tools/selection/PasteTool.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QCheckBox;
class QEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// The key strip 1031: one swatch per key, a click removes the key under it.
class CPasteKeyStrip : public QWidget
{
public:
  CPasteKeyStrip(CPasteTool& tool, QWidget* parent);
  // The key under a strip point, -1 for none.
  int KeyAt(QPoint p) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  CPasteTool& m_tool;
};

class CCmdPasteProperty : public CPropertyPage, public CToolPage, public CPastePageLink
{
public:
  static constexpr UINT IDD = 221;
  explicit CCmdPasteProperty(CPasteTool& tool);
  // Shows the controls the switches allow and the keys.
  void RefreshPage() override;
  // "Enter Coordinates and Copy": the Keyboard Location dialog with the
  // profile's values; OK places and stamps, the values go back either way.
  void OnEnterCoordinates();

  QCheckBox* m_pKeyboardLocation = nullptr; // 1169
  QPushButton* m_pEnter = nullptr;          // 1143
  QCheckBox* m_pSelectColor = nullptr;      // 1124
  QPushButton* m_pReset = nullptr;          // 1141
  QPushButton* m_pMerge = nullptr;          // 1137, never shown
  QRadioButton* m_pInclude = nullptr;       // 1118
  QRadioButton* m_pExclude = nullptr;       // 1119
  CPasteKeyStrip* m_pStrip = nullptr;       // 1031

private:
  CPasteTool& m_tool;
};

class CImageInsertDlg : public QDialog, public CToolPage, public CImageInsertLink
{
public:
  static constexpr UINT IDD = 335;
  explicit CImageInsertDlg(CImageInsertTool& tool);
  void RefreshDialog() override;
  // OK: the distance read and checked (0 to 32766), then the insertion; the
  // dialog stays.
  void OnOK();

  QRadioButton* m_pVertical = nullptr;   // 1118
  QRadioButton* m_pHorizontal = nullptr; // 1119
  QWidget* m_pVerticalPicture = nullptr;   // 1403
  QWidget* m_pHorizontalPicture = nullptr; // 1404
  QWidget* m_pSwatch = nullptr;          // 115
  QLineEdit* m_pDistance = nullptr;      // 1102
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pCancel = nullptr;

protected:
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  CImageInsertTool& m_tool;
};

class CFetchRepeatDlg : public QDialog, public CToolPage, public CFetchRepeatLink
{
public:
  static constexpr UINT IDD = 291;
  explicit CFetchRepeatDlg(CFetchRepeatTool& tool);
  void RefreshControls() override;
  // An edit lost the focus: the four values become the box.
  void OnEditDone();

  QLineEdit* m_apEdits[4] = {};    // 1088 left, 141 top, 1012 width, 1065 height
  QPushButton* m_apUp[4] = {};     // the up-down controls 1105 .. 1108
  QPushButton* m_apDown[4] = {};
  QCheckBox* m_pPreview = nullptr;    // 1089
  QCheckBox* m_pDisplayBox = nullptr; // 1090
  QPushButton* m_pOk = nullptr;       // 1087
  QPushButton* m_pReset = nullptr;    // 1084
  QPushButton* m_pCancel = nullptr;   // 2

protected:
  void reject() override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  CFetchRepeatTool& m_tool;
};

// Digits and one leading sign of a typed value, read as a number (0 when
// nothing is left).
int ReadDigits(const QString& text);

// The four box fields (left, top, width, height) of the fetch repeat dialog
// and the join repeat page: an edit whose events go to filter, and up and
// down arrows beside it. The up arrow proposes a change of -1 (which adds
// one), the down arrow +1: each arrow calls typed() and then spin(step).
// Returns the arrows' layout.
QVBoxLayout* MakeBoxField(QWidget* parent, QLineEdit** edit, QPushButton** up, QPushButton** down,
                          const std::function<void()>& typed, const std::function<void(int step)>& spin);
// The four fields' values as typed, and the four values shown.
void ReadBoxFields(QLineEdit* const (&edits)[4], int (&values)[4]);
void ShowBoxFields(QLineEdit* const (&edits)[4], const int (&values)[4]);
// Whether event is the focus leaving one of the four edits.
bool LeavesBoxField(QObject* watched, QEvent* event, QLineEdit* const (&edits)[4]);
