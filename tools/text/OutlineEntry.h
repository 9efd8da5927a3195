#pragma once
// Entry points of the outline engine that work from a seed or an open vector
// file. Each gives the selection flag and the colour list back on every path.
#include <cstdio>

class COutlineEngine;

// Traces the rectangle, or with a selection the selection's rectangle
// clipped to the layer, into a new vector file; the unselected part is saved
// to a work file, painted with a free index while tracing (the file's trailer
// word) and put back. -1 without a path, a layer or a work file.
int OutlineTraceToFile(COutlineEngine& engine, const char* path, double difference, int omissible,
                       int specialCircle, int specialStep, int angle, double directionDifference, int left, int top,
                       int right, int bottom);
// Smooth: traces the rectangle (or the selection's, as above) and paints the
// file back into it; with listed colours the marked gaps are finished after.
// With undoFile, one undo step over the rectangle grown by a pixel first.
int OutlineProcessRegion(COutlineEngine& engine, const char* path, double difference, int omissible,
                         int specialCircle, int specialStep, int angle, double directionDifference, int left,
                         int top, int right, int bottom, FILE* undoFile);
// Smooth of the seed's region: marked, traced in its former colour, painted
// back into its box and the gaps finished; the vector file is deleted. -1
// without a path or a layer, or with the seed outside the layer (nothing is
// traced or recorded then).
int OutlineProcessSelection(COutlineEngine& engine, const char* path, double difference, int omissible,
                            int specialCircle, int specialStep, int angle, double directionDifference, int seedX,
                            int seedY, FILE* undoFile);
// Paints the regions of an open vector file into the parallelogram whose
// corners (x0, y0), (x1, y1), (x2, y2) take the file's top-left, top-right and
// bottom-left corners; with undoFile, one undo step over the corners' box
// grown by 6 first. 0, or -1 without a file or when the refill fails.
int OutlineRedrawFromFile(COutlineEngine& engine, FILE* file, int x0, int y0, int x1, int y1, int x2, int y2,
                          FILE* undoFile);
// Traces the connected region of the seed pixel (same index and mark,
// 8-connected) into a new vector file; the region keeps its colour. -1
// without a path or a layer, or with the seed outside the layer (nothing is
// traced or painted then).
int OutlineTraceRegion(COutlineEngine& engine, const char* path, double difference, int omissible,
                       int specialCircle, int specialStep, int angle, double directionDifference, int seedX,
                       int seedY);
