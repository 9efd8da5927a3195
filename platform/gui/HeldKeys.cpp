/*
 * Keeps one bit per virtual-key code for the whole process, updated from the Qt events passed in
 * and read back as a key state.
 */
#include "platform/gui/HeldKeys.h"

#include "platform/gui/WinInput.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

#include <bitset>

namespace {

std::bitset<256>& Held()
{
  static std::bitset<256> held;
  return held;
}

} // namespace

void NoteHeldKeys(const QEvent* event)
{
  switch (event->type())
  {
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  {
    const auto* key = static_cast<const QKeyEvent*>(event);
    // An auto-repeated release is followed by another press: the key stays down.
    if (key->isAutoRepeat() && event->type() == QEvent::KeyRelease)
      return;
    const UINT vk = VirtualKeyOf(key);
    // Codes from 256 up would make bitset::set throw.
    if (vk > 0 && vk < 256)
      Held().set(vk, event->type() == QEvent::KeyPress);
    return;
  }
  // A key released while another application has the focus sends no release here, so its bit would
  // stay set.
  case QEvent::ApplicationDeactivate: ClearHeldKeys(); return;
  case QEvent::ApplicationStateChange:
    if (static_cast<const QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)
      ClearHeldKeys();
    return;
  default: return;
  }
}

short HeldKeyState(UINT vk)
{
  // The high bit makes the short negative, so a held key tests as < 0.
  return vk < 256 && Held().test(vk) ? static_cast<short>(0x8000) : 0;
}

void ClearHeldKeys()
{
  Held().reset();
}
