/*
 * Settles the meter's type and port, builds the matching class and connects it, handing it over
 * only when Connect answers 1. "Manual" matches neither type and so gives an empty result.
 */
#include "color/ColorMeterFactory.h"

#include "color/EyeOneLibrary.h"
#include "color/MinoltaMeter.h"
#include "platform/core/Profile.h"

const char METER_SECTION[] = "ColorMeter";
const char METER_NAME_KEY[] = "ColorMeterName";
const char METER_PORT_KEY[] = "ColorMeterPort";
const char METER_TYPE_MANUAL[] = "Manual";
const char METER_TYPE_MINOLTA[] = "Minolta_CR-10";
const char METER_TYPE_EYEONE[] = "Eye_One";

std::unique_ptr<CColorMeter> CreateColorMeter(std::string name, std::string port)
{
  if(name.empty())
    name = GetProfileString(METER_SECTION, METER_NAME_KEY, "");
  // Needs the name settled above, since the name is also the settings section that holds the port.
  if(port.empty() && !name.empty())
    port = GetProfileString(name.c_str(), METER_PORT_KEY, "");
  std::unique_ptr<CColorMeter> meter;
  if(name == METER_TYPE_MINOLTA)
    meter = std::make_unique<CMinoltaMeter>();
  else if(name == METER_TYPE_EYEONE)
    meter = MakeEyeOneMeter(GetEyeOneLibraryPath());
  if(!meter)
    return nullptr;
  if(meter->Connect(name, port) != 1)
    return nullptr;
  return meter;
}
