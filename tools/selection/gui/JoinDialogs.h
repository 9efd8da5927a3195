#pragma once
// The windows of the join tools: the two-picture join's modeless dialog
// "Join" (173) and the join repeat page "Join Repeat" (344). Each shows its
// engine's values and passes its controls on; the engines keep the values.
// RegisterJoinDialogs installs them with the seams of the join tools: the
// file dialog, the document's layer replacement and the new document.
#include "imaging/PaintTool.h"
#include "platform/gui/PropertySheet.h"
#include "tools/selection/JoinRepeatTool.h"
#include "tools/selection/JoinTool.h"

#include <QDialog>
#include <QWidget>

#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CJoinDlgWindow : public QDialog, public CToolPage, public CJoinDlgLink
{
public:
  static constexpr UINT IDD = 173;
  explicit CJoinDlgWindow(CJoinTool& tool);
  void RefreshFields() override;
  void ShowDialog(BOOL show) override;
  BOOL ReadAntiAlias() override;

  std::map<int, QLineEdit*> m_edits; // 1054 .. 1059
  QLabel* m_pMasterLabel = nullptr;  // 1060
  QLabel* m_pSlaveLabel = nullptr;   // 1061
  QCheckBox* m_pAntiAlias = nullptr; // 1069
  QPushButton* m_pJoin = nullptr;    // 1064
  QPushButton* m_pCancel = nullptr;  // 2

protected:
  void reject() override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  CJoinTool& m_tool;
};

// Strip 1031 of the page: one cell per colour, a click removes it.
class CJoinRepeatStrip : public QWidget
{
public:
  CJoinRepeatStrip(CJoinRepeatTool& tool, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  CJoinRepeatTool& m_tool;
};

class CCmdJoinRepeatProperty : public CPropertyPage, public CToolPage, public CJoinRepeatLink
{
public:
  static constexpr UINT IDD = 344;
  explicit CCmdJoinRepeatProperty(CJoinRepeatTool& tool);
  void RefreshPage() override;
  // An edit lost the focus: the four values become the rectangle.
  void OnEditDone();

  QLineEdit* m_apEdits[4] = {};   // 1088 left, 141 top, 1012 width, 1065 height
  QPushButton* m_apUp[4] = {};    // up-down controls 1105 .. 1108
  QPushButton* m_apDown[4] = {};
  QRadioButton* m_pMove = nullptr;     // 1118
  QRadioButton* m_pDontMove = nullptr; // 1119
  CJoinRepeatStrip* m_pStrip = nullptr;
  QPushButton* m_pOk = nullptr;      // 1, no behaviour
  QPushButton* m_pPreview = nullptr; // 1002, no behaviour
  QPushButton* m_pReset = nullptr;   // 1141, no behaviour

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  CJoinRepeatTool& m_tool;
};

void RegisterJoinDialogs();
