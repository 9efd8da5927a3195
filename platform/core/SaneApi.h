#pragma once
// The scanner-access library's entry points as the SANE source manager calls
// them, and the bounds it keeps while a device delivers an image. Tests give
// the manager a table of their own in place of the loaded library.
#include <sane/sane.h>

struct SANEAPI
{
  decltype(&::sane_init) init = nullptr;
  decltype(&::sane_exit) exit = nullptr;
  decltype(&::sane_get_devices) get_devices = nullptr;
  decltype(&::sane_open) open = nullptr;
  decltype(&::sane_close) close = nullptr;
  decltype(&::sane_get_option_descriptor) get_option_descriptor = nullptr;
  decltype(&::sane_control_option) control_option = nullptr;
  decltype(&::sane_start) start = nullptr;
  decltype(&::sane_get_parameters) get_parameters = nullptr;
  decltype(&::sane_read) read = nullptr;
  decltype(&::sane_cancel) cancel = nullptr;
};

// The manager uses table (every entry set) in place of the library from the
// next load on; null goes back to the library. Returns the previous table.
const SANEAPI* SetSaneApiForTests(const SANEAPI* table);

// A device that answers sane_read with no data is asked again after a short
// pause; one that stays silent this long (milliseconds) has failed the
// transfer. Returns the previous limit.
int SetSaneStallLimit(int milliseconds);
constexpr int kDefaultSaneStallLimit = 60000;
