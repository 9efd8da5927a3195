#pragma once
// .VEC vector files: the outlines one trace found in a rectangle of a layer,
// with the layer's palette. Binary, little-endian, C streams.
//
// Header (808 bytes):
//   0   3    "GGS"
//   3   1    0xAA while written; 'U' once a trace completed with records
//   4   1    version: 1 polygons, 2 curves
//   5   3    zero
//   8   16   int32 left, top (inclusive), right, bottom (exclusive)
//   24  4    int32 record count   (0 until completed)
//   28  4    int32 segment count  (0 until completed)
//   32  8    zero
//   40  768  palette: 256 x red, green, blue
// Records from 808; after the last one an int32 trailer word: the index the
// refill must not paint, or 10000.
//
// Record:
//   0   int32 kind (1 polygon, 2 curve)
//   4   int32 length from the kind word to the record's end
//   8   int32 file offset of the record's end
//   12  int32 left colour code, 16 int32 right colour code
//   20  int32 start x, 24 int32 start y
//   28  kind 1: (x, y) per further point, in doubled layer pixels;
//       kind 2: (control x, control y, end x, end y) per quadratic, in
//       coordinates normalised to -16384 .. 16383 over the rectangle.
// The border records carry the lengths 30 / 38 that stored files carry (not
// their sizes 36 / 44); nothing relies on their end offsets.
#include "platform/core/Types.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

class CDC;
class COutlineEngine;

constexpr int VEC_HEADER_BYTES = 808;
constexpr int VEC_RECORD_HEAD_BYTES = 28;
constexpr int VEC_RING_POINTS = 2000;
constexpr double VEC_SLOPE_LIMIT = 9999999999.9;

struct OUTLINEPOINT
{
  int x;
  int y;
};

// The working record of one trace.
struct OUTLINECTX
{
  COutlineEngine* engine = nullptr;
  // Parameters, clamped.
  double difference = 0;        // fitting tolerance (pixels); below 0.1: polygons
  double straightTolerance = 0; // max(difference + 0.5, 1.5)
  double directionDifference = 0;
  double cornerThreshold = 0; // cot(Direction Angle)
  int specialCircle = 0, specialStep = 0, omissible = 0;
  bool curves = false;
  // File coordinates of curve records: X = round(sx x - ox).
  double sx = 0, ox = 0, sy = 0, oy = 0;
  FILE* file = nullptr;
  int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
  BYTE traced[256] = {};      // unmarked pixels: 1 when the index is traced
  BYTE tracedMarked[256] = {}; // marked pixels: only entry 63 can be 1
  int colour1 = 0, colour2 = 0; // 9-bit values
  // The point ring (vertices of the outline being fitted).
  std::vector<OUTLINEPOINT> ring;
  int head = 0, tail = -1, count = 0;
  // Row buffers of the border stage and the scans.
  std::vector<BYTE> rowAbove, markAbove, rowPixels, rowMarks;
  // The record being written.
  bool startWritten = false;
  long recordStart = 0;
  int recordBytes = 0;
  int leftCode = 0, rightCode = 0;
  // Fitter state carried between ring fillings: bit 0 start point and slope
  // stored, bit 1 closing point and slope stored.
  int fitFlags = 0;
  double startX = 0, startY = 0, startSlope = 0;
  double closeX = 0, closeY = 0, closeSlope = 0;
  // Polygon writer: the points held back.
  int heldCount = 0;
  OUTLINEPOINT held[2] = {};
  // A block cache of the layer's pixels for the walks.
  struct BLOCK
  {
    int bx = -1, by = -1;
    std::vector<BYTE> pixels;
  };
  std::vector<BLOCK> blocks;
  bool writeFailed = false;
};

struct OutlineCtxDeleter
{
  void operator()(OUTLINECTX* ctx) const;
};
using OutlineCtxPtr = std::unique_ptr<OUTLINECTX, OutlineCtxDeleter>;

// Opens the file, clamps the parameters, builds the trace record and writes
// the header; null on failure (the engine's message shown, none for an
// empty rectangle).
OutlineCtxPtr CreateVectorFile(COutlineEngine& engine, const char* path, double difference,
                               double directionDifference, int angle, int specialCircle, int specialStep,
                               int omissible, int colour1, int colour2, int left, int top, int right, int bottom);
// The traced-index tables of ctx->engine's colour list (none or a count of 0:
// every colour).
void BuildTracedTables(OUTLINECTX* ctx);
// Shows "Freeing...", closes the file and frees the record.
void FreeOutlineContext(OUTLINECTX* ctx);

// The clamps of the trace parameters, in the order they are applied.
struct OUTLINEPARAMS
{
  double difference;
  double directionDifference;
  int angle;
  int specialCircle;
  int specialStep;
  int omissible;
};
void ClampOutlineParams(OUTLINEPARAMS& p);

// Record writing: the head (kind, placeholders, codes), the start point and
// the finishing of length and end offset. -1 after a failed write (message
// "Disk overflow" shown once).
int BeginVectorRecord(OUTLINECTX* ctx);
int WriteVectorInts(OUTLINECTX* ctx, const int* values, int count);
int EndVectorRecord(OUTLINECTX* ctx, int* segments);
// Completion: the counts and the 'U' when both are positive, then the
// trailer word at the end.
int CompleteVectorFile(OUTLINECTX* ctx, int records, int segments, int trailer);

// Readers. They check what the header claims against the file's size first:
// a truncated or damaged file gives -1 (kind 0).
int GetVectorFileKind(FILE* file);
int ReadVectorFileCounts(FILE* file, int* records, int* segments);
int ReadVectorFileBounds(FILE* file, int* left, int* top, int* right, int* bottom);
int ReadVectorFilePalette(FILE* file, BYTE* rgb);

// The walk over a finished file's records that the drawing and the refill
// share: the header checked against the file, the map of file coordinates
// onto three corners, and each record read whole once its length is known to
// lie inside the file.
class CVecFileWalk
{
public:
  // false unless the file is finished (kind 2 or 4, counts it can hold,
  // polygon bounds of some width and height); the walk then starts at the
  // first record.
  bool Open(FILE* file);
  bool Curves() const { return m_kind == 4; }
  int Records() const { return m_records; }
  // (x0, y0), (x1, y1), (x2, y2) take the rectangle's top-left, top-right
  // and bottom-left corners.
  void SetCorners(double x0, double y0, double x1, double y1, double x2, double y2);
  void Map(double u, double v, double* x, double* y) const;
  // Reads the next record; false at damage (a length past the file's end, a
  // short read).
  bool NextRecord();
  int LeftCode() const { return m_leftCode; }
  int RightCode() const { return m_rightCode; }
  // The record's start point and its steps in file coordinates: a step is
  // the next point (x, y) of a polygon, or (control x, control y, end x, end
  // y) of a curve.
  int StartX() const { return m_startX; }
  int StartY() const { return m_startY; }
  std::size_t Steps() const { return m_steps; }
  const int* Step(std::size_t i) const { return m_values.data() + i * (Curves() ? 4 : 2); }

private:
  // n bytes from the file through m_buffer: records are a few dozen bytes
  // each, too small to go to the file one by one.
  bool Read(BYTE* dst, std::size_t n);

  FILE* m_pFile = nullptr;
  std::vector<BYTE> m_buffer;
  std::size_t m_bufferPos = 0, m_bufferEnd = 0;
  std::int64_t m_size = 0, m_pos = 0;
  int m_kind = 0, m_records = 0;
  int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
  double m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
  int m_leftCode = 0, m_rightCode = 0, m_startX = 0, m_startY = 0;
  std::size_t m_steps = 0;
  std::vector<int> m_values;
  std::vector<BYTE> m_bytes;
};

// Every outline of a finished file as lines into the parallelogram whose
// corners (x0, y0), (x1, y1), (x2, y2) take the rectangle's top-left,
// top-right and bottom-left corners; a quadratic is drawn as four lines.
// Returns 0 when the whole file was drawn, -1 when it was not finished or
// drawing stopped at damage (the lines before it are drawn).
using VecLineSink = std::function<void(int x1, int y1, int x2, int y2)>;
int DrawVectorFile(FILE* file, int x0, int y0, int x1, int y1, int x2, int y2, int reserved, const VecLineSink& sink);
// The same onto a view's DC through the paint host.
int DrawVectorFile(FILE* file, int x0, int y0, int x1, int y1, int x2, int y2, int reserved, CDC* dc);
void OutlineDrawLine(int x1, int y1, int x2, int y2, CDC* dc);
