#pragma once
// Keys held down, as GetKeyState reports them, for the keys Qt cannot be
// asked about: Qt tells the modifier keys' state at any time but not
// whether a function key (F1, F2, ...) is down. The application's event
// filter hands every event to NoteHeldKeys, which keeps the keys pressed
// and not yet released; a key released while another window had the focus
// never reaches us, so everything is forgotten when the application loses
// the focus. User-interface thread only.
#include "platform/core/Types.h"

class QEvent;

// Key presses and releases, and the application losing the focus.
void NoteHeldKeys(const QEvent* event);
// GetKeyState's answer for a virtual key: 0x8000 while it is held, else 0.
short HeldKeyState(UINT vk);
void ClearHeldKeys();
