#pragma once
// Correcting a layer's colours with colour adjust data
// (color/ColorAdjustFile.h), so that the corrected design, printed on the
// measured printer and scanned on the measured scanner, comes back with the
// colours it had.
//
// A channel value v selects node v / 2 when even, nodes (v - 1) / 2 and
// (v + 1) / 2 when odd; a pixel selects the box of 1, 2, 4 or 8 nodes of its
// red (i), green (j) and blue (k). A 24-bit layer is corrected pixel by
// pixel: the nodes its pixels use (bit value 4 added to the first block's
// flag) decide how far the colours outside the printer's gamut are pressed
// toward its boundary, then every pixel is mapped through the compressed
// lattice. A 1-bit or 8-bit layer keeps its indices and has its palette
// mapped through the first block as stored.
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

#include <string>

// Adds bit value 4 to the flag of every node of the pixel's box.
void MarkPixelNodes(BYTE* first, const BYTE* pixel);

// Each output channel (blue, green, red) is the mean of the box's nodes'
// colour, rounded, at most 255; flags are not looked at. source and
// destination may be the same pixel.
void MapPixelThroughLattice(const BYTE* lattice, const BYTE* source, BYTE* destination);

// One spreading step at the boundary node (i, j, k): its 3 x 3 x 3
// neighbourhood's boundary nodes end up with compression depths (byte 3 of
// their second-block entries) at most 6 apart, raising the lower one.
void SpreadCompressionDepth(const BYTE* first, BYTE* second, int i, int j, int k);

// The per-image gamut compression: first holds the stored lattice with the
// image's marks, second the boundary map. The result is left in first. False
// when the grey axis has no filled node. An entry read as a redirect counts
// only when it names a boundary node (flag 2) inside the lattice; any other
// is taken as no redirect, so crafted data never leads a read astray.
bool CompressToGamut(BYTE* first, BYTE* second);

// Corrects a layer with blocks already read (second may be null for a 1-bit
// or 8-bit layer; a 24-bit layer needs it). 0 when corrected (a layer of
// another depth is left alone), -1 when the grey axis has no filled node.
// The mapping pass changes the layer in place with no undo step; a failure
// part way puts the pixels and the palette back before passing it on.
int AdjustLayerColors(CTiledImage* layer, BYTE* first, BYTE* second);

// Reads the file chosen in the select dialog (both blocks for a 24-bit
// layer, only the first otherwise) and corrects the layer with it: 0 when
// done, -1 when a step failed without a message of its own. File and memory
// failures throw, the layer unchanged.
int AdjustImageColors(CTiledImage* layer, const std::string& path);

// The messages of the command.
inline constexpr char ADJUST_IMAGE_FAILED[] = "Failed to Adjust Image Color.";
constexpr int IDS_NO_ADJUST_FILE = 196; // "No color adjust data file."
