#pragma once
// The Gaussian blur filter: a fourth-order recursive approximation of a
// Gaussian (a causal and an anticausal pass per line, summed), which costs
// the same few operations per sample whatever the radius. Pixels are 8-bit
// levels (a grey ramp's indices) or 24-bit B, G, R with the three channels
// filtered independently.
#include "platform/core/Types.h"

#include <cstddef>

class CTiledImage;

// The standard deviation for slider position r (1..100): the Gaussian falls
// to 1/255 at the distance r + 1.1.
double GaussianSigma(int radius);

// The recursive filter's constants for one sigma: causal numerators N,
// anticausal numerators M, the shared denominators D (D[0] = 0) and the
// edge constants P (causal) and Q (anticausal) that stand for the samples
// beyond a line's ends, taken equal to the end sample in the steady state.
struct GAUSSCOEFFS
{
  double N[5];
  double M[5];
  double D[5];
  double P[5];
  double Q[5];
};
GAUSSCOEFFS GaussianCoefficients(double sigma);

// Filters lanes independent lines of count samples in place, sample k of
// lane l at data[k * step + l]: lanes side by side in memory are filtered
// together, so the recursion of one does not wait for another's. The
// outputs are stored only after both passes. work holds (2 x count + 5) x lanes
// doubles. Sums are clamped to 0..255 (not a number gives 0) and truncated.
void GaussianFilterLanes(BYTE* data, int count, int lanes, std::size_t step, const GAUSSCOEFFS& c, double* work);

// One line of count samples, the k-th at src[k * step], into dst[k * step]
// (which may be src). work holds 2 x count + 5 doubles. The results are those
// of GaussianFilterLanes.
void GaussianFilterLine(const BYTE* src, BYTE* dst, int count, int step, const GAUSSCOEFFS& c, double* work);

// Filters a top-down picture in place: every column first (when columns is
// set), then every row (when rows is set). bytesPerPixel 1 or 3; rowBytes
// the distance between rows. A progress window over 2 x width x height
// steps is shown and advanced by the line length after each line; Esc there
// is not honoured.
void GaussianFilterPicture(BYTE* pixels, int width, int height, int rowBytes, int bytesPerPixel, BOOL rows,
                           BOOL columns, double sigma);

// TRUE for the layers the blur takes: 24-bit, or 8-bit with separation
// state 2 (a continuous-tone grey layer, filtered as levels).
BOOL CanGaussianBlur(const CTiledImage* image);

// Blurs the layer: every column read from it, filtered and stored in a
// working image of its size, then every row of that filtered and written
// into the layer through CPaintContext::PutSpanMasked, so that only selected
// pixels of unprotected colours change while the blur reads the layer
// outside the selection as well. No undo step is recorded. A failure part
// way through (the working image's tiles, the row writes) puts the layer's
// pixels back before it is passed on. Layers the blur does not take are
// left alone.
void GaussianBlurLayer(CTiledImage* image, double sigma);
