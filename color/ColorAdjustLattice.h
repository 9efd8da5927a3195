#pragma once
// Building and refining the colour adjust lattice (color/ColorAdjustFile.h
// has its layout) from the 729 colour patches measured on a scanned test
// card: each node, standing for a scanned colour, receives the nominal card
// colour whose measured colour lies nearest; holes inside the measured region
// are filled by interpolation, the lattice is smoothed, and the boundary map
// (the second block) points every node outside or near the edge of the filled
// region at the boundary node on its ray from the grey axis.
#include "platform/core/Types.h"

#include <array>
#include <span>

class CTimedProgressCtrl;

// The passes below run on up to this many threads at once, each on its
// own slab of nodes; the result is the same byte for byte for any number.
// 0 (the start) takes one per core, at most 16.
void SetAdjustLatticeThreads(int threads);

// A measured patch: the mean red, green and blue of its scanned pixels.
using MEASUREDCOLOR = std::array<double, 3>;

// Fills lattice from patches 0..728 (colour order) with distances as the
// scratch array of one float per node (squared distance in scanned-colour
// units of the point that gave a node its value). Steps progress 81 times;
// Esc there throws IDS_USER_BREAK. The lattice's colour bytes are not cleared
// here: the blocks start zeroed.
void BuildAdjustLattice(std::span<const MEASUREDCOLOR> patches, BYTE* lattice, float* distances,
                        CTimedProgressCtrl* progress);
// Offers the nominal colour to the eight nodes around the measured one.
void AssignNearestNodes(BYTE* lattice, float* distances, double red, double green, double blue,
                        const MEASUREDCOLOR& measured);
// Offers the points of one cube of patches, from its lower to its upper
// nominal corner, at 1/64 of its edge: the trilinear interpolation of the
// eight measured corners, corner[x][y][z] (x on red, y green, z blue, 1 the
// upper). Points on the lower faces only at the lower border of the cube.
void SubdivideLatticeCell(BYTE* lattice, float* distances, const std::array<double, 3>& lower,
                          const std::array<double, 3>& upper, const MEASUREDCOLOR (&corner)[2][2][2]);
// Stores the nominal colour when distance2 is smaller than the node's: the
// first point to reach a distance keeps the node.
void StoreLatticeNode(BYTE* lattice, float* distances, double distance2, int i, int j, int k, double red,
                      double green, double blue);
// Flag 1 for every node that received a value, else 0.
void MarkMeasuredNodes(BYTE* lattice, const float* distances);

// Fills empty nodes by interpolation along the axes, else the diagonals, in
// passes until one fills nothing; on return every flag is 0 or 1.
void FillEmptyNodes(BYTE* lattice);
// One smoothing pass of the interior nodes from source into destination; a
// node takes part when the low three bits of its destination flag are set.
void SmoothLattice(BYTE* destination, const BYTE* source);
// The filled part of the grey axis, nodes (n, n, n) whose flag has a bit of
// mask set: gLo to gHi, and the limits loLim = trunc(gLo + (1 - 0.8) x span),
// hiLim = trunc(gLo + 0.8 x span) that the rays' grey points keep to. False
// when no grey node is filled.
struct GREYRANGE
{
  int gLo = -1, gHi = -1, loLim = 0, hiLim = 0;
};
bool FindGreyRange(const BYTE* first, BYTE mask, GREYRANGE* range);

// A probe's lattice coordinate: trunc(v + 0.5), so that -0.73 is node 0 and a
// ray leaves the lattice only below -1.
inline int ProbeCoordinate(double v)
{
  return static_cast<int>(v + 0.5);
}

// Writes the boundary map into second and marks the first block's boundary
// nodes (2) and outer band (3). Every empty or outer-band node's entry in
// second names a node: a boundary node when it is a redirect, the node
// itself when its ray leaves the lattice or it lies on the grey axis, so no
// colour byte is ever read as a coordinate. False when the grey axis has no
// filled node.
bool BuildBoundaryMap(BYTE* first, BYTE* second);
