#pragma once
// CPrinterSession: the printing context of the current printer and the base
// of every task that prints on it (the print job, ink and colour cards,
// RIP-file printing). Its colour-data part is the printer's CColorData, which
// owns the printer device; the session adds the colour-block settings of the
// card layouts, kept in the profile's "DigitalPrinter" section (read at
// construction, written back at destruction), and the two row operations
// the cards print with.
//
// Threads: made and destroyed on the user-interface thread; WriteRows and
// WriteRowRepeated run on the thread that prints the card.
#include "color/ColorData.h"
#include "rip/PrinterDevice.h"

// The printer of data as an output device; null when it has none or its
// printer is no device.
inline CPrinterDevice* PrinterDeviceOf(const CColorData& data)
{
  return dynamic_cast<CPrinterDevice*>(data.m_pPrinter.get());
}

// The common base of the printing tasks.
class CPrinterSessionBase
{
public:
  virtual ~CPrinterSessionBase() = default;
};

class CPrinterSession : public CPrinterSessionBase, public CColorData
{
public:
  static constexpr const char* SECTION = "DigitalPrinter";

  // Reads BlockWidth, BlockHeight, HorSpaceSize, VerSpaceSize (texts,
  // defaults "25", "25", "5", "2") and ColorOrInkValue (default 0).
  CPrinterSession();
  // Writes the five keys back, the lengths as "%f" ("25" comes back as
  // "25.000000"), numbers in the C locale whatever the desktop's.
  ~CPrinterSession() override;

  // The printer of the colour-data part as an output device; null when there
  // is no printer or it has no output (a printer the colour code made alone).
  CPrinterDevice* GetPrinterDevice() const { return PrinterDeviceOf(*this); }

  // Rebuilds the colour-data part for the current printer; run before every
  // print job, card print and RIP-file print.
  void LoadColorSettings() { LoadPrinterSettings(); }

  // Sends count consecutive rows of header.nWidth bytes from rows to the
  // device, each reversed in place first when mirror is set; the header's
  // row number advances by one a row. Throws "no printer" without a device.
  void WriteRows(BYTE* rows, int count, PrintRowHeader& header, BOOL mirror);
  // Sends count copies of one row made of every second byte of source
  // (bytes 0, 2, 4, ...; from byte 2 x (width - 1) backwards when mirrored),
  // advancing the row number each time. source holds 2 x header.nWidth - 1
  // bytes at least.
  void WriteRowRepeated(const BYTE* source, int count, PrintRowHeader& header, BOOL mirror);

  // Colour-block settings of the card layouts, millimetres.
  double m_dBlockWidth = 25;
  double m_dBlockHeight = 25;
  double m_dHorSpace = 5;
  double m_dVerSpace = 2;
  int m_nColorOrInk = 0; // the card prints colours (0) or ink values

private:
  CPrinterDevice& Device();
};
