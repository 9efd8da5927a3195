/*
 * Fills a band buffer with source pixels, each copied or mixed from a 2 by 2 square at the
 * position its sample gives. SampleJoinBand turns depth and mix into template arguments; SampleAll
 * then loads the rectangle the samples span into the caller's window and walks them with AVX2,
 * SSE2 or scalar code, as build, processor and mix allow. The scalar Sample sets the arithmetic,
 * and the vector forms must keep its order of operations or results would differ between machines.
 * Bytes of out that no sample names keep their value, so the caller can lay down a background
 * first.
 */
#include "tools/selection/JoinSample.h"

#include "tools/selection/BlockHolder.h"
#include "tools/selection/JoinMath.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Above this many pixels a band's source rectangle is not read whole (a
// strongly scaled or scattered mapping); each sample reads its own pixels.
constexpr long long kWindowCap = 1 << 21;

// p points at the sample's top left pixel. The mixes also read the pixel to the right and the row
// below, so the window must hold the full 2 by 2 square; nearest reads one pixel.
template <int Bpp, JOINMIX Mix>
inline void Sample(const JOINSAMPLE& s, const BYTE* p, std::ptrdiff_t stride, BYTE* out)
{
  BYTE* o = out + static_cast<std::size_t>(s.at) * Bpp;
  if constexpr (Mix == JOINMIX::nearest)
  {
    o[0] = p[0];
    if constexpr (Bpp == 3)
    {
      o[1] = p[1];
      o[2] = p[2];
    }
  }
  else if constexpr (Mix == JOINMIX::seam)
  {
    const BYTE *p00 = p, *p10 = p + Bpp, *p01 = p + stride, *p11 = p + stride + Bpp;
    // The sum is cut, not rounded. With wx 0.25, wy 0.5 and p00, p10, p01, p11 of 10, 20, 30, 41
    // the rows give 17.5 and 38.25, their mix 27.875, and 27 is stored.
    const double wx = s.wx, wy = s.wy;
    for (int c = 0; c < Bpp; ++c)
      o[c] = static_cast<BYTE>((1 - wy) * ((1 - wx) * p11[c] + wx * p01[c]) + wy * ((1 - wx) * p10[c] + wx * p00[c]));
  }
  else
  {
    const BYTE *p00 = p, *p10 = p + Bpp, *p01 = p + stride, *p11 = p + stride + Bpp;
    const double wx = s.wx, wy = s.wy;
    for (int c = 0; c < Bpp; ++c)
    {
      // Each row is rounded to a whole number before the rows are mixed: the values of the seam
      // example give 18 and 38 here, then 28.5 with the half added, stored as 28 where seam stores
      // 27.
      const double upper = static_cast<int>(wx * p00[c] + (1 - wx) * p10[c] + 0.5);
      const double lower = static_cast<int>(wx * p01[c] + (1 - wx) * p11[c] + 0.5);
      o[c] = static_cast<BYTE>(static_cast<int>(wy * upper + (1 - wy) * lower + 0.5));
    }
  }
}

// Every byte value as a double: a load in place of a conversion.
struct BYTEVALUES
{
  double v[256];
  BYTEVALUES()
  {
    for (int i = 0; i < 256; ++i)
      v[i] = i;
  }
};
const BYTEVALUES kValues;

#if defined(__SSE2__)
// Two samples at once, one in each lane, with the scalar Sample's
// operations in the same order, so that both give the same bytes.
template <int Bpp, JOINMIX Mix>
inline void SamplePair(const JOINSAMPLE& s0, const BYTE* p, const JOINSAMPLE& s1, const BYTE* q,
                       std::ptrdiff_t stride, BYTE* out)
{
  const double* v = kValues.v;
  const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5);
  // _mm_set_pd takes the high lane first, so s0 and p sit in the low lane, s1 and q in the high
  // one.
  const __m128d wx = _mm_set_pd(s1.wx, s0.wx), wy = _mm_set_pd(s1.wy, s0.wy);
  const __m128d iwx = _mm_sub_pd(one, wx), iwy = _mm_sub_pd(one, wy);
  BYTE* o0 = out + static_cast<std::size_t>(s0.at) * Bpp;
  BYTE* o1 = out + static_cast<std::size_t>(s1.at) * Bpp;
  for (int c = 0; c < Bpp; ++c)
  {
    const __m128d p00 = _mm_set_pd(v[q[c]], v[p[c]]);
    const __m128d p10 = _mm_set_pd(v[q[Bpp + c]], v[p[Bpp + c]]);
    const __m128d p01 = _mm_set_pd(v[q[stride + c]], v[p[stride + c]]);
    const __m128d p11 = _mm_set_pd(v[q[stride + Bpp + c]], v[p[stride + Bpp + c]]);
    __m128i r;
    if constexpr (Mix == JOINMIX::seam)
    {
      const __m128d lower = _mm_add_pd(_mm_mul_pd(iwx, p11), _mm_mul_pd(wx, p01));
      const __m128d upper = _mm_add_pd(_mm_mul_pd(iwx, p10), _mm_mul_pd(wx, p00));
      r = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(iwy, lower), _mm_mul_pd(wy, upper)));
    }
    else
    {
      const __m128d upper = _mm_cvtepi32_pd(
          _mm_cvttpd_epi32(_mm_add_pd(_mm_add_pd(_mm_mul_pd(wx, p00), _mm_mul_pd(iwx, p10)), half)));
      const __m128d lower = _mm_cvtepi32_pd(
          _mm_cvttpd_epi32(_mm_add_pd(_mm_add_pd(_mm_mul_pd(wx, p01), _mm_mul_pd(iwx, p11)), half)));
      r = _mm_cvttpd_epi32(_mm_add_pd(_mm_add_pd(_mm_mul_pd(wy, upper), _mm_mul_pd(iwy, lower)), half));
    }
    // The low integer belongs to s0, the next one to s1. Storing o1 last lets the later sample win
    // if both name the same pixel, as in the scalar loop.
    o0[c] = static_cast<BYTE>(_mm_cvtsi128_si32(r));
    o1[c] = static_cast<BYTE>(_mm_cvtsi128_si32(_mm_srli_si128(r, 4)));
  }
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORVO_JOIN_AVX2 1
// 24-bit samples with the three colours in the lanes of one vector (the
// fourth lane holds a byte not used), each lane doing its colour's
// operations of the scalar Sample in the same order.
__attribute__((target("avx2"))) inline __m256d JoinLanes(const BYTE* p)
{
  int u;
  // Pixels are three bytes apart, so p is often unaligned and memcpy does the load. It reads p[3]
  // too, which must be readable memory.
  std::memcpy(&u, p, 4);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(u)));
}

// Compiled for AVX2 whatever the build flags, so it may be called only after UseAvx2 has said yes.
// base is the address of source pixel (left, top).
template <JOINMIX Mix>
__attribute__((target("avx2"))) void SampleRunAvx2(const JOINSAMPLE* s, std::size_t n, const BYTE* base, int left,
                                                   int top, std::ptrdiff_t stride, BYTE* out)
{
  const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
  for (std::size_t k = 0; k < n; ++k, ++s)
  {
    // The window keeps spare bytes after its last row for the fourth byte.
    const BYTE* p = base + (s->y - top) * stride + static_cast<std::ptrdiff_t>(s->x - left) * 3;
    const __m256d p00 = JoinLanes(p), p10 = JoinLanes(p + 3), p01 = JoinLanes(p + stride),
                  p11 = JoinLanes(p + stride + 3);
    const __m256d wx = _mm256_set1_pd(s->wx), wy = _mm256_set1_pd(s->wy);
    const __m256d iwx = _mm256_sub_pd(one, wx), iwy = _mm256_sub_pd(one, wy);
    __m128i r;
    if constexpr (Mix == JOINMIX::seam)
    {
      const __m256d lower = _mm256_add_pd(_mm256_mul_pd(iwx, p11), _mm256_mul_pd(wx, p01));
      const __m256d upper = _mm256_add_pd(_mm256_mul_pd(iwx, p10), _mm256_mul_pd(wx, p00));
      r = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(iwy, lower), _mm256_mul_pd(wy, upper)));
    }
    else
    {
      // Rounding toward zero stands in for the scalar cast to int and back; the values stay
      // doubles for the second mix.
      const __m256d upper = _mm256_round_pd(
          _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(wx, p00), _mm256_mul_pd(iwx, p10)), half), _MM_FROUND_TO_ZERO);
      const __m256d lower = _mm256_round_pd(
          _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(wx, p01), _mm256_mul_pd(iwx, p11)), half), _MM_FROUND_TO_ZERO);
      r = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(wy, upper), _mm256_mul_pd(iwy, lower)), half));
    }
    // Every lane lies in 0 .. 255, so the saturating packs keep it.
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(r, r), r));
    BYTE* o = out + static_cast<std::size_t>(s->at) * 3;
    // Three single byte stores: a four byte store would overwrite the first colour of the next
    // pixel, which may be background no sample replaces.
    o[0] = static_cast<BYTE>(bytes);
    o[1] = static_cast<BYTE>(bytes >> 8);
    o[2] = static_cast<BYTE>(bytes >> 16);
  }
}

#endif

// A plain bool read by the sampling threads, so change it only while no band is being sampled.
bool g_bWidest = true;

bool UseAvx2()
{
#ifdef ORVO_JOIN_AVX2
  // The processor is asked once, but g_bWidest is read on each call, so switching it takes effect
  // with the next band.
  static const bool has = __builtin_cpu_supports("avx2");
  return has && g_bWidest;
#else
  return false;
#endif
}

// The pair loop holds two pointers from where at once, so where must not reload the window between
// them.
template <int Bpp, JOINMIX Mix, class Where>
void SampleEach(const std::vector<JOINSAMPLE>& samples, Where&& where, std::ptrdiff_t stride, BYTE* out)
{
  std::size_t i = 0;
#if defined(__SSE2__)
  // Nearest stays scalar because its window has no spare column or row for the pair code's
  // neighbours. Of five mixed samples, two pairs go first and the fifth falls to the loop below.
  if constexpr (Mix != JOINMIX::nearest)
    for (; i + 1 < samples.size(); i += 2)
      SamplePair<Bpp, Mix>(samples[i], where(samples[i]), samples[i + 1], where(samples[i + 1]), stride, out);
#endif
  for (; i < samples.size(); ++i)
    Sample<Bpp, Mix>(samples[i], where(samples[i]), stride, out);
}

template <int Bpp, JOINMIX Mix>
void SampleAll(CTiledImage* image, const std::vector<JOINSAMPLE>& samples, BYTE* out, CBlockHolder& window)
{
  // The rectangle's right and bottom edges are exclusive: mixed samples with x from 10 to 19 need
  // columns 10 to 20, so x1 becomes 21.
  const int extra = Mix == JOINMIX::nearest ? 1 : 2;
  int x0 = samples[0].x, x1 = x0, y0 = samples[0].y, y1 = y0;
  for (const JOINSAMPLE& s : samples)
  {
    x0 = std::min(x0, s.x);
    x1 = std::max(x1, s.x);
    y0 = std::min(y0, s.y);
    y1 = std::max(y1, s.y);
  }
  x1 += extra;
  y1 += extra;
  // The cast makes the product 64 bits wide, since a scattered band can span more pixels than an
  // int counts. 2000 by 1000 is read whole, 2000 by 1100 is not.
  if (static_cast<long long>(x1 - x0) * (y1 - y0) <= kWindowCap)
  {
    window.Load(image, x0, y0, x1, y1);
#ifdef ORVO_JOIN_AVX2
    if constexpr (Bpp == 3 && Mix != JOINMIX::nearest)
      if (UseAvx2())
      {
        SampleRunAvx2<Mix>(samples.data(), samples.size(), window.At(x0, y0), x0, y0, window.Stride(), out);
        return;
      }
#endif
    SampleEach<Bpp, Mix>(samples, [&](const JOINSAMPLE& s) { return window.At(s.x, s.y); }, window.Stride(), out);
    return;
  }
  for (const JOINSAMPLE& s : samples)
  {
    // One small load per sample is slower but bounds the memory, and gives the same bytes as the
    // whole window.
    window.Load(image, s.x, s.y, s.x + extra, s.y + extra);
    Sample<Bpp, Mix>(s, window.At(s.x, s.y), window.Stride(), out);
  }
}

template <int Bpp>
void SampleDepth(CTiledImage* image, const std::vector<JOINSAMPLE>& samples, JOINMIX mix, BYTE* out,
                 CBlockHolder& window)
{
  switch (mix)
  {
  case JOINMIX::nearest: SampleAll<Bpp, JOINMIX::nearest>(image, samples, out, window); break;
  case JOINMIX::seam: SampleAll<Bpp, JOINMIX::seam>(image, samples, out, window); break;
  case JOINMIX::rotate: SampleAll<Bpp, JOINMIX::rotate>(image, samples, out, window); break;
  }
}
} // namespace

void SampleJoinBand(CTiledImage* image, const std::vector<JOINSAMPLE>& samples, JOINMIX mix, int bpp, BYTE* out,
                    CBlockHolder& window)
{
  // SampleAll starts its bounds from samples[0], and a band wholly on the first image's side
  // arrives here empty.
  if (samples.empty())
    return;
  if (bpp == 3)
    SampleDepth<3>(image, samples, mix, out, window);
  else
    SampleDepth<1>(image, samples, mix, out, window);
}

bool AllowJoinSampleAvx2(bool allow)
{
  const bool old = g_bWidest;
  g_bWidest = allow;
  return old;
}

namespace
{
std::atomic<int> g_nJoinThreads{0};
}

// Negative counts are stored as 0, which JoinThreads reads as no setting.
int SetJoinThreads(int threads) { return g_nJoinThreads.exchange(std::max(threads, 0)); }

int JoinThreads()
{
  const int set = g_nJoinThreads.load();
  if (set > 0)
    return set;
  // hardware_concurrency may return 0 when the count is unknown; the lower bound turns that into
  // one thread. A count set explicitly is returned above without the limit of 16.
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
}
