#pragma once
// The five image compute commands of Image > Compute (32904): two layers of a
// design are combined by colour into source 1, source 2 or a new layer.
//   MASK  keeps source 1 where the chosen colours of both sources meet, white
//         elsewhere;
//   AND   lays the chosen colours of source 1 over the chosen colours of
//         source 2, source 2 elsewhere;
//   OR    lays the chosen colours of source 1 over all of source 2;
//   NOT   lays them over everything of source 2 but its chosen colours;
//   MERGE puts solid colours of source 1 into a separated grey cloud-pattern
//         layer (source 2) as new one-entry colour sets.
// A colour list that is empty chooses every colour of its source. Colours are
// looked up through tables built once per command (256 entries for indexed
// sources, a small hash for true colour), never searched per pixel.
//
// None of the commands records an undo step. Source 2 is read through its
// repeat, which is switched on for the command and restored on every way
// out. A source written as the destination is put back whole (pixels,
// palette and, for MERGE, its colour sets) when Esc or a failure stops the
// command; a new layer keeps the rows done before Esc.
#include "platform/core/Types.h"

#include <memory>
#include <string>
#include <vector>

class CTiledImage;

// A colour picked into a source's list: its palette index (the low byte of
// the pick's index), its colour 0x00BBGGRR and the destination index the
// computation gives it (meaningful only after a command ran).
struct PICKEDCOLOR
{
  int nTarget = 0;
  int nIndex = 0;
  COLORREF crColor = 0;
};

// The Command combo box's order.
constexpr int COMPUTE_MASK = 0;
constexpr int COMPUTE_AND = 1;
constexpr int COMPUTE_OR = 2;
constexpr int COMPUTE_NOT = 3;
constexpr int COMPUTE_MERGE = 4;
// The Write To combo box's order.
constexpr int COMPUTE_TO_SOURCE1 = 0;
constexpr int COMPUTE_TO_SOURCE2 = 1;
constexpr int COMPUTE_TO_NEW_LAYER = 2;

// String 50 "Target image palette overflow, no change made to source 1 and
// source 2 ."
constexpr int IDS_COMPUTE_PALETTE_OVERFLOW = 50;

// Every colour-set count the layer model holds.
constexpr int COMPUTE_MAX_COLOR_SETS = 20;

// The inputs as OK finds them in the dialog. The source-1 list is the
// dialog's own: AND, OR and NOT fill it when it is empty and every command
// sets its entries' nTarget.
struct IMAGECOMPUTE
{
  CTiledImage* pSource1 = nullptr;
  CTiledImage* pSource2 = nullptr;
  int nWriteTo = COMPUTE_TO_SOURCE2;
  std::vector<PICKEDCOLOR>* pSource1Colors = nullptr;
  const std::vector<PICKEDCOLOR>* pSource2Colors = nullptr;
  int nPaletteStart = 230;
};

// What a command did and what the user is to be told.
struct COMPUTERESULT
{
  BOOL bRan = FALSE;         // rows were computed
  int nMessage = 0;          // a string-table box to show, 0 none
  std::string text;          // a box with this text (MERGE's own messages), empty none
  std::unique_ptr<CTiledImage> pNewLayer; // the new layer, for the document
};

// Runs command on the inputs. Refusals for unsuitable depths are silent
// (bRan FALSE, no message). Esc in the row loop stops a new layer with the
// rows done; for a source destination the source is put back and
// IDS_USER_BREAK is thrown. Any failure puts a source destination back and
// is rethrown (memory, file or string-id exceptions), a new layer freed.
COMPUTERESULT RunImageCompute(int command, IMAGECOMPUTE& in);

// The automatic source-1 list of AND, OR and NOT: every index source 1 uses,
// {index, colour of that palette entry}, most used first. Esc in its progress
// window ends the counting early with what was counted.
std::vector<PICKEDCOLOR> ListColorsByUse(CTiledImage* source1);

// MERGE's messages, shown as they stand whatever the language.
extern const char* const kMergeSource1Depth;   // source 1 is 24-bit
extern const char* const kMergeNoSource1Colors; // the source-1 list is empty
extern const char* const kMergeSource2NotSeparated;
extern const char* const kMergeSource2NotGrey;
extern const char* const kMergeTooManySets;    // printf format with the set count
extern const char* const kMergeWrongDestination;
extern const char* const kMergeAutoUnused;     // Auto with MERGE chosen
// MERGE with fewer free indices in source 2 than source-1 colours, in the
// language of the string tables.
std::string MergeNoFreeIndicesText();

// --- The dialog's rules ---------------------------------------------------------------

// Palette Start and Auto take input: both sources 8-bit and AND, OR or NOT.
BOOL ComputePaletteStartEnabled(int command, const CTiledImage* source1, const CTiledImage* source2);
// OK takes input (selections are list indices; a negative one counts as 0).
BOOL ComputeOkEnabled(int command, int writeTo, int source1Sel, int source2Sel, const CTiledImage* source1,
                      const CTiledImage* source2);
// A colour dragged from a strip is dropped on the waste bin: the point lies
// in the bin's rectangle enlarged by 5 pixels left and right and 10 above
// and below.
BOOL ComputeDropOnBin(const RECT& bin, POINT point);
// The entry of a strip of n cells under x (strip pixels from its left edge):
// x / (width / n), the divisor the width itself when n is 0.
int ComputeStripEntry(int x, int stripWidth, int n);
