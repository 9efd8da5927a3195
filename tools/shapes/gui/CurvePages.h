#pragma once
// The pages of the curve tools: Curve (232), Curve Block (233), Curve Region
// (293) and Parallel (273) choose the entry mode with radios that send the
// key of their label to the tool, and an option box that sends its key;
// Point Line (207) edits the dots' diameters and steps, the base line and the
// mode, and its OK (Enter) stamps the row again.
#include "imaging/PaintTool.h"
#include "platform/gui/PropertySheet.h"
#include "tools/common/CurveEntry.h"

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class CCurveTool;
class CCurveBlockTool;
class CCurveRegionTool;
class CParallelTool;
class CPointLineTool;

struct CURVEPAGETEXT
{
  const char* en;
  const char* zhCN;
  const char* zhTW;
};

// A mode page: one radio per mode (label and key), one option box.
class CCurveModePage : public CPropertyPage, public CToolPage, public CCurvePageLink
{
public:
  struct RADIO
  {
    CURVEPAGETEXT text;
    UINT key;
  };
  CCurveModePage(UINT idd, const CURVEPAGETEXT& caption, CPaintTool& tool, const std::vector<RADIO>& radios,
                 const CURVEPAGETEXT& option, bool optionShown, std::function<int()> mode,
                 std::function<bool()> optionOn);
  void ShowMode() override;
  void ShowOption() override;

  std::vector<QRadioButton*> m_radios;
  QCheckBox* m_pOption = nullptr;

private:
  CPaintTool& m_tool;
  std::function<int()> m_mode;
  std::function<bool()> m_optionOn;
};

class CCmdSline1Property : public CCurveModePage
{
public:
  static constexpr UINT IDD = 232;
  explicit CCmdSline1Property(CCurveTool& tool);
};

class CCmdSBlock1Property : public CCurveModePage
{
public:
  static constexpr UINT IDD = 233;
  explicit CCmdSBlock1Property(CCurveBlockTool& tool);
};

class CCmdSelectCurveProperty : public CCurveModePage
{
public:
  static constexpr UINT IDD = 293;
  explicit CCmdSelectCurveProperty(CCurveRegionTool& tool);
};

class CCmdParallelProperty : public CCurveModePage
{
public:
  static constexpr UINT IDD = 273;
  explicit CCmdParallelProperty(CParallelTool& tool);
};

class CCmdPointLineProperty : public CPropertyPage, public CToolPage, public CCurvePageLink
{
public:
  static constexpr UINT IDD = 207;
  explicit CCmdPointLineProperty(CPointLineTool& tool);
  void ShowMode() override;
  // The six numbers and the base line into the tool; a number out of its
  // range is replaced in the tool and in its box.
  void ReadControls() override;
  // OK: read, then stamp the row again.
  void OnOK();

  // Diameter begin, end, differ; step begin, end, differ.
  QLineEdit* m_apEdits[6] = {};
  QCheckBox* m_pBasicLine = nullptr;
  QComboBox* m_pMode = nullptr;

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  void ShowValues();
  CPointLineTool& m_tool;
  bool m_bFilling = false;
};

void RegisterCurvePages();
