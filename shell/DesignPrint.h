#pragma once
// Printing a design on a desktop printer: the print settings record the
// print dialogs fill, the page geometry of a design page (margins, scale,
// which part of the design a page shows), the rows a page prints, the
// footnote, and the calibration test card. Plain code over device numbers
// (pixels across and down, dots per inch), so that the layout is tested
// without a printer; the view sends the rows to Qt's printer.
#include "platform/core/Types.h"

#include <string>
#include <vector>

class CTiledImage;
class QPrinter;

// Print modes.
constexpr int PRINT_DESIGN = 0;
constexpr int PRINT_PREVIEW = 1;
constexpr int PRINT_COLOR_CARD = 2;
constexpr int PRINT_TEST_CARD = 3;

// Zoom modes (strings 100-103).
constexpr int PRINTZOOM_ACTUAL = 0;
constexpr int PRINTZOOM_FIT = 1;
constexpr int PRINTZOOM_PIXEL = 2;
constexpr int PRINTZOOM_PROPORTION = 3;

struct PRINTSETTINGS
{
  int m_nPrintMode = PRINT_DESIGN;
  int m_nZoomMode = PRINTZOOM_FIT;
  double m_dZoomScale = -1.0; // scale of zoom mode 3 relative to actual size
  int m_nRangeButton = 1056;  // 1056 All, 1057 Selection, 1058 Pages
  int m_nFromPage = 1;
  int m_nToPage = 1;
  int m_nMaxPage = 1;
  double m_dLeft = 0.1; // margins, inches
  double m_dRight = 0.1;
  double m_dTop = 0.1;
  double m_dBottom = 0.1;
  int m_nPageWidth = -1; // layout last computed for; -1 unknown
  int m_nPageHeight = -1;
  int m_nPageDpiX = -1;
  int m_nPageDpiY = -1;
  BOOL m_bPrintRepeat = FALSE;
  double m_dOverlap = 0.0; // inches
  std::string m_strFootnote; // "%p%" page of pages, "%r%" printer name
  int m_nOutput = 0;         // colour card: 0 printer, 1 PRN file, 2 current image
  int m_nColorLabels = 0;    // > 0: that many labels; <= 0 none
};

// Resets the record the way a new design print or preview starts.
void ResetDesignPrintSettings(PRINTSETTINGS& s);
// The footnote of a new print: the company name, then for the colour card
// " --- PRINTER: %r%  TIME: <time>", otherwise
// " --- FILE: <title>   PAGE: %p%   TIME: <time>"; time is the C library's
// ctime text (with its line feed).
std::string BuildFootnote(const std::string& company, int printMode, const std::string& title,
                          const std::string& timeText);
// The first "%p%" becomes "<page> / <max>", the first "%r%" the printer.
std::string ExpandFootnote(const std::string& footnote, int page, int maxPage, const std::string& printer);

// A printer page: pixels across and down and dots per inch.
struct PRINTDEVICE
{
  int X = 0;
  int Y = 0;
  int dpx = 0;
  int dpy = 0;
};

// Where the colour labels of a fitted page go.
struct LABELSTRIP
{
  int n = 0;      // labels
  int lw = 0;     // cell width
  int lh = 0;     // cell height
  int columns = 0; // cells per line
  int x = 0, y = 0;
  bool bShown = false;
};

// The layout of one design page.
struct DESIGNPAGE
{
  bool bValid = false; // false: nothing to print on this page
  int L = 0, R = 0, T = 0, B = 0; // margins, device pixels
  int F = 0;                      // footnote height
  int Ox = 0, Oy = 0;             // overlaps
  int W = 0, H = 0;               // printable size, then the size of the printed rows
  double sx = 1, sy = 1;          // device pixels per image pixel
  int iw = 0, ih = 0;             // design size in device pixels
  int columns = 1;
  int column = 0, row = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // active-layer pixels printed
  LABELSTRIP labels;
};

// The layout of page (1-based) for the active layer; nLabels colour labels
// are reserved on a fitted page. An overlap that is not narrower than the
// printable area is not used: such a page would show nothing new.
DESIGNPAGE ComputeDesignPage(const PRINTDEVICE& dev, const PRINTSETTINGS& s, const CTiledImage* active, int page,
                             int nLabels);

// The rows of a design page: the visible layers (highest index first),
// each scaled by its resolution and clipped to its extent.
struct PRINTROWS
{
  const std::vector<CTiledImage*>* layers = nullptr;
  std::vector<int> visible; // any order
  int nActive = -1;
  int nLayerMode = 0;
};
// Row format: bit count and colour table of the printed rows (the active
// layer's with one visible layer, else 24-bit).
int PrintRowBits(const PRINTROWS& rows, RGBQUAD colors[256]);
// Renders destination row r of page into row (width page.W at bits per
// pixel, padded to 4 bytes). A row that no layer covers is blank (white, or
// the palette entry nearest white). FALSE when a layer failed to render.
BOOL RenderPrintRow(const PRINTROWS& rows, const DESIGNPAGE& page, int bits, const RGBQUAD* colors, int r, BYTE* row);

// The palette index nearest white: the first whose squared distance to white
// is smallest and below 3 x 255^2, 0 when none is.
int NearestWhiteIndex(const RGBQUAD* palette, int count);

// The grey test patch: a 5120 x 500 ramp of 256 steps of 20 columns,
// error-diffused to dots (with the parameter file of the program folder),
// written into layer as black and white 24-bit pixels. The layer takes that
// layout; the change is one undo step (the history keeps pixels, so a layer
// whose layout changes loses its older records and its undo brings back the
// blank patch). A missing parameter file throws its file exception before
// the layer is touched.
void MakeGrayTestPatch(CTiledImage* layer, class CUndoManager& undo);

// The calibration test card: a grid of 22 x 34 patches.
struct TESTCARD
{
  int cw = 0, ch = 0; // cell size
  int gx = 0, gy = 0; // gaps
  int G = 0;          // grid width
  int x0 = 0, y0 = 0; // top-left of the grid
};
TESTCARD ComputeTestCard(const PRINTDEVICE& dev);
// The 748 patch colours in grid order (row x 22 + column), as B, G, R.
std::vector<RGBQUAD> TestCardColors();

// Pages a design print needs: columns x rows of the layout (1 fitted).
int DesignPageCount(const PRINTDEVICE& dev, const PRINTSETTINGS& s, const CTiledImage* active, int nLabels);

// The print dialogs of the design and the colour card fill the record and
// set up the printer; the dialog subsystem installs them. Without one the
// record's defaults are printed. FALSE: the user cancelled.
using PrintSettingsDialog = bool (*)(PRINTSETTINGS& settings, QPrinter* printer);
PrintSettingsDialog SetPrintSettingsDialog(PrintSettingsDialog dialog);
