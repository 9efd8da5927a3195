#pragma once
// The colour card: a printed catalogue of the colour codes. Every page but
// the last holds two triangular blocks of "Y" codes; the last page holds the
// "Z" codes Z100 to Z925. The 21-page series covers Y1 to Y40, the 101-page
// series gives each Y number five variants .0 to .8. A page is printed, or
// drawn into the active layer.
#include "design/DesignPrint.h"

#include <string>
#include <vector>

class CTiledImage;

// The codes of a page: grid rows 2 and up hold up to nine codes each, an
// empty code leaves its cell white.
struct COLORCARDCODES
{
  std::string strTitle;
  bool bLastPage = false;
  int nRows = 22; // grid rows on the page: 28 on the last page
  std::vector<std::vector<std::string>> rows; // by grid row, 9 cells each
};
COLORCARDCODES ColorCardCodes(int page, int maxPage);

// Page geometry in device pixels.
struct COLORCARDGEOMETRY
{
  int L = 0, R = 0, T = 0, B = 0;
  int Fh = 0; // footnote height
  int W = 0;  // printable width
  int c = 0;  // cell pitch
  int s = 0;  // swatch width
  int Lp = 0; // left edge of the centred grid
  int N = 22; // rows on the page
  int A = 0;  // printable height
  int r = 0;  // row pitch
  int h = 0;  // swatch height
  int Tp = 0; // top of the centred rows
};
COLORCARDGEOMETRY ComputeColorCardGeometry(const PRINTDEVICE& dev, const PRINTSETTINGS& s, bool lastPage);

// Draws page s.m_nFromPage (of s.m_nMaxPage) into an 8- or 24-bit layer,
// the layer's resolution and size standing for the printer's. An 8-bit
// layer gets black and white in entries 0 and 1 and its swatches in the
// entries from 2 on.
void DrawColorCardIntoLayer(CTiledImage* layer, const PRINTSETTINGS& s);

// --- The colour card print dialog's values --------------------------------------------------

// Destinations and the page-count list of the colour card dialog.
constexpr int IDC_CARD_PRINTER = 1174;
constexpr int IDC_CARD_PRNFILE = 1175;
constexpr int IDC_CARD_IMAGE = 1176;
constexpr int IDC_CARD_PAGES = 1182;
constexpr int CARDOUT_PRINTER = 0;
constexpr int CARDOUT_FILE = 1;
constexpr int CARDOUT_IMAGE = 2;

// What the colour card dialog's controls hold.
struct COLORCARDDLGDATA : PRINTDLGPAGE
{
  int nOutput = CARDOUT_PRINTER;
  int nPages = 0; // 0 "21 Pages", 1 "101 Pages"
};

// 21 or 101 pages.
int ColorCardPageCount(const COLORCARDDLGDATA& d);
// The page a card drawn into an image lays out on: the image's size, its
// resolution both ways (300 when it has none).
PRINTDEVICE ImageAsPage(const CTiledImage* image);
// The footnote without its printer placeholder "PRINTER: %r%".
std::string RemovePrinterPlaceholder(std::string footnote);

// The dialog's layout check, as for the design dialog: from the record
// (settings) or from the controls (d); on the printer's page, or the
// image's for the destination Current Image (which takes a single page and
// drops the printer from the footnote). *page receives the page used.
// FALSE when margins or footnote had to give way on the page of the last
// check.
bool UpdateColorCardLayout(COLORCARDDLGDATA& d, const PRINTSETTINGS* settings, const PRINTDEVICE& printer,
                           const CTiledImage* image, int nFocusId, PRINTDEVICE* page);
// OK: the page range and count, margins, page, range button, footnote and
// destination go into the record.
void StoreColorCardData(const COLORCARDDLGDATA& d, PRINTSETTINGS& s);
