#pragma once
// What the main frame's menu commands need from outside the shell, and the
// seams through which later subsystems reach them.
//
// Many commands open a dialog of another subsystem (Trans, Raster, Film
// Catalogue, the scanner, the print paper and marks settings, ...). Such a
// subsystem installs the command's runner (workbench/ProgramRegistries.h);
// until one is installed the command is disabled, so nothing pretends to
// work.
#include "platform/core/Types.h"
#include "workbench/ProgramRegistries.h"

#include <functional>
#include <string>
#include <vector>

class CScreening;

// Commands whose dialogs come with later subsystems.
constexpr UINT kSubsystemDialogCommands[] = {
  32933, // File > Acquire (scanner)
  32934, // File > Select Source (scanner)
  20077, // Page Setup / Print Paper Set
  20167, // Print Marks Set
  20159, // Import ColorCard (colour-block information files)
  20099, // print-job View > Image metric (metric unit dialog)
  32832, // Image resize
  32908, // Image enlarge
  32948, // Trans
  32958, // Raster
  32951, // Film Catalogue
  32962, // Screen adjustment
  32969, // Tie layout arrangement
  32932, // Color percentage
  20009, // Pressure pen adjust
};

// The RIP preview's screening, from the screening subsystem: a new
// screening object with its settings read from the profile; generating its
// threshold matrix unless it is valid (TRUE when it is valid afterwards);
// freeing the matrix unless the screening is the pattern screen. The paint
// context owns the object (and gives it back through its screening
// releaser). Until the three are installed, and the view's preview screener
// too, the preview command is disabled.
struct RIPPREVIEWSCREENING
{
  CScreening* (*pfnCreate)() = nullptr;
  BOOL (*pfnPrepareMatrix)(CScreening* screening) = nullptr;
  void (*pfnReleaseMatrix)(CScreening* screening) = nullptr;
};
RIPPREVIEWSCREENING SetRipPreviewScreening(const RIPPREVIEWSCREENING& screening);
BOOL CanToggleRipPreview();
// Turns the RIP preview on (making and preparing the screening as needed)
// or off (freeing its matrix). A screening whose matrix cannot be made
// leaves the preview off. Repaints the active view.
void ToggleRipPreview();

// The help file beside the program (the first of "help.html" and "help.chm"
// that exists), or empty.
std::string FindHelpFile(const std::string& programFolder);
// Opens a file with the desktop's viewer for it; tests replace it.
using DocumentOpener = std::function<BOOL(const std::string& path)>;
DocumentOpener SetDocumentOpener(DocumentOpener opener);

// Calculator programs of the desktops, in the order they are tried.
extern const std::vector<std::string> kCalculatorPrograms;
// The full path of the first calculator found on PATH, or empty.
std::string FindCalculator();
