/*
 * Translates Qt key and mouse events into Windows-style virtual keys, scan codes and flag words. A
 * key event goes through VirtualKeyOf first, and its result feeds KeyMessageFlags, which looks up
 * the scan code and adds the state bits. The functions keep no state between calls.
 */
#include "platform/gui/WinInput.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

UINT VirtualKeyOf(const QKeyEvent* e)
{
  const int k = e->key();
  // Qt uses the same key values for both sets of digits, and only the modifier tells them apart: 5
  // gives 0x35 on the top row and VK_NUMPAD0 + 5 on the keypad.
  if (k >= Qt::Key_0 && k <= Qt::Key_9)
    return (e->modifiers() & Qt::KeypadModifier) ? VK_NUMPAD0 + static_cast<UINT>(k - Qt::Key_0)
                                                   : 0x30 + static_cast<UINT>(k - Qt::Key_0);
  if (k >= Qt::Key_A && k <= Qt::Key_Z)
    return 0x41 + static_cast<UINT>(k - Qt::Key_A);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
    return VK_F1 + static_cast<UINT>(k - Qt::Key_F1);
  switch (k)
  {
  case Qt::Key_Backspace: return VK_BACK;
  case Qt::Key_Tab: return VK_TAB;
  case Qt::Key_Clear: return VK_CLEAR;
  case Qt::Key_Return:
  case Qt::Key_Enter: return VK_RETURN;
  case Qt::Key_Shift: return VK_SHIFT;
  case Qt::Key_Control: return VK_CONTROL;
  // Both keys become VK_MENU, so KeyMessageFlags has to look at the Qt key to mark AltGr as
  // extended.
  case Qt::Key_Alt:
  case Qt::Key_AltGr: return VK_MENU;
  case Qt::Key_Escape: return VK_ESCAPE;
  case Qt::Key_Space: return VK_SPACE;
  case Qt::Key_PageUp: return VK_PRIOR;
  case Qt::Key_PageDown: return VK_NEXT;
  case Qt::Key_End: return VK_END;
  case Qt::Key_Home: return VK_HOME;
  case Qt::Key_Left: return VK_LEFT;
  case Qt::Key_Up: return VK_UP;
  case Qt::Key_Right: return VK_RIGHT;
  case Qt::Key_Down: return VK_DOWN;
  case Qt::Key_Insert: return VK_INSERT;
  case Qt::Key_Delete: return VK_DELETE;
  case Qt::Key_ScrollLock: return VK_SCROLL;
  // Keys without a mapping, such as punctuation, give 0.
  default: return 0;
  }
}

UINT ScanCodeOf(UINT vk)
{
  // Set 1 scan codes of the letters, by position on the keyboard.
  static const BYTE letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                   0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (vk >= 0x41 && vk <= 0x5A)
    return letters[vk - 0x41];
  // Digits 1 to 9 run from 0x02 to 0x0A, so 5 (0x35) gives 0x06. Zero sits after nine on the
  // keyboard and is handled separately.
  if (vk >= 0x31 && vk <= 0x39)
    return 0x02 + (vk - 0x31);
  if (vk == 0x30)
    return 0x0B;
  switch (vk)
  {
  case VK_MENU: return 0x38;
  case VK_CONTROL: return 0x1D;
  case VK_SHIFT: return 0x2A;
  case VK_ESCAPE: return 0x01;
  case VK_RETURN: return 0x1C;
  case VK_SPACE: return 0x39;
  case VK_TAB: return 0x0F;
  case VK_BACK: return 0x0E;
  case VK_HOME: return 0x47;
  case VK_UP: return 0x48;
  case VK_PRIOR: return 0x49;
  case VK_LEFT: return 0x4B;
  case VK_CLEAR: return 0x4C;
  case VK_RIGHT: return 0x4D;
  case VK_END: return 0x4F;
  case VK_DOWN: return 0x50;
  case VK_NEXT: return 0x51;
  case VK_INSERT: return 0x52;
  case VK_DELETE: return 0x53;
  // Keypad digits and function keys also end here, so their flags carry no scan code.
  default: return 0;
  }
}

UINT KeyMessageFlags(const QKeyEvent* e, UINT vk, bool release)
{
  UINT flags = ScanCodeOf(vk);
  const bool keypad = (e->modifiers() & Qt::KeypadModifier) != 0;
  // The virtual keys from VK_PRIOR to VK_DOWN are consecutive and cover paging, End, Home and the
  // arrows, so one range test is enough. A Left arrow outside the keypad gives 0x4B with
  // KF_EXTENDED added.
  const bool cursorBlock = vk >= VK_PRIOR && vk <= VK_DOWN;
  if (e->key() == Qt::Key_AltGr || (cursorBlock && !keypad) || vk == VK_INSERT || vk == VK_DELETE)
    flags |= KF_EXTENDED;
  // Alt itself counts as held while it goes down, not as it comes up.
  if (release ? (vk != VK_MENU && (e->modifiers() & Qt::AltModifier)) : (vk == VK_MENU || (e->modifiers() & Qt::AltModifier)))
    flags |= KF_ALTDOWN;
  // A key coming up was down before, so a release carries KF_REPEAT as well; a press has it only
  // when auto-repeating.
  if (release)
    flags |= KF_REPEAT | KF_UP;
  else if (e->isAutoRepeat())
    flags |= KF_REPEAT;
  return flags;
}

UINT MouseFlagsOf(const QMouseEvent* e)
{
  UINT flags = 0;
  // buttons() is the state after the event: a press includes the button just pressed, and a
  // release no longer includes the one let go.
  const Qt::MouseButtons b = e->buttons();
  if (b & Qt::LeftButton)
    flags |= MK_LBUTTON;
  if (b & Qt::RightButton)
    flags |= MK_RBUTTON;
  if (b & Qt::MiddleButton)
    flags |= MK_MBUTTON;
  if (e->modifiers() & Qt::ShiftModifier)
    flags |= MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier)
    flags |= MK_CONTROL;
  return flags;
}

BOOL IsAltKeyDown()
{
  // Asks the window system for the current state, which can be newer than the last event Qt has
  // processed.
  return (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) ? TRUE : FALSE;
}

BOOL IsScrollLockOn()
{
  // Qt does not report lock-key toggles; the arrow keys then call the key
  // handler, which is what they do with Scroll Lock off.
  return FALSE;
}
