#pragma once
// Measuring a scan of the printed test card (color/TestCard.h): the card is
// found by its four black corner patches, a grid of 22 x 34 windows is laid
// between them, the middle of every patch is averaged and then marked in the
// layer (black over a bright patch, white over a dark one) so that the scan
// shows what was measured. Four reference patches tell how the card lay on
// the scanner; the patches are put back in card order and the two black
// markers dropped, leaving the 729 colour patches in colour order.
#include "color/ColorAdjustLattice.h"
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

#include <array>
#include <string>
#include <vector>

class CTimedProgressCtrl;

// The value of a block of 5 x 5 pixels (blue, green, red), 75 bytes: the
// smallest of the three channel sums, 0 to 6375.
int BlockMinChannelSum(const BYTE* block);

// The corner points of the card in a layer of width x height pixels, in the
// order top left, top right, bottom left, bottom right: for each corner the
// rings of 5 x 5 blocks around it are searched outward (ring t holds t + 1
// blocks, up to min(width, height) / 2) until a ring's darkest block has a
// value below 4000; the point is that block's top-left pixel plus (2, 2).
// False when some corner has no such block.
bool FindCardCorners(CTiledImage* layer, int width, int height, std::array<POINT, 4>* corners);

enum class CARDSCANRESULT
{
  Measured,
  NotTrueColor,   // the layer is not 24-bit: nothing changed
  CornerNotFound, // no dark corner patch: nothing changed
};
// String-table ids of the command's own messages.
constexpr int IDS_ONLY_24_BITS = 195;  // "Only Support 24 Bits"
constexpr int IDS_NO_GREY_PATCH = 197; // the scan has no filled grey node
// The message shown before the closing one, in the program's language;
// empty when there is none.
std::string CardScanMessage(CARDSCANRESULT result);

struct CARDSCAN
{
  // 748 measured patches; after a successful analysis the first 729 are the
  // colour patches in colour order (c = 81 r + 9 g + b).
  std::vector<MEASUREDCOLOR> patches;
  // The reference patches disagree about the card's orientation: the patches
  // may be in the wrong order, but they are kept.
  bool orientationDoubtful = false;
};
// The warning shown when CARDSCAN::orientationDoubtful is set: its English
// text, and its string-table id for the program's language.
inline constexpr char CARDSCAN_ORIENTATION_WARNING[] = "Test Card image may be incorrect!";
constexpr int IDS_CARD_ORIENTATION_DOUBTFUL = 62235;

// Measures the card scanned into a 24-bit layer. The layer keeps the marks of
// the windows, with no undo step; a failure part way through the marking (Esc
// in progress, stepped once per row of patches when given, or any other)
// puts the layer back as it was before passing the failure on.
CARDSCANRESULT AnalyseTestCardScan(CTiledImage* layer, CARDSCAN* scan, CTimedProgressCtrl* progress = nullptr);
