#pragma once
// Colour combine and colour bars of placed images, the parts that need no
// layout: ink combinations of a palette image, the palette rule that decides
// whether an image has few enough colours, the labels and the drawing of the
// palette bar (patches and their ink percentages at 144 dpi), the bar's own
// colour list, and the composition of several plane files into one image.
// The layout operations that make, place and remove bar records are members
// of CJobLayout (ColorBarRecords.cpp).
#include "jobs/PlacedImage.h"

#include <string>
#include <vector>

constexpr int COLOR_BAR_DPI = 144;
constexpr int COLOR_COMBINE_MAX = 20;
// Palette entry of the bar's label ink; 255 is the paper.
constexpr int COLOR_BAR_LABEL_INDEX = 254;

constexpr const char* COLOR_COMBINE_NOT_8_BIT = "Error:8 bit image is asked!";
constexpr const char* COLOR_COMBINE_TOO_MANY = "Too many colors!";

// The colour-sample settings a dialog hands to the layout: centimetres, as
// the dialogs show them; position 0 above, 1 below, 2 left, 3 right.
struct JOBCOLORSAMPLE
{
  bool bPrint = false;
  double dWidth = 3, dHeight = 3;
  double dDistance = 5;
  double dFontSize = 0.6;
  double dGapBlocks = 0.2, dGapBlockFont = 0.2;
  int nPosition = 1;
};

// A deep copy: the first n values of each entry copied, the others 0 (all 0
// when n <= 0).
std::vector<CColorEntry> CopyColorReplaceList(const std::vector<CColorEntry>& list, int n);

// Whether an 8-bit palette holds more colours than a combine takes: the
// colours in use stand ahead of the first pure white entry among 1 .. 20;
// entry 0 counts even when white, entries past 20 are not looked at.
BOOL HasTooManyColors(const CTiledImage* image);

// The label under a patch: "C%.1f", "M%.1f", "Y%.1f", "K%.1f" for the
// non-zero inks in percent, and "B%.1f" for a non-zero fifth ink when the
// record prints five inks; empty without ink.
std::string ColorBarLabel(const CColorEntry& entry, int inks);

// Lengths of the bar in 144-dpi pixels from a setting in millimetres.
int ColorBarPixels(int mm);

// Palette entry i of a bar: the screen colour of combination i (the fifth ink
// added to the blue); 254 black, 255 white.
void SetColorBarPalette(CTiledImage* image, const CPlacedImage* p);

// The palette bar of p's first `count` combinations: patches in a row,
// labels under them, turned for a bar on the left (90) or right (270). Null
// when there is nothing to draw or no label font.
SharedImage DrawColorBar(const CPlacedImage* p, int count);

// The bar record's list: one entry per combination of p (index = position,
// the values of p's inks) and the label entry 254 printing black.
std::vector<CColorEntry> MakeColorBarList(const CPlacedImage* p);

// The display colour of a combination (fifth ink added to the blue).
void CombinationToBgr(const CColorEntry& entry, int inks, BYTE bgr[3]);

// The temporary palette a plane is drawn with: on a white ground (entry 0
// white) entry 1 becomes the ink; otherwise entry 0 is the full ink and, for
// 8-bit planes, entry k the ink scaled by (255 - k) / 255.
void SetPlanePalette(CTiledImage* plane, const CColorEntry& entry, int inks);

// The planes of p drawn in list order into one 24-bit image of the first
// plane's size: the first fading to white, every further one subtracted.
// Null when p has no planes.
SharedImage ComposeCombineImage(const CPlacedImage* p);
