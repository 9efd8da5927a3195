/*
 * Runs dialogs through one process-wide hook or, without one, through Qt's own modal loop, and
 * picks dialog texts by the current string language.
 */
#include "platform/gui/ModalDialog.h"

#include "platform/core/StringTable.h"

#include <QDialog>

namespace {

ModalDialogHook g_hook;

} // namespace

const DIALOGTEXT kDialogOk = {"OK", "确定", "確定"};
const DIALOGTEXT kDialogCancel = {"Cancel", "取消", "取消"};
const DIALOGTEXT kLengthUnitTexts[4] = {
  {"Pixel", "像素", "像素"}, {"mm", "毫米", "公釐"}, {"Cm", "厘米", "公分"}, {"Inch", "英寸", "英吋"}};

ModalDialogHook SetModalDialogHook(ModalDialogHook hook)
{
  ModalDialogHook old = std::move(g_hook);
  g_hook = std::move(hook);
  return old;
}

int RunModalDialog(QDialog* dialog)
{
  if (g_hook)
    return g_hook(dialog);
  return dialog->exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QString DialogText(const DIALOGTEXT& text)
{
  // The language is read on each call, so text already fetched keeps its old language after a
  // switch.
  switch (GetStringLanguage())
  {
  case LANGUAGE_CHINESE_SIMPLIFIED: return QString::fromUtf8(text.zhCN);
  case LANGUAGE_CHINESE_TRADITIONAL: return QString::fromUtf8(text.zhTW);
  default: return QString::fromUtf8(text.en);
  }
}
