// .VEC vector files: creation, records, completion, readers and drawing.
#include "tools/text/VecFile.h"

#include "imaging/PaintHost.h"
#include "tools/text/OutlineEngine.h"
#include "tools/text/OutlinePolylines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr double kDegree = 0.017453292519943295;

// Failure is sticky: after the first one, later writes and seeks return false without touching the
// file, so the disk message appears once and callers may check late.
bool WriteBytes(OUTLINECTX* ctx, const void* data, std::size_t n)
{
  if (ctx->writeFailed)
    return false;
  if (std::fwrite(data, 1, n, ctx->file) != n)
  {
    ctx->writeFailed = true;
    ctx->engine->Message(OUTLINE_MSG_DISK_OVERFLOW);
    return false;
  }
  return true;
}

bool SeekTo(OUTLINECTX* ctx, long offset, int whence = SEEK_SET)
{
  if (ctx->writeFailed)
    return false;
  // A failed seek counts as a failed write, because the next bytes would otherwise land at the
  // wrong place in the file.
  if (std::fseek(ctx->file, offset, whence) != 0)
  {
    ctx->writeFailed = true;
    ctx->engine->Message(OUTLINE_MSG_DISK_OVERFLOW);
    return false;
  }
  return true;
}

// Low byte first whatever the machine's byte order: 258 becomes 02 01 00 00 and -1 becomes four FF
// bytes.
void PutInt(BYTE* p, int v)
{
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<BYTE>(u), p[1] = static_cast<BYTE>(u >> 8), p[2] = static_cast<BYTE>(u >> 16),
  p[3] = static_cast<BYTE>(u >> 24);
}

int GetInt(const BYTE* p)
{
  return static_cast<int>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                          static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// The file's size, -1 when it cannot be told.
std::int64_t FileSize(FILE* file)
{
  // Leaves the position at the end of the file; callers must seek before reading on.
  if (std::fseek(file, 0, SEEK_END) != 0)
    return -1;
  const long size = std::ftell(file);
  return size < 0 ? -1 : size;
}

bool ReadAt(FILE* file, long offset, void* dst, std::size_t n)
{
  return std::fseek(file, offset, SEEK_SET) == 0 && std::fread(dst, 1, n, file) == n;
}

} // namespace

// Entry 0 of the colour list holds the count in its low seven bits and, in bit 0x80, whether the
// list names exceptions. {2, 5, 9} traces only 5 and 9; {0x82, 5, 9} traces everything else.
// Without a list, every colour is traced.
void BuildTracedTables(OUTLINECTX* ctx)
{
  int* colors = ctx->engine->m_pColors;
  static int everyColour[2] = {128, 0};
  if (!colors)
    colors = everyColour;
  // An empty list means every colour too; the engine's own list is changed in place.
  if (colors[0] == 0)
    colors[0] = 128;
  const bool allBut = (colors[0] & 0x80) != 0;
  const int n = colors[0] & 0x7F;
  std::fill(std::begin(ctx->traced), std::end(ctx->traced), BYTE(allBut ? 1 : 0));
  std::fill(std::begin(ctx->tracedMarked), std::end(ctx->tracedMarked), BYTE(0));
  for (int i = 1; i <= n; ++i)
  {
    const int c = colors[i];
    // Index 63 is 319 - 256. Other values outside 0..255 are ignored, which keeps the table index
    // in range.
    if (c == OUTLINE_MARKED_VALUE)
      ctx->tracedMarked[63] = 1; // listed 319 is traced in either mode
    else if (c >= 0 && c < 256)
      ctx->traced[c] = allBut ? 0 : 1;
  }
}

// Order matters: specialCircle bounds omissible and difference bounds directionDifference, so each
// bound is settled first. specialCircle 10 with omissible 50 becomes 20 and 20; difference 80 with
// directionDifference 20 becomes 50 and 50. An angle outside 0..180 falls back to 45, not to the
// nearest limit.
void ClampOutlineParams(OUTLINEPARAMS& p)
{
  p.specialCircle = std::clamp(p.specialCircle, 20, 1000);
  if (p.omissible > p.specialCircle)
    p.omissible = p.specialCircle;
  else if (p.omissible < 3)
    p.omissible = 3;
  if (p.specialStep < 0)
    p.specialStep = 1;
  else if (p.specialStep > 100)
    p.specialStep = 100;
  if (p.difference > 50)
    p.difference = 50;
  if (p.directionDifference < p.difference)
    p.directionDifference = p.difference;
  else if (p.directionDifference > 100)
    p.directionDifference = 100;
  if (p.angle < 0 || p.angle > 180)
    p.angle = 45;
}

// Makes the early returns of CreateVectorFile close the file and free the context. What was
// already written stays on disk.
void OutlineCtxDeleter::operator()(OUTLINECTX* ctx) const
{
  FreeOutlineContext(ctx);
}

void FreeOutlineContext(OUTLINECTX* ctx)
{
  if (!ctx)
    return;
  PaintHost().SetStatusText("Freeing...");
  if (ctx->file)
    std::fclose(ctx->file);
  delete ctx;
}

OutlineCtxPtr CreateVectorFile(COutlineEngine& engine, const char* path, double difference,
                               double directionDifference, int angle, int specialCircle, int specialStep,
                               int omissible, int colour1, int colour2, int left, int top, int right, int bottom)
{
  OutlineCtxPtr ctx(new (std::nothrow) OUTLINECTX);
  if (!ctx)
  {
    engine.Message(OUTLINE_MSG_NO_MEMORY);
    return nullptr;
  }
  ctx->engine = &engine;
  ctx->file = path ? std::fopen(path, "w+b") : nullptr;
  if (!ctx->file)
  {
    engine.Message(OUTLINE_MSG_CANNOT_OPEN);
    return nullptr;
  }
  OUTLINEPARAMS p{difference, directionDifference, angle, specialCircle, specialStep, omissible};
  ClampOutlineParams(p);
  BuildTracedTables(ctx.get());
  ctx->colour1 = colour1;
  ctx->colour2 = colour2;
  ctx->left = left, ctx->top = top, ctx->right = right, ctx->bottom = bottom;
  ctx->width = right - left, ctx->height = bottom - top;
  // Must precede the scales below, which divide by width and height. This exit gives no message.
  if (ctx->width <= 0 || ctx->height <= 0)
    return nullptr;
  ctx->difference = p.difference;
  // Half a pixel above the difference, but at least 1.5: difference 2 gives 2.5, 0.3 gives 1.5.
  ctx->straightTolerance = std::max(p.difference + 0.5, 1.5);
  ctx->directionDifference = p.directionDifference;
  ctx->specialCircle = p.specialCircle;
  ctx->specialStep = p.specialStep;
  ctx->omissible = p.omissible;
  // Decides the format of the whole file: curves store four ints per step (control point and end
  // point), polygons two. Header, records and segment counts all follow this flag.
  ctx->curves = p.difference >= 0.1;
  // The threshold is the cotangent of the angle: 45 gives 1, 60 about 0.577 and 120 about -0.577.
  // At 0 and 180 the cotangent is unbounded, so the limit constant stands in; 90 is set to exactly
  // 0.
  if (p.angle == 0)
    ctx->cornerThreshold = VEC_SLOPE_LIMIT;
  else if (p.angle == 180)
    ctx->cornerThreshold = -VEC_SLOPE_LIMIT;
  else if (p.angle == 90)
    ctx->cornerThreshold = 0;
  else if (p.angle < 90)
    ctx->cornerThreshold = 1 / std::tan(p.angle * kDegree);
  else
    ctx->cornerThreshold = -std::tan((p.angle - 90) * kDegree);
  // x * sx - ox takes left to -16384 and right to 32767 - 16384 = 16383, the range that Map turns
  // back into the target rectangle; sy and oy do the same for y.
  ctx->sx = 32767.0 / ctx->width;
  ctx->ox = ctx->sx * left + 16384;
  ctx->sy = 32767.0 / ctx->height;
  ctx->oy = ctx->sy * top + 16384;

  BYTE header[VEC_HEADER_BYTES] = {};
  std::memcpy(header, "GGS", 3);
  // Marks the file as unfinished. Readers want 'U' here, which CompleteVectorFile writes last of
  // the header fields, so an aborted file is refused. The counts at 24 and 28 stay 0 until then.
  header[3] = 0xAA;
  header[4] = ctx->curves ? 2 : 1;
  PutInt(header + 8, left);
  PutInt(header + 12, top);
  PutInt(header + 16, right);
  PutInt(header + 20, bottom);
  if (engine.ImageRead(0, OUTLINE_PALETTE_OFFSET, header + 40, OUTLINE_PALETTE_BYTES) != 0)
  {
    engine.Message(OUTLINE_MSG_DATA_ERROR);
    return nullptr;
  }
  if (!WriteBytes(ctx.get(), header, sizeof header))
    return nullptr;

  PaintHost().SetStatusText("Allocating...");
  try
  {
    ctx->ring.resize(VEC_RING_POINTS);
    // Width plus 2 rounded up to a multiple of 16: 14 gives 16, 15 gives 32 and 100 gives 112. The
    // line buffers take the longer side instead of the width.
    const std::size_t rowBytes = 16 * static_cast<std::size_t>((ctx->width + 17) / 16);
    const std::size_t lineBytes = 16 * static_cast<std::size_t>((std::max(ctx->width, ctx->height) + 17) / 16);
    ctx->rowAbove.resize(rowBytes);
    ctx->markAbove.resize(rowBytes);
    ctx->rowPixels.resize(lineBytes);
    ctx->rowMarks.resize(lineBytes);
  }
  catch (const std::bad_alloc&)
  {
    engine.Message(OUTLINE_MSG_NO_MEMORY);
    return nullptr;
  }
  return ctx;
}

// Writes only 20 of the 28 head bytes; the start point must follow as the first two ints, before
// any step. Length and end offset are 0 until EndVectorRecord fills them in, which needs
// recordStart from here.
int BeginVectorRecord(OUTLINECTX* ctx)
{
  ctx->recordStart = std::ftell(ctx->file);
  ctx->startWritten = false;
  BYTE head[20];
  PutInt(head, ctx->curves ? 2 : 1);
  PutInt(head + 4, 0);
  PutInt(head + 8, 0);
  PutInt(head + 12, ctx->leftCode);
  PutInt(head + 16, ctx->rightCode);
  return WriteBytes(ctx, head, sizeof head) ? 0 : -1;
}

int WriteVectorInts(OUTLINECTX* ctx, const int* values, int count)
{
  BYTE buf[64];
  // Goes out in batches of up to 16 ints, the size of the buffer: 40 values are written as 16, 16
  // and 8. A count of 0 writes nothing and succeeds.
  while (count > 0)
  {
    const int n = std::min(count, 16);
    for (int i = 0; i < n; ++i)
      PutInt(buf + 4 * i, values[i]);
    if (!WriteBytes(ctx, buf, static_cast<std::size_t>(4 * n)))
      return -1;
    values += n;
    count -= n;
  }
  return 0;
}

int EndVectorRecord(OUTLINECTX* ctx, int* segments)
{
  if (ctx->writeFailed)
    return -1;
  const long end = std::ftell(ctx->file);
  // The length includes the head: a polygon record of three steps has 28 + 3 * 8 = 52 bytes and
  // adds (52 - 28) / 8 = 3 segments.
  const int size = static_cast<int>(end - ctx->recordStart);
  BYTE fields[8];
  PutInt(fields, size);
  PutInt(fields + 4, static_cast<int>(end));
  // The last seek returns to the end; without it the next record would overwrite this one's steps.
  if (!SeekTo(ctx, ctx->recordStart + 4) || !WriteBytes(ctx, fields, sizeof fields) || !SeekTo(ctx, end))
    return -1;
  *segments += (size - VEC_RECORD_HEAD_BYTES) / (ctx->curves ? 16 : 8);
  return 0;
}

int CompleteVectorFile(OUTLINECTX* ctx, int records, int segments, int trailer)
{
  if (ctx->writeFailed)
    return -1;
  // With nothing traced the mark stays 0xAA and the readers refuse the file, though the trailer is
  // still added. The counts go in before the mark, so 'U' is never requested for a file whose
  // counts failed to write.
  if (records > 0 && segments > 0)
  {
    BYTE counts[8];
    PutInt(counts, records);
    PutInt(counts + 4, segments);
    const BYTE u = 'U';
    if (!SeekTo(ctx, 24) || !WriteBytes(ctx, counts, sizeof counts) || !SeekTo(ctx, 3) || !WriteBytes(ctx, &u, 1))
      return -1;
  }
  BYTE word[4];
  PutInt(word, trailer);
  if (!SeekTo(ctx, 0, SEEK_END) || !WriteBytes(ctx, word, sizeof word))
    return -1;
  // Buffered bytes may reach the disk only now, so a full disk can first show here.
  if (std::fflush(ctx->file) != 0)
  {
    ctx->writeFailed = true;
    ctx->engine->Message(OUTLINE_MSG_DISK_OVERFLOW);
    return -1;
  }
  return 0;
}

// --- Readers ---------------------------------------------------------------------

int GetVectorFileKind(FILE* file)
{
  if (!file || FileSize(file) < VEC_HEADER_BYTES)
    return 0;
  BYTE head[5];
  if (!ReadAt(file, 0, head, sizeof head) || std::memcmp(head, "GGSU", 4) != 0)
    return 0;
  // The result is also the number of ints in a step: 2 for polygons, 4 for curves, 0 for anything
  // that is not a finished vector file.
  return head[4] == 1 ? 2 : head[4] == 2 ? 4 : 0;
}

int ReadVectorFileCounts(FILE* file, int* records, int* segments)
{
  if (!file)
    return -1;
  const std::int64_t size = FileSize(file);
  BYTE head[32];
  if (size < VEC_HEADER_BYTES || !ReadAt(file, 0, head, sizeof head))
    return -1;
  *records = GetInt(head + 24);
  *segments = GetInt(head + 28);
  if (*records <= 0 || *segments <= 0)
    return -1;
  // Every record holds its 28-byte head and every segment at least one step:
  // counts the file cannot hold are damage, not something to allocate for.
  const std::int64_t step = head[4] == 2 ? 16 : 8;
  // Computed in 64 bits, so large counts cannot overflow and slip through. One polygon record with
  // three segments needs 28 + 24 = 52 bytes after the header.
  if (std::int64_t(*records) * VEC_RECORD_HEAD_BYTES + std::int64_t(*segments) * step > size - VEC_HEADER_BYTES)
    return -1;
  return 0;
}

int ReadVectorFileBounds(FILE* file, int* left, int* top, int* right, int* bottom)
{
  BYTE b[16];
  if (!file || !ReadAt(file, 8, b, sizeof b))
    return -1;
  *left = GetInt(b), *top = GetInt(b + 4), *right = GetInt(b + 8), *bottom = GetInt(b + 12);
  return 0;
}

// rgb must have room for OUTLINE_PALETTE_BYTES.
int ReadVectorFilePalette(FILE* file, BYTE* rgb)
{
  return file && ReadAt(file, 40, rgb, OUTLINE_PALETTE_BYTES) ? 0 : -1;
}

namespace {

int Truncate(double v)
{
  // Coordinates from a damaged file may be far outside any DC.
  v = std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()));
  // Converting a double outside the range of int is undefined, hence the clamp first. The fraction
  // is dropped towards zero: -2.7 becomes -2.
  return static_cast<int>(v);
}

} // namespace

// The file remains the caller's and must outlive the walk. Polygon files need bounds of non-zero
// extent because Map divides by them; curve files do not use the bounds for mapping.
bool CVecFileWalk::Open(FILE* file)
{
  m_pFile = file;
  m_kind = GetVectorFileKind(file);
  int segments = 0;
  if ((m_kind != 2 && m_kind != 4) || ReadVectorFileCounts(file, &m_records, &segments) != 0 ||
      ReadVectorFileBounds(file, &m_left, &m_top, &m_right, &m_bottom) != 0 ||
      (m_kind == 2 && (m_right == m_left || m_bottom == m_top)))
    return false;
  m_size = FileSize(file);
  m_pos = VEC_HEADER_BYTES;
  m_bufferPos = m_bufferEnd = 0;
  // The header readers moved the position. From here Read runs ahead into its buffer, so nobody
  // else may move the file position during the walk.
  return std::fseek(file, VEC_HEADER_BYTES, SEEK_SET) == 0;
}

bool CVecFileWalk::Read(BYTE* dst, std::size_t n)
{
  constexpr std::size_t kBufferBytes = 1 << 16;
  while (n > 0)
  {
    // The buffer is drained before a large read goes to the file, which keeps the bytes in order:
    // asked for 70000 with 100 buffered, it copies 100 and reads 69900 directly.
    if (m_bufferPos == m_bufferEnd)
    {
      // What fills the buffer at least once goes straight to the file.
      if (n >= kBufferBytes)
        return std::fread(dst, 1, n, m_pFile) == n;
      m_buffer.resize(kBufferBytes);
      m_bufferPos = 0;
      m_bufferEnd = std::fread(m_buffer.data(), 1, kBufferBytes, m_pFile);
      if (m_bufferEnd == 0)
        return false;
    }
    const std::size_t take = std::min(n, m_bufferEnd - m_bufferPos);
    std::memcpy(dst, m_buffer.data() + m_bufferPos, take);
    m_bufferPos += take, dst += take, n -= take;
  }
  return true;
}

// Corner 0 is where left and top meet, corner 1 lies across from it along u and corner 2 along v.
// They need not form an upright rectangle, so the drawing can be turned, mirrored or slanted.
void CVecFileWalk::SetCorners(double x0, double y0, double x1, double y1, double x2, double y2)
{
  m_x0 = x0, m_y0 = y0, m_x1 = x1, m_y1 = y1, m_x2 = x2, m_y2 = y2;
}

void CVecFileWalk::Map(double u, double v, double* x, double* y) const
{
  if (m_kind == 4)
  {
    // Curves: coordinates normalised to -16384 .. 16383 over the rectangle.
    *x = (u * (m_x1 - m_x0) + v * (m_x2 - m_x0) + 16384.0 * (m_x1 + m_x2) - m_x0) / 32767;
    *y = (u * (m_y1 - m_y0) + v * (m_y2 - m_y0) + 16384.0 * (m_y1 + m_y2) - m_y0) / 32767;
    return;
  }
  // Polygons: doubled pixels against the header's bounds. Multiplied before
  // divided, so that whole pixels map onto whole pixels exactly. x and y go
  // side by side through the same operations in the same order, which gives
  // the values one at a time would give with half the divisions, the most
  // of a preview's mapping.
  using Pair = double __attribute__((vector_size(16)));
  // With bounds 10 to 20 across, u = 30 gives du = 10 and w = 20, halfway from corner 0 to corner
  // 1. The casts to double keep the differences from overflowing an int.
  const double w = 2.0 * (double(m_right) - m_left), h = 2.0 * (double(m_bottom) - m_top);
  const double du = u - 2.0 * m_left, dv = v - 2.0 * m_top;
  const Pair across = Pair{du, du} * Pair{m_x1 - m_x0, m_y1 - m_y0} / Pair{w, w};
  const Pair down = Pair{dv, dv} * Pair{m_x2 - m_x0, m_y2 - m_y0} / Pair{h, h};
  const Pair p = across + down + Pair{m_x0, m_y0};
  *x = p[0];
  *y = p[1];
}

bool CVecFileWalk::NextRecord()
{
  BYTE head[VEC_RECORD_HEAD_BYTES];
  if (m_pos + VEC_RECORD_HEAD_BYTES > m_size || !Read(head, sizeof head))
    return false;
  m_pos += VEC_RECORD_HEAD_BYTES;
  const int perStep = Curves() ? 4 : 2;
  const std::int64_t stepBytes = 4 * perStep;
  // The length field counts the head as well. A partial step is rounded up: 20 bytes left in a
  // polygon record make (20 + 7) >> 3 = 3 steps. A length no longer than the head gives none.
  const std::int64_t remaining = std::int64_t(GetInt(head + 4)) - VEC_RECORD_HEAD_BYTES;
  // stepBytes is 8 or 16: a shift, not a division, for every record.
  const std::int64_t steps = remaining > 0 ? (remaining + stepBytes - 1) >> (Curves() ? 4 : 3) : 0;
  // The record's length comes from the file: it must lie inside it.
  if (m_pos + steps * stepBytes > m_size)
    return false;
  // Sized only after the check against the file's end, so a damaged length cannot ask for more
  // memory than the file has bytes.
  m_bytes.resize(static_cast<std::size_t>(steps * stepBytes));
  if (!m_bytes.empty() && !Read(m_bytes.data(), m_bytes.size()))
    return false;
  m_pos += steps * stepBytes;
  m_steps = static_cast<std::size_t>(steps);
  m_values.resize(m_steps * static_cast<std::size_t>(perStep));
  for (std::size_t i = 0; i < m_values.size(); ++i)
    m_values[i] = GetInt(m_bytes.data() + 4 * i);
  m_leftCode = GetInt(head + 12), m_rightCode = GetInt(head + 16);
  m_startX = GetInt(head + 20), m_startY = GetInt(head + 24);
  return true;
}

namespace {

// Every line of a finished file, mapped, to sink(x1, y1, x2, y2).
template <class Sink>
int WalkVectorLines(FILE* file, int x0, int y0, int x1, int y1, int x2, int y2, Sink&& sink)
{
  CVecFileWalk walk;
  if (!walk.Open(file))
    return -1;
  walk.SetCorners(x0, y0, x1, y1, x2, y2);
  // Each point mapped once: a line goes from the last point drawn to the
  // next one, and a record starting where the last one ended starts there.
  int lastX = 0, lastY = 0;
  double endU = 0, endV = 0;
  bool ended = false;
  auto lineTo = [&](double u, double v) {
    double x, y;
    walk.Map(u, v, &x, &y);
    const int X = Truncate(x), Y = Truncate(y);
    sink(lastX, lastY, X, Y);
    lastX = X, lastY = Y;
  };
  for (int i = 0; i < walk.Records(); ++i)
  {
    // Lines of earlier records have already gone to the sink when a damaged one ends the walk with
    // -1.
    if (!walk.NextRecord())
      return -1;
    double px = walk.StartX(), py = walk.StartY();
    // Compared in file coordinates, before mapping and truncation, so only a record that truly
    // continues the last one skips mapping its start.
    if (!ended || px != endU || py != endV)
    {
      double x, y;
      walk.Map(px, py, &x, &y);
      lastX = Truncate(x), lastY = Truncate(y);
    }
    for (std::size_t s = 0; s < walk.Steps(); ++s)
    {
      const int* step = walk.Step(s);
      if (!walk.Curves())
      {
        lineTo(step[0], step[1]);
        px = step[0], py = step[1];
        continue;
      }
      // A quadratic as four lines: through its middle point and a point on
      // each leg of its control polygon.
      const double cx = step[0], cy = step[1], ex = step[2], ey = step[3];
      // From (0, 0) with control point (4, 8) and end (8, 0) the lines go to (1, 2), (4, 4), (7,
      // 2) and (8, 0); only the second and last points lie on the curve.
      lineTo((3 * px + cx) / 4, (3 * py + cy) / 4);
      lineTo((px + 2 * cx + ex) / 4, (py + 2 * cy + ey) / 4);
      lineTo((cx + 3 * ex) / 4, (cy + 3 * ey) / 4);
      lineTo(ex, ey);
      px = ex, py = ey;
    }
    endU = px, endV = py, ended = true;
  }
  return 0;
}

} // namespace

int DrawVectorFile(FILE* file, int x0, int y0, int x1, int y1, int x2, int y2, int, const VecLineSink& sink)
{
  return WalkVectorLines(file, x0, y0, x1, y1, x2, y2, sink);
}

void OutlineDrawLine(int x1, int y1, int x2, int y2, CDC* dc)
{
  PaintHost().DrawDCLine(dc, x1, y1, x2, y2);
}

int DrawVectorFile(FILE* file, int x0, int y0, int x1, int y1, int x2, int y2, int, CDC* dc)
{
  // A preview is hundreds of thousands of lines: they go to the DC as
  // polylines, a batch at a time.
  CPaintHost& host = PaintHost();
  COutlinePolylines lines;
  lines.Begin([&host, dc](const POINT* points, const int* counts, int count) {
    host.DrawDCPolylines(dc, points, counts, count);
  });
  const int result =
    WalkVectorLines(file, x0, y0, x1, y1, x2, y2, [&lines](int ax, int ay, int bx, int by) { lines.Line(ax, ay, bx, by); });
  // Called whatever the walk returned, so lines gathered before a damaged record are finished too.
  lines.End();
  return result;
}
