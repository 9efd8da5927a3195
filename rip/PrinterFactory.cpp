/*
 * Makes the device for the current printer name, asked for anew on each call, and registers that
 * function as the device factory.
 */
#include "rip/PrinterFactory.h"

#include "rip/DllPrinter.h"
#include "rip/EpsonPrinter.h"
#include "rip/GroupFilePrinter.h"
#include "rip/PrinterProfile.h"
#include "rip/PrinterSettingsKeys.h"

#include <string>

std::unique_ptr<CPrinterDevice> MakePrinterDevice()
{
  const std::string name = GetCurrentPrinterName();
  if (name == "Epson_Stylus_Photo_750")
    return std::make_unique<CEpsonPrinter>();
  if (name == "Group_File_Printer")
    return std::make_unique<CGroupFilePrinter>();
  if (IsDriverLibraryPrinter(name))
    return std::make_unique<CDllPrinter>();
  // An unknown name gives an empty pointer, which CreatePrinterDevice turns into null.
  return nullptr;
}

void InstallPrinterFactory()
{
  SetPrinterDeviceFactory(&MakePrinterDevice);
}
