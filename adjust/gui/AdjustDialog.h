#pragma once
// The base of the adjustment tools' modeless dialogs: a tool window over the
// main window that belongs to its tool (as the tool's page object), and the
// texts of the three dialogs in the program's three languages.
#include "imaging/PaintTool.h"
#include "platform/core/StringTable.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
#include <QString>

struct ADJUSTTEXT
{
  const char* en;
  const char* zhCN;
  const char* zhTW;
};

inline QString AdjustText(const ADJUSTTEXT& text)
{
  switch (GetStringLanguage())
  {
  case LANGUAGE_CHINESE_SIMPLIFIED: return QString::fromUtf8(text.zhCN);
  case LANGUAGE_CHINESE_TRADITIONAL: return QString::fromUtf8(text.zhTW);
  default: return QString::fromUtf8(text.en);
  }
}

namespace adjusttext
{
constexpr ADJUSTTEXT kOk{"OK", "确定", "確定"};
constexpr ADJUSTTEXT kCancel{"Cancel", "取消", "取消"};
constexpr ADJUSTTEXT kReset{"Reset", "复位", "復位"};
constexpr ADJUSTTEXT kPreview{"Preview", "预览", "預覽"};
constexpr ADJUSTTEXT kChannel{"&Channel:", "通道(&C):", "通道(&C):"};
constexpr ADJUSTTEXT kAll{"ALL", "全部", "全部"};
constexpr ADJUSTTEXT kRed{"Red", "红", "紅"};
constexpr ADJUSTTEXT kGreen{"Green", "绿", "綠"};
constexpr ADJUSTTEXT kBlue{"Blue", "蓝", "藍"};
constexpr ADJUSTTEXT kLevels{"Levels", "色阶", "色階"};
constexpr ADJUSTTEXT kInputLevels{"Input Levels:", "输入色阶:", "輸入色階:"};
constexpr ADJUSTTEXT kOutputLevels{"Output Levels:", "输出色阶:", "輸出色階:"};
constexpr ADJUSTTEXT kCurves{"Curves Adjust", "曲线调整", "曲線調整"};
constexpr ADJUSTTEXT kInput{"Input:", "输入:", "輸入:"};
constexpr ADJUSTTEXT kOutput{"Output:", "输出:", "輸出:"};
constexpr ADJUSTTEXT kColorReplace{"Color Replace(halftone)", "颜色替换(云纹)", "顏色替換(雲紋)"};
constexpr ADJUSTTEXT kDisplayArea{"Display area", "显示区域", "顯示區域"};
} // namespace adjusttext

class CAdjustDialog : public QDialog, public CToolPage
{
public:
  // A tool window over the main window (none in tests), not yet shown.
  CAdjustDialog(CPaintTool& tool, const ADJUSTTEXT& title);

  // Command 745 "Clear all tools" to the main window, queued, so that the
  // tool (and this dialog with it) goes after the running handler returned.
  static void PostClearTools();
  // RefreshViewFromDialog: the dialog's controls are its data already; the
  // active view repaints with erasing.
  static void RefreshViewFromDialog();

protected:
  // The "Channel:" group box with its combo box (ALL, Red, Green, Blue).
  QGroupBox* MakeChannelGroup(QComboBox** combo);
  CPaintTool& m_tool;
};
