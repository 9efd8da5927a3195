#pragma once
// The modeless dialogs of the warp tools: "Stretch" (218), "Skew" (223),
// "Distort" (219) and "Skew Dialog" (222). Each shows its tool's values and
// calls its operations; the tools keep the values, so they run without them.
// Esc ends the stretch and rectangle skew tools but only hides the skew and
// distort dialogs (their close boxes end the tools).
#include "imaging/PaintTool.h"
#include "tools/selection/DistortTool.h"
#include "tools/selection/SkewRectTool.h"
#include "tools/selection/SkewTool.h"
#include "tools/selection/StretchTool.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CStretchDlg : public QDialog, public CToolPage, public CStretchLink
{
public:
  static constexpr UINT IDD = 218;
  explicit CStretchDlg(CStretchTool& tool);
  BOOL ReadDialog() override;
  void RefreshDialog() override;

  QLineEdit* m_pXGrid = nullptr;      // 1146
  QLineEdit* m_pYGrid = nullptr;      // 1147
  QCheckBox* m_pGroup = nullptr;      // 1149
  QRadioButton* m_pSame = nullptr;    // 1150
  QRadioButton* m_pNotSame = nullptr; // 1119
  QPushButton* m_pReset = nullptr;    // 1148
  QPushButton* m_pOk = nullptr;       // 1094

protected:
  void reject() override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void OnEditChange(QLineEdit* edit, int& value);
  CStretchTool& m_tool;
};

// "Hor" and "Ver" with OK and Reset: the skew and rectangle skew dialogs,
// over the tool's direction.
class CWarpDirectionDlg : public QDialog, public CToolPage, public CWarpDialogLink
{
public:
  void ReadDialog() override;
  void RefreshDialog() override;

  QRadioButton* m_pHor = nullptr;  // 1118
  QRadioButton* m_pVer = nullptr;  // 1119
  QPushButton* m_pOk = nullptr;    // 1094
  QPushButton* m_pReset = nullptr; // 1084

protected:
  // okFirst: OK left of Reset. The buttons go to the tool.
  CWarpDirectionDlg(const QString& title, const QString& okText, bool okFirst, CWarpDirectionTool& tool);

private:
  CWarpDirectionTool& m_direction;
};

class CSkewDlg : public CWarpDirectionDlg
{
public:
  static constexpr UINT IDD = 223;
  explicit CSkewDlg(CSkewTool& tool);

protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

private:
  CSkewTool& m_tool;
};

class CDistortDlg : public QDialog, public CToolPage, public CDistortLink
{
public:
  static constexpr UINT IDD = 219;
  explicit CDistortDlg(CDistortTool& tool);
  void RefreshDialog() override;

  QLineEdit* m_pXPixel = nullptr; // 1102
  QLineEdit* m_pYPixel = nullptr; // 1103

protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

private:
  void OnEditChange(QLineEdit* edit, int& value);
  CDistortTool& m_tool;
};

class CSkewRectDlg : public CWarpDirectionDlg
{
public:
  static constexpr UINT IDD = 222;
  explicit CSkewRectDlg(CSkewRectTool& tool);

protected:
  void reject() override;

private:
  CSkewRectTool& m_tool;
};

// Registers the four dialogs' factories.
void RegisterWarpDialogs();
