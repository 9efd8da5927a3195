#pragma once
// The seed fill: the connected region around a clicked pixel, chosen by a
// list of boundary colours, a colour tolerance or the seed's own value, and
// painted run by run through the paint context (so the selection holds) as
// one undo step. The layer's protected and target colours are switched off
// while it paints and restored on every path out.
#include "platform/core/Types.h"

#include <string>

class CTiledImage;

// One colour of the boundary list: its palette index (8-bit layers) and RGB.
struct BOUNDARYCOLOR
{
  int nIndex = 0;
  COLORREF cr = 0;
};

// The fill's settings as the page holds them.
struct SEEDFILLSETTINGS
{
  static constexpr int kMaxBoundary = 30;
  static constexpr int kTextLimit = 965; // profile characters read
  static constexpr int kMaxTolerance = 240;

  BOUNDARYCOLOR aBoundary[kMaxBoundary];
  int nBoundaryCount = 0; // 0..kMaxBoundary
  int nTolerance = 0;     // 0 same colour, 1..240 tolerance
  int nFillIndex = 0;     // on 1- and 8-bit layers
  COLORREF crFill = 0;    // on 24-bit layers

  // The list from the profile text: the count, then red, green, blue and
  // index per entry, tokens split at blanks and commas. Only the first
  // kTextLimit characters count; the list holds the complete entries read,
  // at most the count's and at most kMaxBoundary.
  void ParseBoundary(const char* text);
  // The profile text of the list ("%0d," then "%0d %0d %0d,%0d, " each).
  std::string FormatBoundary() const;
  // Appends a background colour pick unless the list is full or holds it
  // already (by index on 8-bit layers, by colour elsewhere). TRUE when added.
  BOOL AddBoundary(COLORREF cr, int index, bool indexed);
  // Removes entry k; later entries move up.
  void RemoveBoundary(int k);
};

// What a fill did.
enum SeedFillResult
{
  SEEDFILL_NONE = 0,    // nothing traced in boundary mode: no undo step
  SEEDFILL_EMPTY = 1,   // a step opened and closed around nothing
  SEEDFILL_PAINTED = 2, // the region painted (or its runs up to an Esc)
};

// Fills the region around the seed (layer pixels, repeat space) of the
// active layer: boundary mode with a non-empty list, tolerance mode with a
// tolerance above 0, same colour otherwise. The runs are painted behind a
// progress window; Esc there stops after the current run, the undo step
// keeping the whole traced rectangle. *runs receives the number of runs
// traced when not null.
int SeedFillAt(CTiledImage& layer, POINT seed, const SEEDFILLSETTINGS& settings, int* runs = nullptr);
