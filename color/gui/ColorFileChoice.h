#pragma once
// The file choices of the colour dialogs (curve files, adjust data files):
// the program's file dialog, or a hook that answers instead of the user.
#include "platform/core/Types.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

struct COLORFILECHOICE
{
  bool bOpen = true;         // an open dialog, else a save dialog
  std::string strDefExt;     // without the dot; may be empty
  std::string strProposed;   // full path proposed: its folder and name
  std::string strFilter;     // "cha File(*.cha)"
  std::string strPattern;    // "*.cha"
  DWORD dwFlags = 0;         // OFN_ flags of workbench/MyFileDialog.h
};

// The chosen full path, or "" when the user cancelled.
std::string ChooseColorFile(QWidget* parent, const COLORFILECHOICE& choice);

// Tests answer the dialogs; the hook returns the path or "". An empty hook
// shows the dialogs again. Returns the previous hook.
using ColorFileChoiceHook = std::function<std::string(const COLORFILECHOICE&)>;
ColorFileChoiceHook SetColorFileChoiceHook(ColorFileChoiceHook hook);
