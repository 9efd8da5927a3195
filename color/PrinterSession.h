#pragma once
// CPrinterSession: the printing context of the current printer and the base
// of every task that prints on it (the print job, ink and colour cards,
// RIP-file printing). Its colour-data part is the printer's CColorData.
//
// Only the colour side is here; the printer-output subsystem adds the rest
// (the block sizes of the card layout, the row output through the device).
#include "color/ColorData.h"

class CPrinterSession : public CColorData
{
public:
  // Rebuilds the colour-data part for the current printer; run before every
  // print job, card print and RIP-file print.
  void LoadColorSettings() { LoadPrinterSettings(); }
};
