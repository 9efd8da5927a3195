#pragma once
// Mouse and key input in the form the program's handlers take it: virtual
// key codes, the MK_ button and modifier flags of mouse messages, and the
// key-message flags word (the high word of a key message's lParam: scan
// code, extended key, Alt held, previous state, release). Views translate
// Qt's events with these functions.
#include "platform/core/Types.h"

class QKeyEvent;
class QMouseEvent;

// Mouse flags.
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT MK_MBUTTON = 0x0010;

// Virtual keys.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_SCROLL = 0x91;

// Key-message flag bits (high word of lParam).
constexpr UINT KF_EXTENDED = 0x0100;
constexpr UINT KF_ALTDOWN = 0x2000;
constexpr UINT KF_REPEAT = 0x4000;
constexpr UINT KF_UP = 0x8000;

// The virtual key of a Qt key event (keypad digits as VK_NUMPAD0..9), 0 for
// keys without one.
UINT VirtualKeyOf(const QKeyEvent* e);
// The keyboard scan code of a virtual key (set 1), 0 when not known; the
// right-hand Alt and Ctrl and the cursor block are extended keys.
UINT ScanCodeOf(UINT vk);
// The flags word of a key message: scan code, KF_EXTENDED for extended
// keys, KF_ALTDOWN while Alt is held (for Alt itself: pressed, not
// released), KF_REPEAT for
// auto-repeated presses and for releases, KF_UP for releases.
UINT KeyMessageFlags(const QKeyEvent* e, UINT vk, bool release);
// MK_ flags of a mouse event: the buttons held after it, Shift and Ctrl.
UINT MouseFlagsOf(const QMouseEvent* e);
// TRUE when the Alt key is held now (what GetKeyState(VK_MENU) tells).
BOOL IsAltKeyDown();
// The Scroll Lock toggle as the keyboard shows it; FALSE where the system
// does not tell.
BOOL IsScrollLockOn();
