#pragma once
// Settings of the printers' profile sections that every device reads the
// same way.
#include <string>

// The printer the profile names: DigitalPrinter/PrinterName.
std::string GetCurrentPrinterName();
// A length in millimetres of the printer's section (key), default when
// missing, as a count of dots at dpi: truncated mm x dpi / 25.4.
int ProfileLengthToDots(const std::string& section, const char* key, double defaultMm, int dpi);
