#pragma once
// Hands the print engine what it needs of the program: the application's ink
// table, the print dialog, the message box and the printers' file dialog.
// Called once at start-up, after the application object is made (the ink
// table is its member).
#include "workbench/MyFileDialog.h"

#include <string>
#include <vector>

void InstallPrintEngine();

// The print engine's message seam: the application's box on the user-interface
// thread. From another thread the box is posted there and the caller waits in
// bounded slices; when the program closes down meanwhile, or the box never
// runs, the answer is No (a question) or OK. An empty text shows no box.
int ShowPrintJobMessage(const std::string& text, bool yesNo);

// The filters of a printer's file dialog, given as "Description|pattern|"
// pairs ended by an empty field ("Prn Files (*.prn)|*.prn||").
FILEDIALOGFILTERS ParsePrinterFileFilter(const std::string& filter);

// What a print that went to files says at its end: the folder of the first
// file and every file's name (a file in another folder by its full path).
std::string PrintedFilesMessage(const std::vector<std::string>& files);
