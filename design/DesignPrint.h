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
class QPainter;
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
// layout; the change is one undo step that keeps the layer as it was, its
// size, depth and palette included. A missing parameter file throws its file
// exception before the layer is touched; a step the undo history cannot keep
// (it has said why) leaves the layer as it was and gives FALSE.
BOOL MakeGrayTestPatch(CTiledImage* layer, class CUndoManager& undo);

// Pages a design print needs: columns x rows of the layout (1 fitted).
int DesignPageCount(const PRINTDEVICE& dev, const PRINTSETTINGS& s, const CTiledImage* active, int nLabels);

// The colour-label count a new design print starts with: minus the
// separated colour count (labels remembered but off) when the view shows
// exactly one layer and the active layer is a separated 8-bit layer, else 0.
int InitialColorLabelCount(int nVisibleLayers, const CTiledImage* active);

// --- Colour labels of a fitted page --------------------------------------------------------

// One label per separated colour of an 8-bit layer.
struct COLORLABEL
{
  int nFirst = 0; // palette indices of the colour's range
  int nLast = 0;
  RGBQUAD color{}; // the palette entry of the middle index
  double dPercent = 0; // share of the layer's pixels in the range
};
// The labels of an 8-bit layer's separation ranges, from a histogram of all
// its pixels. Empty for another depth or without ranges.
std::vector<COLORLABEL> BuildColorLabels(CTiledImage* layer);

// Where label i (0-based) of a strip draws, in device pixels.
struct COLORLABELCELL
{
  RECT swatch{};  // the label colour
  RECT index{};   // "%d" or "%d-%d"
  RECT percent{}; // "%.3f"
  RECT rgb{};     // "R%d,G%d,B%d", below the cell's line
  int fontHeight = 0;
};
COLORLABELCELL ColorLabelCell(const LABELSTRIP& strip, int i);
// The three texts of a label: index range, percentage, colour.
struct COLORLABELTEXTS
{
  std::string strIndex, strPercent, strRgb;
};
COLORLABELTEXTS ColorLabelTexts(const COLORLABEL& label);
// Draws the first strip.n labels into their cells.
void DrawColorLabels(QPainter& painter, const LABELSTRIP& strip, const std::vector<COLORLABEL>& labels);

// --- The design print dialog's values -------------------------------------------------------

// Control ids of the design and colour-card print dialogs.
constexpr int IDC_PRINT_LEFT = 1000;
constexpr int IDC_PRINT_RIGHT = 1001;
constexpr int IDC_PRINT_TOP = 1002;
constexpr int IDC_PRINT_BOTTOM = 1004;
constexpr int IDC_PRINT_OVERLAP = 1005;
constexpr int IDC_PRINT_TOFILE = 1040;
constexpr int IDC_PRINT_PROPERTIES = 1025;
constexpr int IDC_RANGE_ALL = 1056;
constexpr int IDC_RANGE_SELECTION = 1057;
constexpr int IDC_RANGE_PAGES = 1058;
constexpr int IDC_PRINT_FROM = 1152;
constexpr int IDC_PRINT_TO = 1153;
constexpr int IDC_PRINT_REPEAT = 1164;
constexpr int IDC_PRINT_ZOOMMODE = 1165;
constexpr int IDC_PRINT_AREA = 1168;
constexpr int IDC_PRINT_PROPORTION = 1169;
constexpr int IDC_PRINT_COLORLABEL = 1170;
constexpr int IDC_PRINT_FOOTNOTE = 1172;

// What both print dialogs hold of a page: margins, footnote, page range,
// print to file and the page (pixels across and down, dots per inch) of the
// last check.
struct PRINTDLGPAGE
{
  double dLeft = 0, dRight = 0, dTop = 0, dBottom = 0; // inches
  std::string strFootnote;
  int nRangeButton = IDC_RANGE_ALL;
  int nFromPage = 1, nToPage = 1;
  BOOL bPrintToFile = FALSE;
  int nPageWidth = -1, nPageHeight = -1, nPageDpiX = -1, nPageDpiY = -1;
};
void LoadPrintDialogPage(const PRINTSETTINGS& s, PRINTDLGPAGE& d);
void StorePrintDialogPage(const PRINTDLGPAGE& d, PRINTSETTINGS& s);
// True when dev is the page of the last check; else it becomes that page.
bool KeepCheckedPage(PRINTDLGPAGE& d, const PRINTDEVICE& dev);
// All: pages 1 to count. Pages: both within 1..count; when the last is
// below the first, the field with the focus gives way (the first page when
// it has the focus, else the last); bOnePage makes the first the last.
void FitPageRange(PRINTDLGPAGE& d, int count, int nFocusId, bool bOnePage);

// What the design print dialog's controls hold.
struct CDesignPrintSettings : PRINTDLGPAGE
{
  double dOverlap = 0; // inches
  int nZoomMode = PRINTZOOM_FIT;
  double dProportion = 1.0;
  BOOL bRepeat = FALSE;
  BOOL bColorLabel = FALSE;
  int nColors = 0; // colours a label strip would show
  int nPageCount = 1;
};

// The dialog's layout check. With settings, the values are taken from the
// record (a positive label count switches labels on); without, d holds what
// the controls show and labels go off unless the zoom mode is Fit To Page.
// Margins that do not fit the printer's page dev are corrected: on the page
// of the last check the field that has the focus (nFocusId) gives way
// first, then all of its kind, and the values cannot stand (FALSE); on a new
// page all margins and the overlap are cleared at once and the page is
// remembered. Then the page count, the proportion and the page range follow
// from the same geometry the printed pages use, and labels that do not fit
// go off.
bool UpdateDesignPrintLayout(CDesignPrintSettings& d, const PRINTSETTINGS* settings, const PRINTDEVICE& dev,
                             const CTiledImage* image, int nFocusId);
// OK: everything the dialog edits goes into the record; the label count is
// negative while labels are off.
void StoreDesignPrintData(const CDesignPrintSettings& d, PRINTSETTINGS& s);
// Whether the image's own repeat can be printed endlessly (the Repeat box).
bool CanPrintRepeat(const CTiledImage* image);
// The company name a footnote starts with: its text before the first "---",
// without the blanks around it, or "Orvo" when it has none.
std::string CompanyNameOfFootnote(const std::string& footnote);
// "%.3f<sep>%.3f": the printable page in inches.
std::string PrintAreaText(const PRINTDEVICE& dev, const char* separator);

// The printer's page: the printable pixels across and down, dots per inch.
PRINTDEVICE PrintDeviceOf(QPrinter* printer);

// The print dialogs of the design and the colour card fill the record and
// set up the printer; the default runs the program's own dialogs, tests
// install their own. FALSE: the user cancelled.
using PrintSettingsDialog = bool (*)(PRINTSETTINGS& settings, CTiledImage* active, QPrinter* printer);
PrintSettingsDialog SetPrintSettingsDialog(PrintSettingsDialog dialog);
