#pragma once
// The Tile window's values without a window: the cuts of the selected image
// in the program's unit while the window is up, the texts of its two
// numbered lists and their labels, and the tile preview's cuts: where they
// are drawn over the image, which one the cursor grabs and where a drag
// leaves it.
#include "jobs/JobLayout.h"
#include "jobs/JobTiling.h"

#include <cstddef>
#include <string>
#include <vector>

// The cuts the window opens with for the selected image, in the program's
// unit (m_nUnits: mm x 10, inch / 2.54): its tile set's columns and rows or
// one of each; the totals and overlaps rounded to two decimals.
CTileCuts JobTileDialogCuts(const CJobLayout& layout, int nUnits);
// The same cuts in centimetres, for OK.
CTileCuts JobTileCutsToCm(const CTileCuts& cuts, int nUnits);
// A value of a list ("%7.2f") and a row of it ("%d" of the entry number,
// five blanks, the value's text).
std::string JobTileListValue(double v);
std::string JobTileListRow(std::size_t index, double v);
// The label of entry index (from 0): the word (string 61454 "Column" or
// 61456 "Row"), a blank and "%d:".
std::string JobTileLabel(int wordId, std::size_t index);

// --- Tile preview ------------------------------------------------------------------
// One side of the preview: the pieces, their total and overlap (one unit),
// and the client extent along that side.
struct JOBTILEAXIS
{
  const std::vector<double>* pieces = nullptr;
  double dTotal = 0;
  double dOverlap = 0;
  int nClient = 0;
};
// Client position of cut i, between piece i and i + 1: client x
// (sum of pieces 0..i) / total.
double JobTileCutClient(const JOBTILEAXIS& axis, std::size_t i);
// The overlap in client pixels.
double JobTileOverlapClient(const JOBTILEAXIS& axis);
// The band (or line, without overlap) cut i is drawn as with NOT: client
// from..to along the axis; from == to for a line.
struct JOBTILECUTBAND
{
  int nFrom = 0, nTo = 0;
};
JOBTILECUTBAND JobTileCutBand(const JOBTILEAXIS& axis, std::size_t i);
// The cut under client position pos (within 1 pixel of its position less
// half the scaled overlap), -1 for none. The other coordinate must lie inside
// the client extent across (checked by the caller).
int JobTileCutHit(const JOBTILEAXIS& axis, double pos);
// A drag of cut i by delta client pixels: the new position of the cut (sum
// of pieces 0..i less half the overlap, moved by total x delta / client),
// held between the end of piece i - 1 (plus half the overlap after the first)
// and 1.5 overlaps before the next cut (the total less one overlap for the
// last cut).
double JobTileDraggedCut(const JOBTILEAXIS& axis, std::size_t i, double delta);
// The client position the dragged cut is drawn at.
double JobTileDraggedClient(const JOBTILEAXIS& axis, double cut);
// Release: piece i grows by what the cut moved and piece i + 1 shrinks by
// the same. False when i is no cut.
bool JobTileDropCut(std::vector<double>& pieces, double total, double overlap, int client, std::size_t i,
                    double delta);

// The part of the display image the preview shows (image pixels): the
// whole image, or for a cropped record the part it prints, its size scaled
// by the image's pixels per crop centimetre and rounded half away from zero.
struct JOBTILEPART
{
  int x = 0, y = 0, width = 0, height = 0;
};
JOBTILEPART JobTilePreviewPart(const CPlacedImage& p, int imageWidth, int imageHeight);
