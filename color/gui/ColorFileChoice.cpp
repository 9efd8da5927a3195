/*
 * Answers a request for a colour file with a full path or an empty string. An installed hook
 * decides alone; without one the program's file dialog runs modally.
 */
#include "color/gui/ColorFileChoice.h"

#include "workbench/MyFileDialog.h"

#include <QFileInfo>

namespace {

ColorFileChoiceHook& Hook()
{
  // Created on first use, so the order of static initialisation does not matter.
  static ColorFileChoiceHook hook;
  return hook;
}

} // namespace

ColorFileChoiceHook SetColorFileChoiceHook(ColorFileChoiceHook hook)
{
  ColorFileChoiceHook old = std::move(Hook());
  Hook() = std::move(hook);
  return old;
}

std::string ChooseColorFile(QWidget* parent, const COLORFILECHOICE& choice)
{
  if (Hook())
    return Hook()(choice);
  const QFileInfo proposed(QString::fromStdString(choice.strProposed));
  const std::string name = proposed.fileName().toStdString();
  CMyFileDialog dialog(choice.bOpen ? TRUE : FALSE, choice.strDefExt.empty() ? nullptr : choice.strDefExt.c_str(),
                       name.empty() ? nullptr : name.c_str(), choice.dwFlags,
                       FILEDIALOGFILTERS{{choice.strFilter, choice.strPattern}}, parent);
  // The constructor got only the name; the folder is set here, when a path was proposed.
  if (!choice.strProposed.empty())
    dialog.setDirectory(proposed.absolutePath());
  return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::string();
}
