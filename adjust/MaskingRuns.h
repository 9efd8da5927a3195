#pragma once
// Masking run lists: the band of a repeating design between a masking line
// and its repeat copy one repeat further on (below a horizontal line, right
// of a vertical one), row by row, as a layer carries it (list 0 from a
// horizontal line, list 1 from a vertical one). A record is {x, y, length}:
// length pixels of row y from x, in layer pixels, possibly outside the image.
// The layer keeps the records in SCANRUN's three fields by position, as the
// image files hold them; MaskRunX / MaskRunY / MaskRunLength read them.
#include "adjust/MaskingLine.h"
#include "imaging/ScanRun.h"
#include "platform/core/Types.h"

#include <vector>

class CTiledImage;

inline SCANRUN MakeMaskRun(int x, int y, int length) { return SCANRUN{x, y, length}; }
inline int MaskRunX(const SCANRUN& r) { return r.y; }
inline int MaskRunY(const SCANRUN& r) { return r.x1; }
inline int MaskRunLength(const SCANRUN& r) { return r.x2; }

// What a build takes of the line and the layer.
struct MASKBUILD
{
  int nDirection = MASKING_HORIZONTAL;
  RECT rcBoundary = {0, 0, 0, 0}; // right and bottom inclusive
  int nPenWidth = 1;              // the width the line is stamped with
  int nWidth = 0, nHeight = 0;    // the layer's
  int nRepeatType = 1;
  int nDropNum = 1, nDropDen = 1;
};

// The band's records for the line's pixels (RasterizeMaskingLine) in tracer
// order. The line and its copy are stamped with dots of the pen width on a
// 1-bit working image as large as the boundary, at every repeat offset that
// reaches into it, so the band stays closed whatever the boundary's size;
// the seed is searched down (right) from the line's lowest (rightmost)
// point. *seed is FALSE when none was found: then there is no band. Esc
// while the band is painted (the progress) shortens it. Throws
// CMemoryException when the working image or the records cannot be held;
// the layer is not touched.
std::vector<SCANRUN> BuildMaskRuns(const std::vector<POINT>& pixels, const MASKBUILD& build, BOOL* seed);

// The layer's list (0 or 1) replaced by runs (none when empty); the layer
// counts as modified.
void SetMaskRuns(CTiledImage* layer, int list, const std::vector<SCANRUN>& runs);
// Frees list; the modified flag is set only when a list existed.
void DeleteMaskRuns(CTiledImage* layer, int list);
// A deep copy of source's list into target (none when source has none);
// target counts as modified. Throws CMemoryException with target left without
// a list.
void CopyMaskRuns(CTiledImage* target, const CTiledImage* source, int list);

// The boundary a layer's lists give: (0, 0, width - 1, height - 1), its left
// and right from the horizontal list's extent, its top and bottom from the
// vertical list's first and last rows.
RECT BoundaryFromMaskRuns(const CTiledImage* layer);
