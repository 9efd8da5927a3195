/*
 * Drives a printer with escape commands built from two byte templates, which the constructor
 * copies into the object to be patched in place. PreparePage fills and sends the set-up sequence,
 * then sets the row prefix fields that hold for the whole page, so it has to run before the first
 * row. WriteRowToDevice patches ink and vertical position for each row and hands prefix and data
 * to EmitRow. EndJob ejects the page, and Close resets the printer before the port goes.
 */
#include "rip/EpsonPrinter.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/Profile.h"
#include "rip/PrinterProfile.h"

#include <algorithm>
#include <cstring>

namespace {

// The section for direction and band only; channel count and media size come from the current
// printer's own section.
constexpr char kSection[] = "Epson_Stylus_Photo_750";

// The set-up sequence with its patched fields 0; offsets of those fields.
constexpr BYTE kSetup[CEpsonPrinter::SETUP_BYTES] = {
  0x1B, 0x40,                                           // initialise
  0x1B, 0x28, 0x47, 0x01, 0x00, 0x01,                   // raster graphics mode
  0x1B, 0x28, 0x55, 0x05, 0x00, 0, 0, 0, 0xA0, 0x05,   // units P V H, base 1440
  0x1B, 0x55, 0,                                        // direction
  0x1B, 0x28, 0x69, 0x01, 0x00, 0,                      // microweave
  0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x00,             // dot size
  0x1B, 0x28, 0x43, 0x04, 0x00, 0, 0, 0, 0,             // page length
  0x1B, 0x28, 0x53, 0x08, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, // paper width and length
};
// Counted from the start of kSetup: a byte added to or taken from the table moves every later
// offset.
constexpr int kUnits = 13, kDirection = 20, kBand = 26, kPageLength = 39, kPaperWidth = 48, kPaperLength = 52;

constexpr BYTE kRowPrefix[CEpsonPrinter::ROW_PREFIX_WITH_Y_BYTES] = {
  0x1B, 0x28, 0x56, 0x04, 0x00, 0, 0, 0, 0, // vertical position
  0x1B, 0x28, 0x72, 0x02, 0x00, 0, 0,       // ink
  0x1B, 0x28, 0x24, 0x04, 0x00, 0, 0, 0, 0, // horizontal position
  0x1B, 0x2E, 0, 0, 0, 0x01, 0, 0,          // raster data
};
constexpr int kY = 5, kInk = 14, kX = 21, kRaster = 25;

// (density, colour) of channels 0..5: K, M, C, Y, LM, LC.
constexpr BYTE kInkCodes[CEpsonPrinter::INK_CHANNELS][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 4}, {1, 1}, {1, 2}};

} // namespace

CEpsonPrinter::CEpsonPrinter()
  : CPortPrinter(GetCurrentPrinterName(),
                 static_cast<int>(GetProfileInt(GetCurrentPrinterName().c_str(), "ColorCount", 6)))
{
  static const char* const inks[MAX_CHANNELS] = {"K", "M", "C", "Y", "LM", "LC"};
  for (int c = 0; c < m_nChannels; ++c)
  {
    // The list names six inks and its remaining entries are null, which a std::string must not be
    // built from.
    m_astrInkName[c] = inks[c] ? inks[c] : "";
    m_anInkUsed[c] = 1;
  }
  m_nTextColorInk = 0;
  LoadInkTable();
  m_nMediaWidth = ProfileLengthToDots(m_strPrinterName, "MediaWidth", 210, m_nHorResolution);
  m_nMediaLength = ProfileLengthToDots(m_strPrinterName, "MediaLength", 297, m_nVerResolution);
  std::memcpy(m_setup, kSetup, sizeof m_setup);
  std::memcpy(m_rowPrefix, kRowPrefix, sizeof m_rowPrefix);
}

void CEpsonPrinter::Close()
{
  static const BYTE reset[2] = {0x1B, 0x40};
  try
  {
    if (IsPortOpen())
      WriteChunks(reset, sizeof reset);
  }
  catch (...)
  {
    // A failed reset must not leave the port open: it is closed first, then the error goes on to
    // the caller.
    CPortPrinter::Close();
    throw;
  }
  CPortPrinter::Close();
}

void CEpsonPrinter::StartJob(int rows, int width)
{
  PrintPageInfo page = MakePageInfo(rows, width);
  page.byDirection = static_cast<BYTE>(GetProfileInt(kSection, "BiUniDirection", 1));
  page.byBand = static_cast<BYTE>(GetProfileInt(kSection, "Band", 0));
  PreparePage(page);
}

void CEpsonPrinter::PreparePage(const PrintPageInfo& page)
{
  // A resolution the printer cannot have would divide by zero.
  const int dpi = std::max(page.nHorResolution, 1);
  const BYTE unit = static_cast<BYTE>(1440 / dpi);
  m_setup[kUnits] = m_setup[kUnits + 1] = m_setup[kUnits + 2] = unit;
  m_setup[kDirection] = page.byDirection;
  m_setup[kBand] = page.byBand;
  // Multiplied before dividing, so only the result is truncated: 720 dpi gives a length of 8418
  // and a width of 5952 dots.
  const auto pageLength = static_cast<std::uint32_t>(dpi * 4209 / 360);
  PutLE32(m_setup + kPageLength, pageLength);
  PutLE32(m_setup + kPaperWidth, static_cast<std::uint32_t>(dpi * 2976 / 360));
  PutLE32(m_setup + kPaperLength, pageLength);

  CPortPrinter::PreparePage(page);
  WriteChunks(m_setup, SETUP_BYTES);

  PutLE32(m_rowPrefix + kX, static_cast<std::uint32_t>(m_pageInfo.nHorStart));
  m_rowPrefix[kRaster + 2] = m_nCompressMode == 2 ? 1 : 0;
  m_rowPrefix[kRaster + 3] = m_rowPrefix[kRaster + 4] = static_cast<BYTE>(3600 / dpi);
  // Width in dots, low byte first: 5952 (0x1740) is stored as 0x40, 0x17.
  m_rowPrefix[kRaster + 6] = static_cast<BYTE>(m_pageInfo.nWidth);
  m_rowPrefix[kRaster + 7] = static_cast<BYTE>(m_pageInfo.nWidth >> 8);
}

void CEpsonPrinter::WriteRowToDevice(const PrintRowHeader& header, const BYTE* row)
{
  // Channels from INK_CHANNELS up have no entry in kInkCodes, so their rows are dropped before the
  // table is indexed.
  if (!m_bUsable || header.byChannel >= INK_CHANNELS)
    return;
  m_rowPrefix[kInk] = kInkCodes[header.byChannel][0];
  m_rowPrefix[kInk + 1] = kInkCodes[header.byChannel][1];
  if (header.nRow == m_nLastRow)
  {
    // Another ink on the same row: the prefix is entered behind its vertical position command, so
    // the head stays on that row.
    EmitRow(header, row, m_rowPrefix + (ROW_PREFIX_WITH_Y_BYTES - ROW_PREFIX_BYTES), ROW_PREFIX_BYTES);
    return;
  }
  PutLE32(m_rowPrefix + kY, static_cast<std::uint32_t>(m_pageInfo.nVerStart + header.nRow) % 65536u);
  EmitRow(header, row, m_rowPrefix, ROW_PREFIX_WITH_Y_BYTES);
}

void CEpsonPrinter::EndJob()
{
  static const BYTE formFeed = 0x0C;
  WriteChunks(&formFeed, 1);
  CPortPrinter::EndJob();
}
