#pragma once
// The outline engine's module state and its raster services: the layer it
// traces (seen as one linear address space, 64 bits wide: the palette at 128,
// pixel (x, y) at 896 + y W + x), the colour list, the clip flag of the refill, the mark
// raster of the working rectangle and the progress window of the stage
// running. One COutlineEngine holds all of it; g_outlineEngine is the
// program's, and g_pOutlineImage, g_pOutlineColors, g_bOutlineNoClip and
// g_outlineMarks name its members. Tests make engines of their own.
//
// The engine shows no box: its failures (OUTLINE_MSG_*) go to the message
// sink the tool installs, and its calls answer 0 or -1. User-interface
// thread only; not re-entrant.
#include "platform/core/TimedProgress.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <functional>
#include <memory>

class CTiledImage;

// The engine's messages (string-table ids).
constexpr int OUTLINE_MSG_DISK_OVERFLOW = 203; // "Disk overflow"
constexpr int OUTLINE_MSG_DATA_ERROR = 204;    // "Data error"
constexpr int OUTLINE_MSG_NO_MEMORY = 206;     // "No enough memory"
constexpr int OUTLINE_MSG_CANNOT_OPEN = 207;   // "Cannot open file."

// Pixel values are 9 bits: the palette index and the pixel's mark bit as bit
// 8. 319 is index 63 marked: a region the engine took over.
constexpr int OUTLINE_MARKED_VALUE = 319;
// A side that is not traced, in the vector file's 16-bit colour codes (mark
// byte high, index low).
constexpr int OUTLINE_OUTSIDE_CODE = 0xC1FF;
// The trailer word when no free index painted the unselected part.
constexpr int OUTLINE_NO_FREE_INDEX = 10000;
// The mark byte of pixels outside the working rectangle: mark bit and both
// edges traced.
constexpr BYTE OUTLINE_MARK_OUTSIDE = 0xC1;
constexpr BYTE OUTLINE_MARK_BIT = 0x01;
constexpr BYTE OUTLINE_MARK_BOTTOM = 0x40; // the pixel's bottom edge is traced
constexpr BYTE OUTLINE_MARK_RIGHT = 0x80;  // the pixel's right edge is traced
constexpr BYTE OUTLINE_MARK_BITS = 0xC1;

// The linear address space of the image hooks.
constexpr int OUTLINE_PALETTE_OFFSET = 128;
constexpr int OUTLINE_PALETTE_BYTES = 768;
constexpr int OUTLINE_PIXEL_OFFSET = 896;
// The address of pixel (x, y) of a layer of the given width: 64 bits, since
// a layer may hold more than 2^31 pixels.
constexpr std::int64_t OutlinePixelOffset(int x, int y, int width)
{
  return OUTLINE_PIXEL_OFFSET + std::int64_t(y) * width + x;
}
// OutlineReadRect's fill beyond the layer's right or bottom edge.
constexpr BYTE OUTLINE_READ_FILL = 251;

// One mark byte per pixel of a rectangle in 3 bits: plane2 holds bits 7 and 6
// (four pixels a byte, first pixel in the high pair), plane1 bit 0 (eight a
// byte, first pixel in the high bit). Coordinates are layer pixels; left and
// top inclusive, right and bottom exclusive.
class COutlineMarkRaster
{
public:
  COutlineMarkRaster() = default;
  COutlineMarkRaster(const COutlineMarkRaster&) = delete;
  COutlineMarkRaster& operator=(const COutlineMarkRaster&) = delete;

  // New planes for the rectangle (corners in any order), every mark 0;
  // FALSE when they cannot be allocated (the raster is then empty).
  BOOL SetRect(int left, int top, int right, int bottom);
  // Keeps the marks of a rectangle inside the current one; with no planes it
  // is SetRect; FALSE when the rectangle is not inside or memory runs out
  // (the raster stays as it was).
  BOOL Crop(int left, int top, int right, int bottom);
  void Free();

  BOOL GetAt(int x, int y, BYTE* out) const;
  BOOL SetAt(int x, int y, int value);
  // Every mark of row y from x1 to x2 - 1 (the part inside the rectangle)
  // becomes value, a byte at a time where whole bytes are covered.
  void FillSpan(int y, int x1, int x2, BYTE value);
  // count marks of row y from the left edge (count capped at the width).
  BOOL GetRow(int y, int count, BYTE* out) const;
  BOOL PutRow(int y, int count, const BYTE* in);
  // x1..x2-1 by y1..y2-1, row after row; x1 == x2 (y1 == y2) takes that one
  // column (row).
  BOOL ReadRect(int x1, int y1, int x2, int y2, BYTE* out) const;
  BOOL WriteRect(int x1, int y1, int x2, int y2, const BYTE* in);
  // The marks at a linear address (offset - 896 = y W + x) of a layer of
  // width imageWidth: what lies outside the rectangle reads 0 and is not
  // written.
  BOOL ReadRowAt(int imageWidth, std::int64_t offset, BYTE* out, int length) const;
  BOOL WriteRowAt(int imageWidth, std::int64_t offset, const BYTE* in, int length);
  // ReadRowAt of the mark bit alone (bit 0 of each mark), for the fills.
  BOOL ReadMarkBitsAt(int imageWidth, std::int64_t offset, BYTE* out, int length) const;

  BOOL Contains(int x, int y) const { return plane1 && x >= left && x < right && y >= top && y < bottom; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }

  // Fields in the order the engine lays them out.
  std::unique_ptr<BYTE[]> plane2;
  std::unique_ptr<BYTE[]> plane1;
  int stride2 = 0;
  int stride1 = 0;
  int left = 0, top = 0, right = 0, bottom = 0;

private:
  BYTE Get(int k, int r) const;
  void Set(int k, int r, int value);
};

// The engine's progress window: a CTimedProgressCtrl over 100 units whose
// caption is the stage name.
class COutlineProgressCtrl : public CTimedProgressCtrl
{
public:
  explicit COutlineProgressCtrl(const char* caption) : CTimedProgressCtrl(100, caption) {}
  ~COutlineProgressCtrl();
};

class COutlineEngine
{
public:
  COutlineEngine();
  ~COutlineEngine();
  COutlineEngine(const COutlineEngine&) = delete;
  COutlineEngine& operator=(const COutlineEngine&) = delete;

  // --- Module state, set by the tool before a call.
  CTiledImage* m_pImage = nullptr;
  // Word 0: entry count in bits 0-6, bit 7 "every colour but the listed";
  // words 1..n: indices, or 319. Not owned.
  int* m_pColors = nullptr;
  BOOL m_bNoClip = FALSE;
  COutlineMarkRaster m_marks;
  // Where the engine's messages go (string ids); none: nothing is shown.
  std::function<void(int)> m_messageSink;
  // Repaints the active view after the engine changed the layer; the GUI
  // sets it.
  std::function<void()> m_invalidateView;

  void Message(int id) const;

  // --- Image hooks (the handle is ignored): -1 without a layer, else 0.
  int ImageWrite(int handle, std::int64_t offset, const BYTE* src, int length);
  int ImageRead(int handle, std::int64_t offset, BYTE* dst, int length);
  // Mode 0 layer, 1 client coordinates of the active view; -1 for others.
  int ReadRect(int handle, int x1, int y1, int x2, int y2, BYTE* dst, int mode);
  int GetPixel(int handle, int x, int y, int mode);

  // --- Progress: one window at a time, scaled to the stage's total.
  void ProgressBegin(int code, int total);
  // -1 closes the window; a position above the total is ignored.
  void ProgressStep(int pos);
  void ProgressSetText(const char* text);
  const COutlineProgressCtrl* Progress() const { return m_progress.get(); }

private:
  std::unique_ptr<COutlineProgressCtrl> m_progress;
  int m_nProgressTotal = 0;
  char m_szProgressText[64] = {};
};

// The program's engine and the names of its state.
extern COutlineEngine g_outlineEngine;
extern CTiledImage*& g_pOutlineImage;
extern int*& g_pOutlineColors;
extern BOOL& g_bOutlineNoClip;
extern COutlineMarkRaster& g_outlineMarks;

// The hooks over the program's engine.
int OutlineImageWrite(int handle, std::int64_t offset, const BYTE* src, int length);
int OutlineImageRead(int handle, std::int64_t offset, BYTE* dst, int length);
int OutlineReadRect(int handle, int x1, int y1, int x2, int y2, BYTE* dst, int mode);
int OutlineGetPixel(int handle, int x, int y, int mode);

// Allocation helpers: n x 16 bytes (0, or -1 when memory runs out), freed by
// OutlineFree; n KB (null on failure).
int OutlineAlloc16(int n, void** out);
void OutlineFree(void* p);
void* OutlineAllocKB(int n);
void OutlineCopyBytes(void* dst, int dstOffset, const void* src, int srcOffset, int length);
