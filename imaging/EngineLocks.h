#pragma once
// The engine's two program-wide locks. They are defined here, beside the
// engine code that takes them, so that the print job and the halftoning
// reach them without the GUI; the application only uses them. Both exist
// from static initialisation on, before any thread starts.
#include <mutex>

// Guards the print job's band-block table (the states of its band blocks).
extern std::recursive_mutex g_csPrintBlocks;
// Guards the reference count of the error-diffusion random tables.
extern std::recursive_mutex g_csDiffusionTables;
