#pragma once
// CreateColorMeter: makes and connects the meter that the settings name.
// Settings: "ColorMeter"/"ColorMeterName" holds the type ("Manual",
// "Minolta_CR-10", "Eye_One"); the section named by the type holds its port
// under "ColorMeterPort", so each type keeps its own port.
#include "color/ColorMeter.h"

#include <memory>
#include <string>

extern const char METER_SECTION[];
extern const char METER_NAME_KEY[];
extern const char METER_PORT_KEY[];
extern const char METER_TYPE_MANUAL[];
extern const char METER_TYPE_MINOLTA[];
extern const char METER_TYPE_EYEONE[];

// An empty name or port is read from the settings. Type names compare
// exactly; any other type makes nothing. A meter that fails to connect has
// shown its own message and is deleted: the result is then empty.
std::unique_ptr<CColorMeter> CreateColorMeter(std::string name, std::string port);
