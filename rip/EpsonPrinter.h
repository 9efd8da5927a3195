#pragma once
// CEpsonPrinter: the Epson Stylus Photo 750, a six-ink desktop printer driven
// with ESC/P raster commands written to its port (CPortPrinter). Made by the
// printer factory for "Epson_Stylus_Photo_750".
//
// The byte stream of one job (multi-byte values little-endian):
//   page set-up, 56 bytes, once per job:
//     1B 40                              initialise
//     1B 28 47 01 00 01                  raster graphics mode
//     1B 28 55 05 00 P V H A0 05         units P = V = H = 1440 / dpi, base 1440
//     1B 55 d                            print direction (page direction byte)
//     1B 28 69 01 00 w                   microweave (page band byte)
//     1B 28 65 02 00 00 00               dot size
//     1B 28 43 04 00 L(4)                page length L = dpi x 4209 / 360
//     1B 28 53 08 00 Wp(4) L(4)          paper width Wp = dpi x 2976 / 360
//   every channel row (the ESC ( V part only before a row's first channel):
//     1B 28 56 04 00 Y(4)                vertical position Y = row mod 65536
//     1B 28 72 02 00 density colour      the channel's ink
//     1B 28 24 04 00 X(4)                horizontal position X = 0
//     1B 2E c v h 01 nL nH               raster: c = 1 compressed, v = h =
//                                        3600 / dpi, one row, width in dots
//     the row, packed, PackBits-coded when compressed
//   end of page: 0C; reset when the device closes: 1B 40.
// (4209 and 2976 units at 360 per inch are the A4 length and width.)
//
// Channels 0..5 are K, M, C, Y, LM, LC: ink codes (0,0), (0,1), (0,2),
// (0,4), (1,1), (1,2). The printer has no other inks: rows of any other
// channel are dropped.
#include "rip/PortPrinter.h"

class CEpsonPrinter : public CPortPrinter
{
public:
  static constexpr int SETUP_BYTES = 56;
  static constexpr int ROW_PREFIX_BYTES = 24;        // ESC ( r, ESC ( $, ESC .
  static constexpr int ROW_PREFIX_WITH_Y_BYTES = 33; // ESC ( V first
  static constexpr int INK_CHANNELS = 6;

  // The printer named by DigitalPrinter/PrinterName; ColorCount channels
  // (default 6), media MediaWidth x MediaLength mm (default A4).
  CEpsonPrinter();

  // Writes the reset, then closes as a port printer.
  void Close() override;
  // The page with direction BiUniDirection (default 1) and band Band
  // (default 0) of section "Epson_Stylus_Photo_750", then PreparePage.
  void StartJob(int rows, int width) override;
  // Patches the set-up and sends it; patches the row prefixes.
  void PreparePage(const PrintPageInfo& page) override;
  void WriteRowToDevice(const PrintRowHeader& header, const BYTE* row) override;
  // The form feed, then the base end.
  void EndJob() override;

private:
  BYTE m_setup[SETUP_BYTES];
  BYTE m_rowPrefix[ROW_PREFIX_WITH_Y_BYTES];
};
