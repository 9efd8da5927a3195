#pragma once
// Hands the print engine what it needs of the program: the application's ink
// table, the print dialog and the message box. Called once at start-up, after
// the application object is made (the ink table is its member).
#include <string>

void InstallPrintEngine();

// The print engine's message seam: the application's box on the user-interface
// thread. From another thread the box is posted there and the caller waits in
// bounded slices; when the program closes down meanwhile, or the box never
// runs, the answer is No (a question) or OK.
int ShowPrintJobMessage(const std::string& text, bool yesNo);
