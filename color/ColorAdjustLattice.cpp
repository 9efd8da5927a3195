#include "color/ColorAdjustLattice.h"

#include "color/ColorAdjustFile.h"
#include "color/TestCard.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int LAST = ADJUST_SIDE - 1; // 128

std::atomic<int> g_threads{0};

int LatticeThreads()
{
  const int wanted = g_threads.load(std::memory_order_relaxed);
  if (wanted > 0)
    return wanted;
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
}

// Runs body(lo, hi) on slabs that cover 0 .. count - 1, one slab per thread,
// the calling thread taking the first. Every pass split this way writes only
// what belongs to its own slab and reads nothing another slab writes, so the
// result is the same byte for byte whatever the number of threads. The first
// failure is rethrown once all slabs are done.
void ForEachSlab(int count, const std::function<void(int, int)>& body)
{
  const int threads = std::min(LatticeThreads(), count);
  if (threads <= 1)
  {
    body(0, count);
    return;
  }
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(threads));
  auto run = [&](int t) {
    try
    {
      body(count * t / threads, count * (t + 1) / threads);
    }
    catch (...)
    {
      failures[static_cast<std::size_t>(t)] = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(threads - 1));
  for (int t = 1; t < threads; ++t)
  {
    try
    {
      workers.emplace_back(run, t);
    }
    catch (const std::system_error&)
    {
      run(t); // no thread to spare: this slab on the calling thread
    }
  }
  run(0);
  for (std::thread& worker : workers)
    worker.join();
  for (const std::exception_ptr& failure : failures)
    if (failure)
      std::rethrow_exception(failure);
}

// The blue node indices [lo, hi) one thread of the subdivision writes.
struct NODESLAB
{
  int lo = 0, hi = ADJUST_SIDE;
};

// The lower of the two nodes a measured channel value lies between, as
// AssignNearestNodes takes it; monotonic in the value.
int LowerNode(double measured)
{
  if (!(measured >= 0))
    return 0;
  if (measured >= 256)
    return LAST - 1;
  return std::min(static_cast<int>(measured) / 2, LAST - 1);
}

BYTE RoundChannel(double v)
{
  if (v > 254.6)
    return 255;
  if (v < 0)
    return 0;
  return static_cast<BYTE>(static_cast<int>(v + 0.5));
}

BYTE* NodeAt(BYTE* lattice, int i, int j, int k)
{
  return lattice + 4 * AdjustNodeIndex(i, j, k);
}

double Level(int n)
{
  return TESTCARD_LEVELS[static_cast<std::size_t>(n)];
}

MEASUREDCOLOR Mean(const MEASUREDCOLOR& a, const MEASUREDCOLOR& b)
{
  return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}

// The 27 measured points of a cube at 0, half and the whole of each edge,
// p[x][y][z], made as the corners' means in the order edges, faces, centre.
using CUBEPOINTS = MEASUREDCOLOR[3][3][3];

void SubdividePoints(const MEASUREDCOLOR (&corner)[2][2][2], CUBEPOINTS& p)
{
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y)
      for (int z = 0; z < 2; ++z)
        p[2 * x][2 * y][2 * z] = corner[x][y][z];
  for (int a = 0; a <= 2; a += 2)
    for (int b = 0; b <= 2; b += 2)
    {
      p[1][a][b] = Mean(p[0][a][b], p[2][a][b]);
      p[a][1][b] = Mean(p[a][0][b], p[a][2][b]);
      p[a][b][1] = Mean(p[a][b][0], p[a][b][2]);
    }
  for (int e = 0; e <= 2; e += 2)
  {
    p[e][1][1] = Mean(p[e][1][2], p[e][1][0]); // red fixed: the green midpoints at both blue ends
    p[1][1][e] = Mean(p[0][1][e], p[2][1][e]); // blue fixed: the green midpoints at both red ends
    p[1][e][1] = Mean(p[1][e][2], p[1][e][0]); // green fixed: the red midpoints at both blue ends
  }
  p[1][1][1] = Mean(p[1][1][0], p[1][1][2]);
}

} // namespace

void SetAdjustLatticeThreads(int threads)
{
  g_threads.store(std::max(threads, 0), std::memory_order_relaxed);
}

void StoreLatticeNode(BYTE* lattice, float* distances, double distance2, int i, int j, int k, double red,
                      double green, double blue)
{
  const std::size_t n = AdjustNodeIndex(i, j, k);
  if (!(distances[n] > distance2))
    return;
  distances[n] = static_cast<float>(distance2);
  BYTE* node = lattice + 4 * n;
  node[0] = RoundChannel(blue);
  node[1] = RoundChannel(green);
  node[2] = RoundChannel(red);
}

namespace {

void OfferToNodes(BYTE* lattice, float* distances, double red, double green, double blue,
                  const MEASUREDCOLOR& measured, NODESLAB slab)
{
  // Measured means lie in 0..255; the clamp keeps any other value's eight
  // nodes inside the lattice.
  int base[3];
  double square[3][2]; // per channel, the squared offset of the lower and the upper node
  for (int c = 0; c < 3; ++c)
  {
    base[c] = std::clamp(static_cast<int>(measured[c]) / 2, 0, LAST - 1);
    for (int d = 0; d < 2; ++d)
    {
      const double offset = 2 * (base[c] + d) - measured[c];
      square[c][d] = offset * offset;
    }
  }
  for (int di = 0; di < 2; ++di)
    for (int dj = 0; dj < 2; ++dj)
      for (int dk = 0; dk < 2; ++dk)
        if (base[2] + dk >= slab.lo && base[2] + dk < slab.hi)
          StoreLatticeNode(lattice, distances, square[0][di] + square[1][dj] + square[2][dk], base[0] + di,
                           base[1] + dj, base[2] + dk, red, green, blue);
}

void SubdivideCellInSlab(BYTE* lattice, float* distances, const std::array<double, 3>& lower,
                         const std::array<double, 3>& upper, const MEASUREDCOLOR (&corner)[2][2][2], NODESLAB slab);

} // namespace

void AssignNearestNodes(BYTE* lattice, float* distances, double red, double green, double blue,
                        const MEASUREDCOLOR& measured)
{
  OfferToNodes(lattice, distances, red, green, blue, measured, NODESLAB{});
}

void SubdivideLatticeCell(BYTE* lattice, float* distances, const std::array<double, 3>& lower,
                          const std::array<double, 3>& upper, const MEASUREDCOLOR (&corner)[2][2][2])
{
  SubdivideCellInSlab(lattice, distances, lower, upper, corner, NODESLAB{});
}

namespace {

void SubdivideCellInSlab(BYTE* lattice, float* distances, const std::array<double, 3>& lower,
                         const std::array<double, 3>& upper, const MEASUREDCOLOR (&corner)[2][2][2], NODESLAB slab)
{
  if (upper[0] - lower[0] < 0.8)
    return;
  // Every point of the cell is a mean of means of its corners, so its blue
  // lies between theirs: a cell whose nodes all lie outside the slab offers
  // nothing to it.
  double lowBlue = corner[0][0][0][2], highBlue = lowBlue;
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y)
      for (int z = 0; z < 2; ++z)
        lowBlue = std::min(lowBlue, corner[x][y][z][2]), highBlue = std::max(highBlue, corner[x][y][z][2]);
  if (LowerNode(highBlue) + 1 < slab.lo || LowerNode(lowBlue) >= slab.hi)
    return;
  CUBEPOINTS p;
  SubdividePoints(corner, p);
  double at[3][3];
  for (int c = 0; c < 3; ++c)
    at[c][0] = lower[c], at[c][1] = (lower[c] + upper[c]) / 2, at[c][2] = upper[c];
  auto offer = [&](int x, int y, int z) {
    OfferToNodes(lattice, distances, at[0][x], at[1][y], at[2][z], p[x][y][z], slab);
  };
  offer(1, 1, 1), offer(1, 1, 2), offer(1, 2, 1), offer(2, 1, 1), offer(1, 2, 2), offer(2, 2, 1), offer(2, 1, 2);
  if (lower[0] == 0)
  {
    offer(0, 1, 1), offer(0, 2, 1), offer(0, 1, 2);
    if (lower[1] == 0)
      offer(0, 0, 1);
    if (lower[2] == 0)
      offer(0, 1, 0);
  }
  if (lower[1] == 0)
  {
    offer(1, 0, 1), offer(1, 0, 2), offer(2, 0, 1);
    if (lower[2] == 0)
      offer(1, 0, 0);
  }
  if (lower[2] == 0)
    offer(1, 1, 0), offer(1, 2, 0), offer(2, 1, 0);

  static constexpr int order[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1},
                                      {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1}};
  for (const auto& o : order)
  {
    MEASUREDCOLOR sub[2][2][2];
    for (int x = 0; x < 2; ++x)
      for (int y = 0; y < 2; ++y)
        for (int z = 0; z < 2; ++z)
          sub[x][y][z] = p[o[0] + x][o[1] + y][o[2] + z];
    SubdivideCellInSlab(lattice, distances, {at[0][o[0]], at[1][o[1]], at[2][o[2]]},
                        {at[0][o[0] + 1], at[1][o[1] + 1], at[2][o[2] + 1]}, sub, slab);
  }
}

} // namespace

void BuildAdjustLattice(std::span<const MEASUREDCOLOR> patches, BYTE* lattice, float* distances,
                        CTimedProgressCtrl* progress)
{
  // The largest float below 3.4e38 as the first distance of every node.
  std::fill(distances, distances + ADJUST_NODES, std::bit_cast<float>(std::uint32_t(0x7F7FC99E)));
  auto patch = [&](int a, int b, int c) -> const MEASUREDCOLOR& {
    return patches[static_cast<std::size_t>(81 * a + 9 * b + c)];
  };
  for (int a = 0; a < 9; ++a)
    for (int b = 0; b < 9; ++b)
    {
      if (progress)
        StepOrBreak(*progress, std::max(8 * a - 9 + b, 0));
      // The cubes of one red and green step spread over the blue nodes;
      // each thread offers every point, in the one order, to its own slab
      // of them, so ties go to the same point as on one thread.
      ForEachSlab(ADJUST_SIDE, [&](int lo, int hi) {
        const NODESLAB slab{lo, hi};
        for (int c = 0; c < 9; ++c)
        {
          OfferToNodes(lattice, distances, Level(a), Level(b), Level(c), patch(a, b, c), slab);
          if (a == 0 || b == 0 || c == 0)
            continue;
          MEASUREDCOLOR corner[2][2][2];
          for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y)
              for (int z = 0; z < 2; ++z)
                corner[x][y][z] = patch(a - 1 + x, b - 1 + y, c - 1 + z);
          SubdivideCellInSlab(lattice, distances, {Level(a - 1), Level(b - 1), Level(c - 1)},
                              {Level(a), Level(b), Level(c)}, corner, slab);
        }
      });
    }
}

void MarkMeasuredNodes(BYTE* lattice, const float* distances)
{
  for (std::size_t n = 0; n < std::size_t(ADJUST_NODES); ++n)
    lattice[4 * n + 3] = distances[n] < 1000.0f ? 1 : 0;
}

namespace {

// The 14 search directions of the filling: the axes down and up, then the
// diagonal pairs, each first direction followed by its opposite.
constexpr int DIRECTIONS[14][3] = {{-1, 0, 0},  {1, 0, 0},   {0, -1, 0},  {0, 1, 0},  {0, 0, -1},
                                   {0, 0, 1},   {-1, -1, -1}, {1, 1, 1},   {1, -1, -1}, {-1, 1, 1},
                                   {-1, 1, -1}, {1, -1, 1},   {-1, -1, 1}, {1, 1, -1}};

// For one pass: per direction and node, the steps to the nearest node with
// flag exactly 1 (0 for none inside the lattice). Each table is one sweep
// that visits a node's neighbour in the direction before the node itself, so
// a pass costs 14 sweeps instead of a search of up to 128 steps per
// direction and node.
class CNearestFilled
{
public:
  CNearestFilled() : m_steps(14 * std::size_t(ADJUST_NODES)) {}

  void Update(const BYTE* lattice)
  {
    ForEachSlab(14, [&](int lo, int hi) {
      for (int d = lo; d < hi; ++d)
        Sweep(lattice, d);
    });
  }
  int Steps(int direction, std::size_t node) const
  {
    return m_steps[std::size_t(direction) * ADJUST_NODES + node];
  }

private:
  void Sweep(const BYTE* lattice, int d)
  {
    {
      const int* v = DIRECTIONS[d];
      BYTE* table = m_steps.data() + std::size_t(d) * ADJUST_NODES;
      // A coordinate that grows along the direction is swept downward.
      auto range = [](int step, int t) { return step > 0 ? LAST - t : t; };
      for (int ti = 0; ti <= LAST; ++ti)
        for (int tj = 0; tj <= LAST; ++tj)
          for (int tk = 0; tk <= LAST; ++tk)
          {
            const int i = range(v[0], ti), j = range(v[1], tj), k = range(v[2], tk);
            const int x = i + v[0], y = j + v[1], z = k + v[2];
            BYTE steps = 0;
            if (x >= 0 && y >= 0 && z >= 0 && x <= LAST && y <= LAST && z <= LAST)
            {
              const std::size_t next = AdjustNodeIndex(x, y, z);
              if (lattice[4 * next + 3] == 1)
                steps = 1;
              else if (table[next])
                steps = static_cast<BYTE>(table[next] + 1);
            }
            table[AdjustNodeIndex(i, j, k)] = steps;
          }
    }
  }

  std::vector<BYTE> m_steps;
};

// The interpolated value of an empty node from the current pass's filled
// nodes; false when nothing brackets it.
bool InterpolateNode(const BYTE* lattice, const CNearestFilled& nearest, int i, int j, int k, double value[3])
{
  const std::size_t self = AdjustNodeIndex(i, j, k);
  auto nodeAt = [&](int d, int t) {
    const int* v = DIRECTIONS[d];
    return lattice + 4 * AdjustNodeIndex(i + t * v[0], j + t * v[1], k + t * v[2]);
  };
  // Pairs of directions: the three axes (down, up), then the four diagonals.
  int first[7], second[7];
  for (int p = 0; p < 7; ++p)
    first[p] = nearest.Steps(2 * p, self), second[p] = nearest.Steps(2 * p + 1, self);
  auto smallestSpan = [&](int from, int to) {
    int m = 0;
    for (int p = from; p < to; ++p)
      if (first[p] && second[p] && (m == 0 || first[p] + second[p] < m))
        m = first[p] + second[p];
    return m;
  };
  // The diagonals count only when no axis has both neighbours.
  int from = 0, to = 3, m = smallestSpan(0, 3);
  if (m == 0)
    from = 3, to = 7, m = smallestSpan(3, 7);
  if (m == 0)
    return false;
  value[0] = value[1] = value[2] = 0;
  int used = 0;
  for (int p = from; p < to; ++p)
  {
    if (!first[p] || !second[p] || first[p] + second[p] != m)
      continue;
    const BYTE* A = nodeAt(2 * p, first[p]);
    const BYTE* B = nodeAt(2 * p + 1, second[p]);
    // Each end weighted by the distance to the other end; on an axis this
    // is lo x (hi - x) / m + hi x (x - lo) / m.
    for (int c = 0; c < 3; ++c)
      value[c] += double(A[c]) * second[p] / m + double(B[c]) * first[p] / m;
    ++used;
  }
  for (int c = 0; c < 3; ++c)
    value[c] /= used;
  return true;
}

} // namespace

void FillEmptyNodes(BYTE* lattice)
{
  CNearestFilled nearest;
  for (bool changed = true; changed;)
  {
    nearest.Update(lattice);
    // A pass reads only nodes of flag 1, which it never writes.
    std::atomic<bool> filledAny{false};
    ForEachSlab(ADJUST_SIDE, [&](int lo, int hi) {
      bool filled = false;
      for (int i = lo; i < hi; ++i)
        for (int j = 0; j <= LAST; ++j)
          for (int k = 0; k <= LAST; ++k)
          {
            BYTE* node = NodeAt(lattice, i, j, k);
            if (node[3] == 1)
              continue;
            double value[3];
            if (!InterpolateNode(lattice, nearest, i, j, k, value))
              continue;
            for (int c = 0; c < 3; ++c)
              node[c] = RoundChannel(value[c]);
            node[3] = 2;
            filled = true;
          }
      if (filled)
        filledAny.store(true, std::memory_order_relaxed);
    });
    changed = filledAny.load();
    if (changed)
      for (std::size_t n = 0; n < std::size_t(ADJUST_NODES); ++n)
        if (lattice[4 * n + 3] == 2)
          lattice[4 * n + 3] = 1;
  }
}

void SmoothLattice(BYTE* destination, const BYTE* source)
{
  static constexpr int pairs[13][3] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},  {1, -1, 0},
                                       {1, 0, 1},  {1, 0, -1}, {0, 1, 1},  {0, 1, -1}, {1, 1, 1},
                                       {1, 1, -1}, {1, -1, 1}, {1, -1, -1}};
  // A node that takes part gets the source's flag. In node order a
  // neighbour before the node has therefore been given it already when the
  // node asks whether the neighbour takes part, one after has not: both
  // answers are worked out from the flags as they were, so that slabs of
  // nodes can be smoothed at once.
  std::vector<BYTE> before(static_cast<std::size_t>(ADJUST_NODES)), given(static_cast<std::size_t>(ADJUST_NODES));
  for (int i = 0; i <= LAST; ++i)
    for (int j = 0; j <= LAST; ++j)
      for (int k = 0; k <= LAST; ++k)
      {
        const std::size_t n = AdjustNodeIndex(i, j, k);
        const bool took = (destination[4 * n + 3] & 7) != 0;
        const bool interior = i > 0 && j > 0 && k > 0 && i < LAST && j < LAST && k < LAST;
        before[n] = took;
        given[n] = interior && took ? (source[4 * n + 3] & 7) != 0 : took;
      }
  ForEachSlab(LAST - 1, [&](int lo, int hi) {
    for (int i = lo + 1; i < hi + 1; ++i)
      for (int j = 1; j < LAST; ++j)
        for (int k = 1; k < LAST; ++k)
        {
          const std::size_t n = AdjustNodeIndex(i, j, k);
          if (!before[n])
            continue;
          auto takesPart = [&](int x, int y, int z) {
            const std::size_t m = AdjustNodeIndex(x, y, z);
            return (m < n ? given[m] : before[m]) != 0;
          };
          double sum[3] = {double(source[4 * n]), double(source[4 * n + 1]), double(source[4 * n + 2])};
          int d = 0;
          for (const auto& o : pairs)
          {
            if (!takesPart(i + o[0], j + o[1], k + o[2]) || !takesPart(i - o[0], j - o[1], k - o[2]))
              continue;
            const BYTE* a = source + 4 * AdjustNodeIndex(i + o[0], j + o[1], k + o[2]);
            const BYTE* b = source + 4 * AdjustNodeIndex(i - o[0], j - o[1], k - o[2]);
            for (int c = 0; c < 3; ++c)
              sum[c] += double(a[c]) + double(b[c]);
            ++d;
          }
          for (int c = 0; c < 3; ++c)
            destination[4 * n + c] = static_cast<BYTE>(std::min(static_cast<int>(sum[c] / (2 * d + 1) + 0.5), 255));
          destination[4 * n + 3] = source[4 * n + 3];
        }
  });
}

bool FindGreyRange(const BYTE* first, BYTE mask, GREYRANGE* range)
{
  GREYRANGE r;
  for (int n = 0; n <= LAST; ++n)
    if (first[4 * AdjustNodeIndex(n, n, n) + 3] & mask)
    {
      if (r.gLo < 0)
        r.gLo = n;
      r.gHi = n;
    }
  if (r.gLo < 0)
    return false;
  const int span = r.gHi - r.gLo;
  r.hiLim = static_cast<int>(r.gLo + 0.8 * span);
  // 1 - 0.8 in double is a little below 0.2.
  r.loLim = static_cast<int>(r.gLo + (1 - 0.8) * span);
  *range = r;
  return true;
}

bool BuildBoundaryMap(BYTE* first, BYTE* second)
{
  GREYRANGE grey;
  if (!FindGreyRange(first, 0xFF, &grey))
    return false;
  const int loLim = grey.loLim, hiLim = grey.hiLim;
  // Entries written as redirects; only these name boundary nodes. Bytes,
  // not bits, as slabs of nodes write them at once.
  std::vector<BYTE> redirect(static_cast<std::size_t>(ADJUST_NODES));
  // Whether each node was filled before the map: the rays ask only this,
  // and a filled node's colour is never written, while its flag may become
  // 3 (still filled) in the slab that owns it.
  std::vector<BYTE> filledBefore(static_cast<std::size_t>(ADJUST_NODES));
  for (std::size_t n = 0; n < filledBefore.size(); ++n)
    filledBefore[n] = first[4 * n + 3] != 0;
  auto pointAt = [&](std::size_t n, int i, int j, int k) {
    BYTE* e = second + 4 * n;
    e[0] = static_cast<BYTE>(k), e[1] = static_cast<BYTE>(j), e[2] = static_cast<BYTE>(i);
    e[3] = first[4 * n + 3];
  };
  const double root3 = std::sqrt(3.0);
  ForEachSlab(ADJUST_SIDE, [&](int lo, int hi) {
    for (int i = lo; i < hi; ++i)
      for (int j = 0; j <= LAST; ++j)
        for (int k = 0; k <= LAST; ++k)
        {
          const std::size_t n = AdjustNodeIndex(i, j, k);
          BYTE* node = first + 4 * n;
          const BYTE before = node[3];
          const bool filled = before != 0;
          // A copy for filled nodes; an empty node names itself, which no
          // reader takes for a boundary node.
          std::copy(node, node + 4, second + 4 * n);
          if (!filled)
            pointAt(n, i, j, k);
          const int g = std::clamp(static_cast<int>(std::lround((i + j + k) / root3)), loLim, hiLim);
          const int D = std::max({std::abs(i - g), std::abs(j - g), std::abs(k - g)});
          if (D == 0)
            continue;
          const double step[3] = {double(i - g) / D, double(j - g) / D, double(k - g) / D};
          const double dir = filled ? 1 : -1;
          int q[3] = {i, j, k};
          for (int t = 1;; ++t)
          {
            int p[3];
            bool inside = true;
            for (int c = 0; c < 3; ++c)
            {
              p[c] = ProbeCoordinate(double(c == 0 ? i : c == 1 ? j : k) + dir * t * step[c]);
              inside = inside && p[c] >= 0 && p[c] <= LAST;
            }
            if (!inside)
              break;
            const std::size_t at = AdjustNodeIndex(p[0], p[1], p[2]);
            if (!filled && filledBefore[at])
            {
              const BYTE* probe = first + 4 * at;
              std::copy(probe, probe + 3, node);
              pointAt(n, p[0], p[1], p[2]);
              redirect[n] = 1;
              break;
            }
            if (filled && !filledBefore[at])
            {
              const int D2 = std::max({std::abs(q[0] - g), std::abs(q[1] - g), std::abs(q[2] - g)});
              if (0.8 * D2 < D)
              {
                pointAt(n, q[0], q[1], q[2]);
                node[3] = 3;
                redirect[n] = 1;
              }
              break;
            }
            std::copy(p, p + 3, q);
          }
        }
  });
  for (std::size_t n = 0; n < std::size_t(ADJUST_NODES); ++n)
  {
    const BYTE flag = first[4 * n + 3];
    if ((flag != 0 && flag != 3) || !redirect[n])
      continue;
    const BYTE* e = second + 4 * n;
    const std::size_t t = AdjustNodeIndex(e[2], e[1], e[0]);
    first[4 * t + 3] = 2;
    second[4 * t + 3] = 0;
  }
  return true;
}
