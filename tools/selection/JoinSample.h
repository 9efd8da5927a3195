#pragma once
// The sampling half of the joins' pixel loops: a band of result pixels,
// each with its source position, read from one window over the source.
#include "platform/core/Types.h"

#include <vector>

class CBlockHolder;
class CTiledImage;

// One result pixel taken from the source: at is its pixel index in the
// band's buffer; (x, y) the source pixel, or for mixed samples the top left
// of the four mixed with weights wx, wy (see JOINMIX).
struct JOINSAMPLE
{
  int at;
  int x, y;
  double wx, wy;
};

enum class JOINMIX
{
  // Pixel (x, y) as it is.
  nearest,
  // The seam warp's bilinear mix, truncated: wx and wy weigh the left
  // column and the upper row.
  seam,
  // Rotate and join: each row mixed along x and rounded, then the two rows
  // mixed and rounded; wx and wy weigh the left column and the upper row,
  // and a weight of exactly 1 takes that pixel alone.
  rotate,
};

// Writes every sample into out (bpp bytes a pixel), reading image through a
// window the holder owns. Source pixels outside the image read 255.
void SampleJoinBand(CTiledImage* image, const std::vector<JOINSAMPLE>& samples, JOINMIX mix, int bpp, BYTE* out,
                    CBlockHolder& window);

// Whether 24-bit mixes may take the AVX2 build where the processor has it
// (the default); tests switch it off to check the SSE2 build against the
// same pixels. Returns the previous setting.
bool AllowJoinSampleAvx2(bool allow);

// Threads the joins share their result tiles out to, the calling one
// included: one a core (at most 16) by default. Tests set 1 to check the
// shared work against a single thread; 0 brings the default back. Returns
// the previous setting.
int SetJoinThreads(int threads);
int JoinThreads();
