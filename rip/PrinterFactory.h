#pragma once
// The printer factory: the device of the printer DigitalPrinter/PrinterName
// names, compared exactly (case-sensitive):
//   "Epson_Stylus_Photo_750"                      CEpsonPrinter
//   "PennetPrinter", "OrvoPrinter", "RantoPrinter", "EsolvPrinter",
//   "ZandrelPrinter", "VelkPrinter", "DrivetPrinter", "UmbrinPrinter",
//   "TolvarPrinter", "MelpiePrinter", "BrolloPrinter", "QPrint"
//                                                 CDllPrinter
//   "Group_File_Printer"                          CGroupFilePrinter
//   anything else                                 none
#include "rip/PrinterDevice.h"

#include <memory>

std::unique_ptr<CPrinterDevice> MakePrinterDevice();

// Makes MakePrinterDevice the factory CreatePrinterDevice calls; the
// program does this once at start-up.
void InstallPrinterFactory();
