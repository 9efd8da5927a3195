#pragma once
// Card printing: the cards of a card file (color/CardFile.h) read and
// printed, the default cards written and offered to print; their patches laid
// out in rows of columns on the printer's media, ink names and amounts beside
// and under them in the printer's text ink, every channel halftoned by error
// diffusion and sent to the printer's device; and the ink test bar, each
// channel printing its own number.
//
// Geometry, in printer dots (R, Ry the device's resolutions, lengths from
// the session's block settings in mm, all truncated):
//   W = R x BlockWidth / 25.4, Gx = R x HorSpaceSize / 25.4, pitch P = W + Gx,
//   H = Ry x BlockHeight / 25.4, Gy = Ry x VerSpaceSize / 25.4.
// Column c of a row starts at x = c x P. Labels use "Arial" fitted so that
// "MM88.88" spans one block (character width Cw, line height Ch).
//
// Used on the user-interface thread.
#include "color/CardFile.h"
#include "rip/PrinterSession.h"

#include <string>
#include <vector>

// Flag bits of a column per channel.
enum : int
{
  CARDFLAG_LABEL = 1,  // label column: the ink name
  CARDFLAG_VALUE = 2,  // with 1: name and value
  CARDFLAG_UNDER = 4,  // the value is printed under the patch
  CARDFLAG_FILL = 16,  // the ink fills the patch
};

struct CardColumn
{
  int flag[CPrinterDevice::MAX_CHANNELS] = {};
  double amount[CPrinterDevice::MAX_CHANNELS] = {}; // ink fractions, 0..1
};

struct CardRow
{
  std::vector<CardColumn> columns; // none: an empty row (a NewLine)
};

// The row width in dots for the page (columns x P - Gx, or the width of
// whole groups of a + 2 columns with a >= 1), never below 0; -1 when fewer
// than 2 columns fit. Outputs may be null.
int ComputeCardColumns(const CPrinterSession& session, int pageMm, int groupSize, int* columns, int* groups,
                       int* blockWidth, int* gap);
// Appends the rows of one card (kind 1 or 2) or one empty row (kind 0).
void BuildCardRows(const CPrinterSession& session, int kind, std::vector<CardRow>& rows, const CardSpec& card,
                   int pageMm);

// Reads the file and prints its cards: 0 when it was read to its end and
// printed, -1 otherwise (no message, nothing printed), except a page too narrow
// for two columns, which shows "Page width is too short!".
int ParseCardFile(CPrinterSession& session, const std::string& path, const std::string& halftone, int pageMm,
                  int mirror, int adjust, double idealTotal, double permittedTotal);

// The default cards (MakeDefaultInkCardText, MakeDefaultColorCardText) saved
// where the user chooses (SaveCard); each then asks "Output to Printer?" and
// prints through ParseCardFile on Yes.
void WriteDefaultInkCard(CPrinterSession& session, const std::string& halftone, int pageMm, int mirror);
void WriteDefaultColorCard(CPrinterSession& session, const std::string& halftone, int pageMm, int mirror,
                           double grayLimit, double blackLimit, int adjust, double idealTotal,
                           double permittedTotal);

// Prints the rows: 0, or -1 after a message ("System Error!" when no label
// font fits, or a text ink that is not one of the printer's channels).
int PrintInkAndColorCard(CPrinterSession& session, std::vector<CardRow>& rows, const std::string& halftone,
                         int mirror, int pageMm, int adjust, double idealTotal, double permittedTotal);
// Prints the channel numbers 1, 2, ... each on its own channel, straight to
// the device: neither halftoned nor mirrored. 0, or -1 after a message.
int PrintInkTestBar(CPrinterSession& session);

// Fits the width of "Arial" so that sample spans widthMm at rx: 0, or -1 when
// no font can be made. Ch = Cw x ry / rx is not changed by the fitting.
int FitLabelFont(double widthMm, double rx, double ry, int* cw, int* ch, const std::string& sample);
// Draws text in "Arial" of that cell height and character width at (x, y)
// into a buffer of one byte per pixel: text pixels 1, the rest of its box 0,
// clipped to the buffer (a text taller than the room keeps its bottom rows);
// pixels outside the box keep their values. clear = 1 zeroes the buffer
// first.
void RenderTextToBitmap(const std::string& text, int height, int width, int x, int y, int bufWidth,
                        int bufHeight, BYTE* buffer, int clear);

// The selector file the card's error diffusion reads; empty (the default)
// for the one beside the program.
void SetCardDiffusionFile(const std::string& path);
