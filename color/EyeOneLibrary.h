#pragma once
// The Eye-One meter's library, loaded at run time. Its path is
// "ColorMeter"/"EyeOneLibrary" in the profile, by default libOrvoEyeOne.so in
// the program folder (the stand-in the program ships). Each entry the meter
// uses is exported under a name of ours (OrvoEyeOneCalibrate, ...).
#include "color/ColorMeter.h"

#include <memory>
#include <string>

extern const char EYEONE_LIBRARY_KEY[];

std::string GetEyeOneLibraryPath();
// A meter on the library at path. A library that cannot be loaded, or lacks
// an entry, gives a meter whose Connect refuses with 61481.
std::unique_ptr<CColorMeter> MakeEyeOneMeter(const std::string& path);
