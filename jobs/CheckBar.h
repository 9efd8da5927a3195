#pragma once
// The check bar (test bar) of a print job: four strips of colour patches
// (cyan, magenta, yellow, black) printed beside the images on the left, the
// right or both sides of the media. The layout reserves room for it in the
// media margins and decides, from where the images stand, on which sides it
// can be printed; the screen drawing and the print hand-over both ask
// JobLayTestBars, so the print never depends on whether or when the view was
// last painted.
#include "platform/core/Types.h"

#include <array>

class CJobLayout;

// Room (cm) the bar needs beside the images: six patch widths and the
// distance, both given in millimetres.
double JobTestBarRoom(double widthMm, double distanceMm);
// Raises the left margin (positions 1 and 3) and the right margin (2 and 3)
// to the bar's room when smaller.
void JobWidenMarginsForTestBar(double widthMm, double distanceMm, int pos, double* leftCm, double* rightCm);

// Where the bar goes for the layout's images and chosen side.
struct JOBTESTBARPLACE
{
  // Sides printed: on each side chosen in the working settings, free or
  // blocked as the images stand; the print copy's other sides as they are.
  int nPrintPos = 0;
  bool bDrawLeft = false;   // a left bar is drawn with its left edge at dLeftX
  double dLeftX = 0;        // cm
  bool bDrawRight = false;  // a right bar is drawn with its left edge at dRightX
  double dRightX = 0;       // cm
  double dTop = 0, dBottom = 0; // cm: the images' top and bottom
  double dPatchWidth = 0;   // cm: one strip
};
// The side rule: a side is blocked when an image reaches into the bar's room
// on it; a free side is printed, and drawn when the bar fits between the
// margin and the images. A job without images blocks nothing and draws
// nothing.
JOBTESTBARPLACE JobLayTestBars(const CJobLayout& layout);

// The sides chosen for the bar (1 left, 2 right, 3 both) that images block,
// so that the print leaves them out: 0 when every chosen side prints.
int JobBlockedTestBarSides(const CJobLayout& layout);

// Tells the window once when a chosen side of the bar becomes blocked: a side
// that stays blocked through further changes of the layout is not told
// again, one that was free in between is.
class CJobTestBarWatch
{
public:
  // The sides blocked now that were not blocked when last asked.
  int TakeNewlyBlocked(const CJobLayout& layout)
  {
    const int blocked = JobBlockedTestBarSides(layout);
    const int news = blocked & ~m_nBlocked;
    m_nBlocked = blocked;
    return news;
  }
  // The next question tells every blocked side (the bar was set anew).
  void Forget() { m_nBlocked = 0; }

private:
  int m_nBlocked = 0;
};

// The colours of the four patch images, blue, green, red, in the order the
// view keeps them: black, yellow, magenta, cyan. With v = colour x 2.55
// rounded, the three inks are v of their own ink through the paint context's
// CMYK conversion and black is 255 - v in every byte.
using JOBTESTBARPATCHES = std::array<std::array<BYTE, 3>, 4>;
JOBTESTBARPATCHES BuildTestBarPatches(int colourPercent);
