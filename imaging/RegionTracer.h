#pragma once
// CRegionTracer finds the connected region around a pixel of a CTiledImage and
// delivers it as horizontal runs. Pixels belong to the region by one of three
// tests: the seed's own value, "not one of these boundary colours", or "closer
// to the seed's colour than a tolerance". Neighbours are the four pixels that
// share an edge, so areas touching only at a corner stay apart.
//
// A textile design repeats, so the region does not stop at the image's edge:
// where it touches an edge it continues in the neighbouring copy of the repeat,
// and every part is reported in the coordinates of the copy through which it
// was reached. Each image pixel is reported once, through one copy only, so a
// fill painting the runs through the repeat touches every pixel at most once.
//
// One tracer lives on the caller's stack for one trace. It keeps its runs in a
// buffer of its own (nothing else paints into it), grown as needed up to a cap
// of runs. A trace that reaches the cap says so in its result: the runs are
// then only the part of the region found so far. User-interface thread only.
#include "imaging/ScanRun.h"
#include "platform/core/Types.h"

#include <memory>
#include <string>
#include <vector>

class CTiledImage;

// What a trace delivered.
enum TraceResult
{
  TRACE_EMPTY = 0,      // no region: the seed lies outside every copy, is itself outside the region,
                        // or the boundary list names the seed's colour (or, 1-bit, not the other value)
  TRACE_COMPLETE = 1,   // the whole region
  TRACE_INCOMPLETE = 2, // the run cap was reached, or memory ran out: the runs and the rectangle
                        // cover only the part found so far
  TRACE_FAILED = 3,     // reading the image failed: no runs; m_strError holds the message to show
};

class CRegionTracer
{
public:
  // The run cap the screen scratch buffer used to give (its size div 12, the
  // size of a run), or this many runs when the application has no screen buffer.
  static constexpr int kDefaultRunCap = 1 << 21;

  // runCap: the most runs one trace keeps; -1 takes the room of the
  // application's screen buffer (kDefaultRunCap without one).
  explicit CRegionTracer(int runCap = -1);
  virtual ~CRegionTracer();
  CRegionTracer(const CRegionTracer&) = delete;
  CRegionTracer& operator=(const CRegionTracer&) = delete;

  // (x, y) is the clicked point in the plane of the repeat; it may lie outside
  // the image. *out receives the bounding rectangle of the runs (right and
  // bottom exclusive), or the empty rectangle. The result is a TraceResult.

  // The pixels with the seed's stored value (bit, index, or blue, green, red).
  int TraceSameColor(RECT* out, CTiledImage* image, int x, int y);
  // The pixels whose value is not in the list: indices 0..255 on 8-bit images,
  // 0x00RRGGBB values on 24-bit images (low 24 bits), and on 1-bit images
  // exactly one value, the one the seed does not have.
  int TraceToBoundary(RECT* out, CTiledImage* image, int x, int y, const DWORD* colours, int count);
  // The pixels whose blue, green and red lie at a Euclidean distance below
  // the tolerance from the seed's (palette entries on 8-bit images); on 1-bit
  // images the seed's value. A tolerance of 0 or less gives an empty region.
  int TraceByTolerance(RECT* out, CTiledImage* image, int x, int y, double tolerance);

  int GetRunCount() const { return static_cast<int>(m_pRunEnd - m_pRunStart); }

  // After a trace: the runs {y, x1, x2 exclusive} in repeat space, sorted by
  // row, then by x1, with runs that meet end to end in a row merged. Valid
  // until the next trace or the tracer's end.
  SCANRUN* m_pRunStart = nullptr;
  SCANRUN* m_pRunEnd = nullptr;
  int m_nRunCap;                 // the most runs a trace keeps
  int m_nResult = TRACE_EMPTY;   // the TraceResult of the last trace
  std::string m_strError;        // the failure of a TRACE_FAILED trace, for the caller's message box

private:
  int Finish(int result);
  int Run(RECT* out, CTiledImage* image, int x, int y, int mode, const DWORD* colours, int count,
          double tolerance);

  std::vector<SCANRUN> m_runs;
};
