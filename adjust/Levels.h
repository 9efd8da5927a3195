#pragma once
// The levels adjustment: an input black point, white point and gamma (mid)
// point mapped onto an output black and white point, for all components or
// one of them, and the rules of the levels dialog that need no window
// (histograms, marker positions and drags, the edit clamps and the gamma
// text).
#include "adjust/AdjustMap.h"

#include <string>

class CTiledImage;

struct LEVELSSETTINGS
{
  int nInputBlack = 0;   // 0..253
  double dGamma = 1.0;   // 0.10..9.99 once its edit loses the focus
  int nInputWhite = 255; // 2..255
  int nOutputBlack = 0;
  int nOutputWhite = 255;
  int nChannel = ADJUST_CHANNEL_ALL;
  BOOL bPreview = TRUE;
};

// The mapping: two straight pieces meeting at (black + s, (L + H) / 2), s
// the mid point's input offset; every division truncates. Not the identity
// at the defaults (1 -> 0, 128 -> 127), and H < L inverts.
int LevelsMapValue(const LEVELSSETTINGS& s, int v);
void BuildLevelsTable(const LEVELSSETTINGS& s, BYTE table[256]);

// A grey-ramp layer's first colour set as levels and back: level[first + i]
// = i x 255 / (count - 1), index[v] = (count - 1) x v / 255. FALSE (tables
// unset) for a ramp of fewer than two entries, which the commit leaves
// alone; a ramp reaching past entry 255 is cut there.
struct GREYRAMP
{
  int nFirst = 0;
  int nCount = 0;
  BYTE abLevel[256] = {}; // 0 outside the ramp
  BYTE abIndex[256] = {}; // ramp offset of a level
};
BOOL BuildGreyRamp(const CTiledImage& image, GREYRAMP* ramp);

// Levels on pixels, display palettes and grey-ramp display bytes through the
// table; grey-ramp layers commit through their ramp: p -> first +
// index[map(level[p])].
class CLevelsMap : public CToneTableMap
{
public:
  CLevelsMap(const LEVELSSETTINGS& s, const CTiledImage* image);
  void MapDisplayIndices(BYTE* indices, int count) const override;
  void MapIndices(BYTE* indices, int count) const override;

private:
  BOOL m_bRamp = FALSE;
  BYTE m_abRamp[256] = {};
};

// --- Histograms ------------------------------------------------------------------

constexpr int LEVELS_HIST_LEVEL = 0;
constexpr int LEVELS_HIST_RED = 1;
constexpr int LEVELS_HIST_GREEN = 2;
constexpr int LEVELS_HIST_BLUE = 3;

// The four histograms of the whole layer (cleared first): lightness and the
// three components of 24-bit pixels; ramp level (index for grey ramps, with
// each histogram's tallest bin inside the ramp lowered to the tallest before
// it) or grey of the palette entry, and the entry's components, for 8-bit
// layers; nothing for 1-bit layers. Steps a progress per row; FALSE when Esc
// stopped it (the bins stay as far as they got).
BOOL ComputeLevelsHistograms(CTiledImage* image, int histogram[4][256]);

// Column tops of the histogram panel for the chosen channel's bins.
void HistogramColumnTops(const int bins[256], int panelTop, int panelBottom, int tops[256]);

// --- Markers and edits -------------------------------------------------------------

// Marker ids of the drags.
constexpr int LEVELS_MARKER_NONE = 0;
constexpr int LEVELS_MARKER_OUT_BLACK = 1;
constexpr int LEVELS_MARKER_OUT_WHITE = 2;
constexpr int LEVELS_MARKER_IN_BLACK = 11;
constexpr int LEVELS_MARKER_GAMMA = 12;
constexpr int LEVELS_MARKER_IN_WHITE = 13;

int LevelToMarkerX(int value, int scaleLeft, int scaleWidth);
int MarkerXToLevel(int x, int scaleLeft, int scaleWidth);
// The gamma marker between the input markers for gamma g.
int GammaMarkerX(int blackX, int whiteX, double g);
// Nearest input marker by horizontal distance: gamma wins ties with either
// end, black wins a tie with white.
int NearestInputMarker(int x, int blackX, int gammaX, int whiteX);
// Output white when strictly nearer than output black.
int NearestOutputMarker(int x, int blackX, int whiteX);

// The drags: the new x of the dragged input marker.
int DragInputBlackX(int x, int scaleLeft, int whiteX);
int DragInputWhiteX(int x, int scaleRight, int blackX);
// Clamps x strictly between the input markers and returns the gamma it
// shows, clamped to 0.10..9.99.
double DragGamma(int* x, int blackX, int whiteX);

double ClampGamma(double g);
// "%4.2f" in the C locale.
std::string FormatGamma(double g);

// EN_CHANGE / EN_KILLFOCUS clamps of the four integer edits (ids 1102,
// 1104, 1127, 1128); other ids return the value unchanged.
int ClampLevelsEdit(int id, int value);

// What the gamma edit's change handler does with typed text: only digits
// and points stay. nRejected is the position of the last character taken
// out (-1 for none); at 0 the character is selected and nothing else
// happens, later the filtered text goes back with the caret there.
struct GAMMAEDIT
{
  std::string strText; // what the edit holds afterwards
  int nRejected = -1;
  BOOL bSelectFirst = FALSE;
  BOOL bRewrite = FALSE;
  BOOL bGammaValid = FALSE; // the text's value lies in 0.1..9.99
  double dGamma = 0.0;      // the text's value
};
GAMMAEDIT FilterGammaText(const std::string& text);
