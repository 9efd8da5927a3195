#pragma once
// Message boxes. AfxMessageBox is the application's box: its caption is the
// application title, an OK box carries the exclamation icon unless the type
// names another, a question box the question mark. SystemMessageBox is a box
// with a caption of the caller's choice and no owner.
//
// Tests install a hook that sees every box and answers it, so that no box
// waits for a user.
#include "platform/gui/CommandIds.h"

#include <functional>
#include <string>

struct MessageBoxCall
{
  std::string text;
  std::string caption;
  UINT nType = MB_OK;
};

using MessageBoxHook = std::function<int(const MessageBoxCall&)>;
// Returns the previous hook; an empty hook restores the real boxes.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// The caption AfxMessageBox uses; the application sets it at start-up.
void SetMessageBoxTitle(const std::string& title);
const std::string& GetMessageBoxTitle();

int AfxMessageBox(const std::string& text, UINT nType = MB_OK);
// The string-table entry with that id (empty when there is none).
int AfxMessageBox(int nIDPrompt, UINT nType = MB_OK);
int SystemMessageBox(const std::string& text, const std::string& caption, UINT nType);

// A short beep, as the system's MessageBeep.
void MessageBeep();
