#pragma once
// The magic wand's trace: the area a click or drag picks, as a shape mask for
// the combination with the selection.
#include "platform/core/Types.h"

#include <memory>

class CTiledImage;

// How far (client pixels) the release may lie left of or above the press and
// still count as a click: the square from press - 10 to press + 10, left and
// top included, right and bottom not.
constexpr int WAND_CLICK_REACH = 10;

// TRUE when the release point counts as a click at the press point.
BOOL IsWandClick(POINT pressClient, POINT releaseClient);

// The area around release (layer pixels): by colour around release when
// byColour (tolerance 0: the same value; else within the tolerance), else the
// area around release bounded by the colour under press. Returns the shape
// mask (8-bit, 255 outside, 0 inside) of the area's bounding rectangle *area
// (half-open), or null with *area empty when there is no area.
std::unique_ptr<CTiledImage> TraceWandShape(CTiledImage* layer, POINT press, POINT release, BOOL byColour,
                                            int tolerance, RECT* area);

// Whether the wand selects by colour: a click, or a drag that ends on the
// press point's own colour (all three bytes on 24-bit layers). Pixels outside
// the layer read as blank.
BOOL WandTracesByColour(CTiledImage* layer, POINT press, POINT release, BOOL click);
