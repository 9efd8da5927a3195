#pragma once
// The modeless dialogs of three retouch tools: "Isolated noise" (257, Area,
// Length and the picked colour), "Masking coverage" (319, direction, masking
// colour, spacing, Auto mask) and "Seam color" (231, the two colour strips
// of the solid seam colour and Dot). Each shows itself when made, is its
// tool's page object and reaches the tool through the hooks the tool
// offers, so the tools run headless without them.
#include "adjust/IsolatedNoise.h"
#include "adjust/MaskingCoverage.h"
#include "adjust/SolidSeamColor.h"
#include "adjust/gui/AdjustDialog.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// A sunken static filled with one colour, a margin inside its border.
class CRetouchSwatch : public QFrame
{
public:
  CRetouchSwatch(QWidget* parent, int margin);
  void SetColor(COLORREF cr); // 0xFFFFFFFF: left empty
  COLORREF m_cr = 0xFFFFFFFF;

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  int m_nMargin;
};

class CIsolatedNoiseDlg : public CAdjustDialog
{
public:
  static constexpr UINT IDD = 257;
  explicit CIsolatedNoiseDlg(CIsolatedNoiseTool& tool);
  ~CIsolatedNoiseDlg() override;

  CIsolatedNoiseTool& Tool() { return static_cast<CIsolatedNoiseTool&>(m_tool); }
  // Area and Length into the tool; a value outside 1..500 is refused with
  // the range message and FALSE.
  BOOL ReadControls();
  // The index ("All" or the number) and the swatch.
  void RefreshColor();

  QLineEdit* m_pArea = nullptr;   // 1102
  QLineEdit* m_pLength = nullptr; // 1103
  CRetouchSwatch* m_pSwatch = nullptr; // 1155
  QLabel* m_pIndex = nullptr;     // 1157

protected:
  void keyPressEvent(QKeyEvent* e) override;
};

class CMaskingCoverageDlg : public CAdjustDialog
{
public:
  static constexpr UINT IDD = 319;
  explicit CMaskingCoverageDlg(CMaskingCoverageTool& tool);
  ~CMaskingCoverageDlg() override;

  CMaskingCoverageTool& Tool() { return static_cast<CMaskingCoverageTool&>(m_tool); }
  void OnOK();
  void OnCancel();
  // Index, swatch and OK as the colour, the layer and the state allow.
  void RefreshColor();

  QRadioButton* m_pHorizontal = nullptr; // 1118
  QRadioButton* m_pVertical = nullptr;   // 1119
  CRetouchSwatch* m_pSwatch = nullptr;     // 1403
  QLabel* m_pIndex = nullptr;            // 1437
  QLineEdit* m_pSpacing = nullptr;       // 1102
  QCheckBox* m_pAutoMask = nullptr;      // 1124
  QPushButton* m_pOk = nullptr;

protected:
  void reject() override { OnCancel(); }
};

class CSolidSeamColorDlg;

// A strip of one colour list (10002, 10003): equal swatches; a click on one
// removes its colour.
class CSeamColorStrip : public QFrame
{
public:
  CSeamColorStrip(CSolidSeamColorDlg& dlg, int list);
  // The swatch under x, -1 past the last one.
  int SwatchAt(int x) const;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

private:
  const std::vector<int>& List() const;
  CSolidSeamColorDlg& m_dlg;
  int m_nList;
};

class CSolidSeamColorDlg : public CAdjustDialog
{
public:
  static constexpr UINT IDD = 231;
  explicit CSolidSeamColorDlg(CSolidSeamColorTool& tool);
  ~CSolidSeamColorDlg() override;

  CSolidSeamColorTool& Tool() { return static_cast<CSolidSeamColorTool&>(m_tool); }
  void OnOK();
  void OnExit();
  // Counts, strips and OK.
  void RefreshLists();

  CSeamColorStrip* m_pStrip1 = nullptr; // 10002
  CSeamColorStrip* m_pStrip2 = nullptr; // 10003
  QLabel* m_pCount1 = nullptr;          // 1159
  QLabel* m_pCount2 = nullptr;          // 1160
  QSpinBox* m_pDot = nullptr;           // 1102 with spin 1105
  QPushButton* m_pOk = nullptr;
  BOOL m_bReady = FALSE;

protected:
  void reject() override { OnExit(); }
};

// Registers the page factories "CIsolatedNoiseDlg", "CMaskingCoverageDlg"
// and "CSolidSeamColorDlg".
void RegisterRetouchDialogs();
