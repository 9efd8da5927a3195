#pragma once
// Boundary tracing of the outline engine: the stages CHK (the rectangle's
// border), GET1 (chains that start at junctions and at corners with one
// traced edge) and GET2 (closed outlines, found at their top-left vertex),
// and the walk along one outline.
//
// Vertex (x, y) is the top-left corner of pixel (x, y); its pixels are TL
// (x-1, y-1), TR (x, y-1), BL (x-1, y), BR (x, y). Directions: 1 left, 2 up,
// 4 right, 8 down. The edge left of a vertex is TL's bottom edge (mark bit
// 6), up TL's right edge (bit 7), right TR's bottom edge, down BL's right
// edge; pixels outside the rectangle count as traced everywhere.
#include "platform/core/Types.h"
#include "tools/text/VecFile.h"

#include <vector>

class COutlineEngine;

// The trace core: creates the file, runs CHK, GET1 and GET2, completes the
// file and appends the trailer word. The selection flag is cleared while it
// runs and restored on every path. Difference below 0.5 traces polygons.
int TraceToVectorFile(COutlineEngine& engine, const char* path, double difference, int omissible, int specialCircle,
                      int specialStep, int angle, double directionDifference, int colour1, int colour2, int left,
                      int top, int right, int bottom, int trailer);

// The vertex code of four reduced values (0xC1FF for every untraced one):
// 0 no boundary; 0x4n corners and diagonals with n the odd pixels (1 TL, 2
// TR, 4 BR, 8 BL); 0x50, 0x60 straight; 0x8n junctions with n the boundary
// directions.
int ClassifyVertexWindow(int tl, int tr, int bl, int br);

// The 9-bit value of a pixel (mark bit as bit 8; 0x1FF outside the
// rectangle), the value reduced to 0xC1FF when not traced, and the pixel's
// mark byte (0xC1 outside the rectangle).
int OutlinePixelValue(OUTLINECTX* ctx, int x, int y);
int OutlineReducedValue(OUTLINECTX* ctx, int value);
BYTE OutlinePixelMark(OUTLINECTX* ctx, int x, int y);
int VertexCode(OUTLINECTX* ctx, int x, int y);
bool EdgeTraced(OUTLINECTX* ctx, int x, int y, int direction);

// The leaving direction after arriving at (x, y) in direction arriving; 0 at
// a junction or without a boundary, -1 when that edge is already traced.
int NextDirection(OUTLINECTX* ctx, int arriving, int x, int y);
void MarkEdgeTraced(OUTLINECTX* ctx, int x, int y, int direction);
// GET1's start directions at a vertex (a mask of 1, 2, 4, 8).
int GetStartDirections(OUTLINECTX* ctx, int x, int y);
bool IsInnerStart(OUTLINECTX* ctx, int x, int y);

int TraceRectBorder(OUTLINECTX* ctx, int* records, int* segments);
int TraceAllBoundaries(OUTLINECTX* ctx, int* records, int* segments);
int TraceInnerBoundaries(OUTLINECTX* ctx, int* records, int* segments);
// One outline from (x, y) in direction (0: closed, from its top-left vertex):
// 0 written, -1 dropped, -2 error (reported).
int TraceRegionPolygon(OUTLINECTX* ctx, int x, int y, int direction, int* segments);
int TraceRegionCurves(OUTLINECTX* ctx, int x, int y, int direction, int* segments);

// The staircase rule over the runs of an outline (signed lengths, positive
// right or down) with their end vertices: the points to write in doubled
// pixels, collinear middles dropped.
struct OUTLINERUN
{
  int length;
  OUTLINEPOINT end;
};
std::vector<OUTLINEPOINT> PolygonPoints(const std::vector<OUTLINERUN>& runs, OUTLINEPOINT start, bool closed,
                                        int specialStep);
