#pragma once
// The program's start as main runs it, in the pieces a test runs too: the
// services the libraries take from the program (before the application
// object is made), then the application's start-up followed by what the
// program adds to it.
#include "platform/core/Types.h"

#include <string>

class COstrelApp;

// The name of the file beside the program that holds the settings a fresh
// install starts with.
constexpr char DEFAULT_SETTINGS_FILE[] = "DefaultSettings.ini";

// Image files for the image model, the colour charts' .zus writer, the
// PostScript import's dialogs, the printer factory and the RIP preview's
// screening.
void InstallProgramServices();

// The program's tools, commands and dialogs (BuildProgram, one registration
// function per library), then the application's start-up
// (COstrelApp::InitInstance); then the printers
// are looked for in the application's program folder, the settings file
// gains every key of DefaultSettings.ini there that it lacks (so a fresh
// install prints to the printer named there), and the image files take the
// PlexoTiff option. FALSE when the start-up failed.
BOOL StartProgram(COstrelApp& app);

// Writes to the profile every key of the settings file `defaults` that the
// profile does not hold yet; keys it holds, even empty, stay as they are. A
// missing file adds nothing.
void ApplyDefaultSettings(const std::string& defaults);
