#include "rip/PrinterFactory.h"

#include "rip/DllPrinter.h"
#include "rip/EpsonPrinter.h"
#include "rip/GroupFilePrinter.h"
#include "rip/PrinterProfile.h"

#include <algorithm>
#include <iterator>
#include <string>

std::unique_ptr<CPrinterDevice> MakePrinterDevice()
{
  static const char* const driverPrinters[] = {"PennetPrinter", "OrvoPrinter",   "RantoPrinter",  "EsolvPrinter",
                                               "ZandrelPrinter", "VelkPrinter",  "DrivetPrinter", "UmbrinPrinter",
                                               "TolvarPrinter", "MelpiePrinter", "BrolloPrinter", "QPrint"};
  const std::string name = GetCurrentPrinterName();
  if (name == "Epson_Stylus_Photo_750")
    return std::make_unique<CEpsonPrinter>();
  if (name == "Group_File_Printer")
    return std::make_unique<CGroupFilePrinter>();
  if (std::any_of(std::begin(driverPrinters), std::end(driverPrinters), [&](const char* p) { return name == p; }))
    return std::make_unique<CDllPrinter>();
  return nullptr;
}

void InstallPrinterFactory()
{
  SetPrinterDeviceFactory(&MakePrinterDevice);
}
