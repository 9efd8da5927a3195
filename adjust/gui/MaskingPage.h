#pragma once
// CCmdKaiLuProperty: the masking-line tool's page (dialog 224, "Masking") in
// the tool property sheet: the direction (1118 "Hor", 1119 "Ver"), the margin
// (edit 1102, unit combo 1077), four colour bars framing the page's middle
// (top and bottom in the foreground colour that Create New Image puts outside
// a horizontal band, left and right in the background colour it puts outside
// a vertical one) and the buttons that act on the line and the run lists. The
// values are the tool's (KAILUPAGE); the page shows and reads them.
#include "adjust/MaskingLineTool.h"
#include "platform/gui/PropertySheet.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CCmdKaiLuProperty : public CPropertyPage, public CToolPage, public CMaskingPageLink
{
public:
  static constexpr UINT IDD = 224;
  explicit CCmdKaiLuProperty(CMaskingLineTool& tool);

  void ReadControls() override;
  void ShowControls() override;
  void RepaintPage() override;
  void EnableMasking(BOOL enable) override;
  int AskOkCancel(int stringId) override;

  QRadioButton* m_pHor = nullptr;   // 1118
  QRadioButton* m_pVer = nullptr;   // 1119
  QLineEdit* m_pMargin = nullptr;   // 1102
  QComboBox* m_pUnit = nullptr;     // 1077
  QWidget* m_apBars[4] = {};        // 10002 top, 10003 bottom, 10004 left, 10005 right
  QPushButton* m_pCopy = nullptr;   // 1144 "Copy to visible layers"
  QPushButton* m_pCreate = nullptr; // 1162 "Create New Image"
  QPushButton* m_pDelete = nullptr; // 1141 "Delete"
  QPushButton* m_pCancel = nullptr; // 1137 "Cancel"
  QPushButton* m_pOutLine = nullptr; // 1142 "OutLine"
  QPushButton* m_pMasking = nullptr; // 1143 "Masking"

private:
  // The buttons act only while a tool is current (the page may outlive it
  // for a moment while the sheet closes).
  void Act(void (CMaskingLineTool::*what)());
  CMaskingLineTool& m_tool;
};

// Registers the page's factory; RegisterAdjustGui() calls it.
void RegisterMaskingPage();
