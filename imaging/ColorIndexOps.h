#pragma once
// Operations on palette indices: masks of the pixels whose index is in a
// list, the share of an image such pixels cover, and whole-image colour
// merges, replacements and one-pixel region growing and shrinking. Pixels are
// one byte each; a colour list is ncolors palette indices.
#include "platform/core/Types.h"

class CTiledImage;
class CTimedProgressCtrl;

// One bit per pixel, 1 where src[i] is in the list: eight pixels per byte,
// most significant bit first, the last byte filled from its top with zeros
// after. Writes (count + 7) / 8 bytes; nothing for count <= 0.
void PackColorMask1(BYTE* dst, const BYTE* src, int count, const BYTE* colors, int ncolors);
// Two bits per pixel, 11 where src[i] is in the list, 00 otherwise: four
// pixels per byte, the last byte filled from its top. Writes (count + 3) / 4
// bytes; nothing for count <= 0.
void PackColorMask2(BYTE* dst, const BYTE* src, int count, const BYTE* colors, int ncolors);

// Percentage (0..100, rounded half up) of the image's pixels that are set (a
// 1-bit image; the list is not used) or whose index is in the list (an 8-bit
// image). Counts in 64 bits, each pixel once and row padding never. 0 for a
// 24-bit image or one without tiles.
int GetColorCoverage(CTiledImage* image, const BYTE* colors, int ncolors);

// Whole 8-bit images, tile by tile (other depths are left alone). A tile
// whose pixels change is marked written and the preview is remapped with the
// pixels; tiles never written that the change leaves white are not touched.
//
// Every pixel equal to one of colors[1] .. colors[count - 1] becomes
// colors[0]; nothing for count <= 1.
void MergeColors(CTiledImage* image, const BYTE* colors, int count);
// Every pixel equal to from[i] becomes to[i] (the first i that matches), all
// at once: from {1, 2} to {2, 1} swaps the two.
void ReplaceColors(CTiledImage* image, const BYTE* from, const BYTE* to, int count);

// One-pixel moves of region borders on an 8-bit image (other depths are left
// alone), from the rows as they were before the call. Neighbours across the
// image's edges follow its repeat (index 255 where no copy lies).
//
// ShrinkColorRegion: a pixel of the key colour whose left, right, upper or
// lower neighbour (in that order) has a listed colour takes the colour of the
// first such neighbour.
// GrowColorRegion: a pixel of a listed colour with a neighbour of the key
// colour becomes the key colour.
//
// progress, when given, is stepped to offset + y for each row y; Esc there
// throws IDS_USER_BREAK. Esc or any other failure puts back the rows already
// changed, so the image is as it was before the call.
void ShrinkColorRegion(CTiledImage* image, const BYTE* colors, int ncolors, BYTE key, CTimedProgressCtrl* progress,
                       int offset);
void GrowColorRegion(CTiledImage* image, const BYTE* colors, int ncolors, BYTE key, CTimedProgressCtrl* progress,
                     int offset);
