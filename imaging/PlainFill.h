#pragma once
// Whether a span fill of the paint context writes one value blindly, and
// the fill of many runs with such a value from several threads.
#include "imaging/ScanRun.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <functional>

class CTiledImage;

// The raw pixel value CPaintContext::FillSpan(image, colour, ...) would give
// every pixel of any span when it writes that value without looking at the
// pixels or the selection (a design document is active, no selection
// counts, the image is 24-bit or its colour mask lets every colour be
// painted); -1 when FillSpan itself must paint. A caller with many spans
// inside the image may then fill them from worker threads.
std::int64_t PlainFillValue(const CTiledImage* image, int colour);

// True when every run {y, x1, x2} (ends in either order, x2 side exclusive)
// lies inside the image, where a run writes its own row and nothing else.
bool RunsInsideImage(const CTiledImage& image, const SCANRUN* runs, int n);

// Paints runs[0 .. n), inside the image, with the raw value straight into
// the tiles, batches of them on up to `threads` threads: the pixels FillSpan
// gives them with a value PlainFillValue answered. With more than one
// thread the runs must come in row order: all runs of a row then go to one
// batch, so no two threads write into one byte (1-bit rows). step(end), when given, runs on the calling thread before the
// batch that ends at run `end` is painted; what it throws stops the
// painting at the batches already handed out and goes on to the caller.
void FillPlainRuns(CTiledImage& image, const SCANRUN* runs, int n, DWORD value, int threads,
                   const std::function<void(int)>& step = nullptr);
