#pragma once
// Whether a span fill of the paint context writes one value blindly.
#include <cstdint>

class CTiledImage;

// The raw pixel value CPaintContext::FillSpan(image, colour, ...) would give
// every pixel of any span when it writes that value without looking at the
// pixels or the selection (a design document is active, no selection
// counts, the image is 24-bit or its colour mask lets every colour be
// painted); -1 when FillSpan itself must paint. A caller with many spans
// inside the image may then fill them from worker threads.
std::int64_t PlainFillValue(const CTiledImage* image, int colour);
