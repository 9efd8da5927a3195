#include "adjust/GaussianBlur.h"

#include "adjust/FilterRestore.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace
{

// Pixel counts of large layers pass the progress window's int.
int ProgressTotal(long long steps)
{
  return int(std::min<long long>(steps, 2147483647LL));
}

} // namespace

double GaussianSigma(int radius)
{
  return (radius + 1.1) / std::sqrt(2.0 * std::log(255.0));
}

GAUSSCOEFFS GaussianCoefficients(double sigma)
{
  constexpr double a0 = 1.6803, a1 = 3.735, c0 = -0.6803, c1 = -0.2598;
  constexpr double b0 = 1.783, b1 = 1.723, w0 = 0.6318, w1 = 1.997;
  const double k = 1.0 / (sigma * std::sqrt(2.0 * std::numbers::pi));
  const double A0 = a0 * k, A1 = a1 * k, C0 = c0 * k, C1 = c1 * k;
  const double E0 = std::exp(-b0 / sigma), E1 = std::exp(-b1 / sigma);
  const double cos0 = std::cos(w0 / sigma), sin0 = std::sin(w0 / sigma);
  const double cos1 = std::cos(w1 / sigma), sin1 = std::sin(w1 / sigma);

  GAUSSCOEFFS c{};
  c.N[0] = A0 + C0;
  c.N[1] = E0 * (A1 * sin0 - (A0 + 2 * C0) * cos0) + E1 * (C1 * sin1 - (C0 + 2 * A0) * cos1);
  c.N[2] = 2 * E0 * E1 * ((A0 + C0) * cos1 * cos0 - A1 * cos1 * sin0 - C1 * cos0 * sin1) + A0 * E1 * E1 +
           C0 * E0 * E0;
  c.N[3] = E0 * E1 * E1 * (A1 * sin0 - A0 * cos0) + E1 * E0 * E0 * (C1 * sin1 - C0 * cos1);
  c.N[4] = 0;
  c.D[0] = 0;
  c.D[1] = -2 * E1 * cos1 - 2 * E0 * cos0;
  c.D[2] = E0 * E0 + E1 * E1 + 4 * cos1 * cos0 * E0 * E1;
  c.D[3] = -2 * cos0 * E0 * E1 * E1 - 2 * cos1 * E1 * E0 * E0;
  c.D[4] = E0 * E0 * E1 * E1;
  c.M[0] = 0;
  for (int i = 1; i < 5; ++i)
    c.M[i] = c.N[i] - c.D[i] * c.N[0];
  const double S = 1 + c.D[1] + c.D[2] + c.D[3] + c.D[4];
  const double sumN = c.N[0] + c.N[1] + c.N[2] + c.N[3] + c.N[4];
  const double sumM = c.M[1] + c.M[2] + c.M[3] + c.M[4];
  for (int i = 0; i < 5; ++i)
  {
    c.P[i] = c.D[i] * sumN / S;
    c.Q[i] = c.D[i] * sumM / S;
  }
  return c;
}

void GaussianFilterLine(const BYTE* src, BYTE* dst, int count, int step, const GAUSSCOEFFS& c, double* work)
{
  if (count <= 0)
    return;
  double* yp = work;
  double* ym = work + count;
  const double first = src[0];
  const double last = src[size_t(count - 1) * size_t(step)];
  auto x = [&](int i) { return double(src[size_t(i) * size_t(step)]); };

  // Causal pass. The terms of samples before the start are the edge terms;
  // lines of 4 samples and fewer run the general form throughout.
  for (int i = 0; i < std::min(count, 4); ++i)
  {
    double s = c.N[0] * x(i); // D[0] is 0: no term of the output itself
    for (int k = 1; k <= i; ++k)
      s += c.N[k] * x(i - k) - c.D[k] * yp[i - k];
    for (int k = i + 1; k <= 4; ++k)
      s += first * (c.N[k] - c.P[k]);
    yp[i] = s;
  }
  {
    const double n0 = c.N[0], n1 = c.N[1], n2 = c.N[2], n3 = c.N[3];
    const double d1 = c.D[1], d2 = c.D[2], d3 = c.D[3], d4 = c.D[4];
    for (int i = 4; i < count; ++i)
      yp[i] = n0 * x(i) + n1 * x(i - 1) + n2 * x(i - 2) + n3 * x(i - 3) - d1 * yp[i - 1] - d2 * yp[i - 2] -
              d3 * yp[i - 3] - d4 * yp[i - 4];
  }

  // Anticausal pass, from the end.
  for (int j = count - 1; j >= std::max(count - 4, 0); --j)
  {
    const int reach = count - 1 - j;
    double s = 0;
    for (int k = 1; k <= reach; ++k)
      s += c.M[k] * x(j + k) - c.D[k] * ym[j + k];
    for (int k = reach + 1; k <= 4; ++k)
      s += last * (c.M[k] - c.Q[k]);
    ym[j] = s;
  }
  {
    const double m1 = c.M[1], m2 = c.M[2], m3 = c.M[3], m4 = c.M[4];
    const double d1 = c.D[1], d2 = c.D[2], d3 = c.D[3], d4 = c.D[4];
    for (int j = count - 5; j >= 0; --j)
      ym[j] = m1 * x(j + 1) + m2 * x(j + 2) + m3 * x(j + 3) + m4 * x(j + 4) - d1 * ym[j + 1] - d2 * ym[j + 2] -
              d3 * ym[j + 3] - d4 * ym[j + 4];
  }

  for (int i = 0; i < count; ++i)
  {
    const double v = yp[i] + ym[i];
    BYTE out = 0;
    if (v > 255)
      out = 255;
    else if (v >= 0) // a NaN fails both tests and gives 0
      out = BYTE(v);
    dst[size_t(i) * size_t(step)] = out;
  }
}

void GaussianFilterPicture(BYTE* pixels, int width, int height, int rowBytes, int bytesPerPixel, BOOL rows,
                           BOOL columns, double sigma)
{
  if (!pixels || width <= 0 || height <= 0)
    return;
  const GAUSSCOEFFS c = GaussianCoefficients(sigma);
  std::vector<double> work(size_t(std::max(width, height)) * 2);
  const long long passes = (rows ? 1 : 0) + (columns ? 1 : 0);
  CTimedProgressCtrl progress(ProgressTotal(passes * width * height), "");
  long long position = 0;
  if (columns)
  {
    // Each column is gathered once into a contiguous line: filtering the
    // channels in place would walk the picture's rows once per channel and
    // pass.
    std::vector<BYTE> column(size_t(height) * size_t(bytesPerPixel));
    const size_t bpp = size_t(bytesPerPixel);
    for (int x = 0; x < width; ++x)
    {
      BYTE* top = pixels + size_t(x) * bpp;
      for (int y = 0; y < height; ++y)
        std::memcpy(column.data() + size_t(y) * bpp, top + size_t(y) * size_t(rowBytes), bpp);
      for (int ch = 0; ch < bytesPerPixel; ++ch)
        GaussianFilterLine(column.data() + ch, column.data() + ch, height, bytesPerPixel, c, work.data());
      for (int y = 0; y < height; ++y)
        std::memcpy(top + size_t(y) * size_t(rowBytes), column.data() + size_t(y) * bpp, bpp);
      progress.Step(ProgressTotal(position += height));
    }
  }
  if (rows)
    for (int y = 0; y < height; ++y)
    {
      BYTE* row = pixels + size_t(y) * size_t(rowBytes);
      for (int ch = 0; ch < bytesPerPixel; ++ch)
        GaussianFilterLine(row + ch, row + ch, width, bytesPerPixel, c, work.data());
      progress.Step(ProgressTotal(position += width));
    }
}

BOOL CanGaussianBlur(const CTiledImage* image)
{
  return image && image->m_bTilesAllocated &&
         (image->m_nBits == 24 || (image->m_nBits == 8 && image->m_nSepType == 2));
}

void GaussianBlurLayer(CTiledImage* image, double sigma)
{
  if (!CanGaussianBlur(image) || image->m_nWidth <= 0 || image->m_nHeight <= 0)
    return;
  const int W = image->m_nWidth, H = image->m_nHeight;
  const int bpp = image->GetBytesPerPixel();
  const GAUSSCOEFFS c = GaussianCoefficients(sigma);

  CTiledImage work;
  work.Create(W, H, WORD(image->m_nBits), image->m_nBits == 24 ? 0xFFFFFF : 255);
  CPaintContext::CopyImageSettings(&work, image);

  const int longest = std::max(W, H);
  std::vector<double> acc(size_t(longest) * 2);
  std::vector<BYTE> line(size_t(longest) * size_t(bpp));
  CTimedProgressCtrl progress(ProgressTotal(2LL * W * H), "");
  long long position = 0;

  // Columns: the layer's column, filtered, into the working image.
  for (int x = 0; x < W; ++x)
  {
    image->ReadColumnSpan(line.data(), x, 0, H);
    for (int ch = 0; ch < bpp; ++ch)
      GaussianFilterLine(line.data() + ch, line.data() + ch, H, bpp, c, acc.data());
    work.WriteColumnSpan(line.data(), x, 0, H);
    progress.Step(ProgressTotal(position += H));
  }

  // Rows: the working image's row, filtered, into the layer where the
  // selection and the protected colours let it.
  CFilterRestore restore(image);
  try
  {
    for (int y = 0; y < H; ++y)
    {
      work.ReadRowSpan(line.data(), y, 0, W);
      for (int ch = 0; ch < bpp; ++ch)
        GaussianFilterLine(line.data() + ch, line.data() + ch, W, bpp, c, acc.data());
      restore.Save(0, y, W);
      CPaintContext::PutSpanMasked(image, 0, y, W, line.data());
      progress.Step(ProgressTotal(position += W));
    }
  }
  catch (...)
  {
    restore.Restore();
    throw;
  }
}
