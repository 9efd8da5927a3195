// The pixel rules of delete noise, blur and seam colour: the thresholds of
// every mode, the worked examples, the running-sum windows against a direct
// count on random pictures, and the seam passes.
#include "adjust/NoiseFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{

// A picture given as rows of characters: '.' is 255 (white), '#' is 0,
// a digit d is d x 10 + 10 (so '9' is 100).
struct PICTURE
{
  int width = 0, height = 0;
  std::vector<BYTE> px;
  BYTE at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

PICTURE Picture(const std::vector<std::string>& rows)
{
  PICTURE p;
  p.height = int(rows.size());
  p.width = int(rows[0].size());
  for (const std::string& row : rows)
    for (char c : row)
      p.px.push_back(c == '.' ? 255 : c == '#' ? 0 : BYTE((c - '0') * 10 + 10));
  return p;
}

std::vector<BYTE> Row(const PICTURE& p, int y)
{
  return std::vector<BYTE>(p.px.begin() + y * p.width, p.px.begin() + (y + 1) * p.width);
}

PICTURE RandomPicture(int width, int height, unsigned seed, int whiteShare)
{
  PICTURE p;
  p.width = width;
  p.height = height;
  std::mt19937 random(seed);
  for (int i = 0; i < width * height; ++i)
    p.px.push_back(BYTE(int(random() % 100) < whiteShare ? 255 : random() % 256));
  return p;
}

// The window rules counted directly, pixel by pixel.
struct WINDOW
{
  int white = 0, sum = 0, count = 0, largestOther = -1;
};
WINDOW Window(const PICTURE& p, int x, int y, int n)
{
  WINDOW w;
  for (int yy = std::max(y - n, 0); yy <= std::min(y + n, p.height - 1); ++yy)
    for (int xx = std::max(x - n, 0); xx <= std::min(x + n, p.width - 1); ++xx)
    {
      const int v = p.at(xx, yy);
      ++w.count;
      w.sum += v;
      if (v == 255)
        ++w.white;
      else
        w.largestOther = std::max(w.largestOther, v);
    }
  return w;
}

std::vector<BYTE> DirectDeleteNoise(const PICTURE& p, int mode, bool average)
{
  const NOISETHRESHOLDS t = DeleteNoiseThresholds(mode);
  std::vector<BYTE> out(p.px);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
    {
      const WINDOW w = Window(p, x, y, t.n);
      BYTE& o = out[size_t(y) * size_t(p.width) + size_t(x)];
      if (w.white > t.high)
        o = 255;
      else if (p.at(x, y) == 255 && w.white < t.low && w.count > w.white)
        o = BYTE(average ? (w.sum - 255 * w.white) / (w.count - w.white) : w.largestOther);
    }
  return out;
}

std::vector<BYTE> DirectBlur(const PICTURE& p, int mode, bool outline)
{
  const int T = (2 * mode + 1) * (2 * mode + 1) / 3;
  std::vector<BYTE> out(p.px);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
    {
      const WINDOW w = Window(p, x, y, mode);
      if ((p.at(x, y) != 255 || w.white <= T) && (!outline || w.white > 0))
        out[size_t(y) * size_t(p.width) + size_t(x)] = BYTE(w.sum / w.count);
    }
  return out;
}

// The seam passes pixel by pixel: a white pixel takes the largest value of
// its plus (even pass) or square (odd pass) that is neither white nor 0,
// faded towards white by max(size - pass, 2) with Soft.
std::vector<BYTE> DirectSeam(PICTURE p, int size, bool soft)
{
  for (int pass = 0; pass < size; ++pass)
  {
    std::vector<BYTE> out(p.px);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
      {
        if (p.at(x, y) != 255)
          continue;
        int m = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
          {
            const int xx = x + dx, yy = y + dy;
            if ((pass % 2 == 0 && dx != 0 && dy != 0) || xx < 0 || yy < 0 || xx >= p.width || yy >= p.height)
              continue;
            if (p.at(xx, yy) != 255)
              m = std::max<int>(m, p.at(xx, yy));
          }
        if (m > 0)
          out[size_t(y) * size_t(p.width) + size_t(x)] =
            BYTE(soft ? std::min(m + (255 - m) / std::max(size - pass, 2), 255) : m);
      }
    p.px = out;
  }
  return p.px;
}

// Runs a filter on a copy of the picture laid out with padded rows.
template <class F>
std::vector<BYTE> Filtered(const PICTURE& p, F filter)
{
  const int stride = p.width + 3;
  std::vector<BYTE> padded(size_t(stride) * size_t(p.height), 0xEE);
  for (int y = 0; y < p.height; ++y)
    std::copy_n(p.px.begin() + y * p.width, p.width, padded.begin() + y * stride);
  filter(padded.data(), p.width, p.height, stride);
  std::vector<BYTE> out;
  for (int y = 0; y < p.height; ++y)
  {
    out.insert(out.end(), padded.begin() + y * stride, padded.begin() + y * stride + p.width);
    EXPECT_EQ(padded[size_t(y * stride + p.width)], 0xEE) << "row padding untouched";
  }
  return out;
}

} // namespace

TEST(NoiseFiltersTest, ThresholdsOfEveryMode)
{
  const NOISETHRESHOLDS expected[10] = {{1, 7, 2},   {1, 6, 3},   {1, 5, 4},   {1, 4, 4},     {2, 12, 12},
                                        {3, 24, 24}, {4, 40, 40}, {5, 60, 60}, {6, 84, 84}, {7, 112, 112}};
  for (int mode = 1; mode <= 10; ++mode)
  {
    const NOISETHRESHOLDS t = DeleteNoiseThresholds(mode);
    EXPECT_EQ(t.n, expected[mode - 1].n) << mode;
    EXPECT_EQ(t.high, expected[mode - 1].high) << mode;
    EXPECT_EQ(t.low, expected[mode - 1].low) << mode;
  }
  EXPECT_EQ(BlurThreshold(1), 3);
  EXPECT_EQ(BlurThreshold(7), 75);
  EXPECT_EQ(BlurThreshold(10), 147);
}

TEST(NoiseFiltersTest, DeleteNoiseExamples)
{
  auto deleteNoise = [](int mode, BOOL average) {
    return [=](BYTE* px, int w, int h, int stride) { DeleteNoisePicture(px, w, h, stride, mode, average); };
  };
  // Mode 1: a speck inside white (t = 8 > 7) turns white.
  const PICTURE speck = Picture({".....", ".....", "..5..", ".....", "....."});
  EXPECT_EQ(Filtered(speck, deleteNoise(1, TRUE)), std::vector<BYTE>(25, 255));
  // A white hole with only itself white in its window (t = 1 < 2) is
  // filled: with the mean of the others, or without Average their largest.
  const PICTURE hole = Picture({"111", "1.9", "111"});
  EXPECT_EQ(Filtered(hole, deleteNoise(1, TRUE))[4], (7 * 20 + 100) / 8);
  EXPECT_EQ(Filtered(hole, deleteNoise(1, FALSE))[4], 100);
  // Mode 5 without Average on an all-white layer: the clipped windows of
  // corners and borders hold nothing but background.
  const PICTURE white = Picture({"......", "......", "......", "......"});
  EXPECT_EQ(Filtered(white, deleteNoise(5, FALSE)), white.px);
}

TEST(NoiseFiltersTest, BlurExamples)
{
  auto blur = [](int mode, BOOL outline) {
    return [=](BYTE* px, int w, int h, int stride) { BlurPicture(px, w, h, stride, mode, outline); };
  };
  const PICTURE white = Picture({".....", ".....", "....."});
  EXPECT_EQ(Filtered(white, blur(3, FALSE)), white.px);
  // Without white, a plain mean of the clipped window.
  const PICTURE grey = Picture({"159", "#3#", "777"});
  const std::vector<BYTE> mean = Filtered(grey, blur(1, FALSE));
  EXPECT_EQ(mean[0], (20 + 60 + 0 + 40) / 4);
  EXPECT_EQ(mean[4], (20 + 60 + 100 + 0 + 40 + 0 + 80 + 80 + 80) / 9);
  // Outline: a pixel whose window holds no white keeps its value.
  const PICTURE edge = Picture({"1111..", "1111..", "1111.."});
  const std::vector<BYTE> outlined = Filtered(edge, blur(1, TRUE));
  EXPECT_EQ(outlined[0], 20);
  EXPECT_EQ(outlined[1], 20);
  EXPECT_EQ(outlined[3], (4 * 20 + 2 * 255) / 6);
}

TEST(NoiseFiltersTest, WindowsAgreeWithADirectCountOnRandomPictures)
{
  unsigned seed = 5;
  for (int whiteShare : {20, 70})
    for (auto [w, h] : {std::pair{23, 17}, std::pair{5, 31}, std::pair{1, 9}, std::pair{40, 2}})
    {
      const PICTURE p = RandomPicture(w, h, seed++, whiteShare);
      for (int mode = 1; mode <= 10; ++mode)
        for (BOOL flag : {FALSE, TRUE})
        {
          SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " white " + std::to_string(whiteShare) +
                       "% mode " + std::to_string(mode) + " flag " + std::to_string(flag));
          EXPECT_EQ(Filtered(p, [&](BYTE* px, int pw, int ph, int stride) {
                      DeleteNoisePicture(px, pw, ph, stride, mode, flag);
                    }),
                    DirectDeleteNoise(p, mode, flag));
          EXPECT_EQ(Filtered(p, [&](BYTE* px, int pw, int ph, int stride) { BlurPicture(px, pw, ph, stride, mode, flag); }),
                    DirectBlur(p, mode, flag));
        }
    }
}

TEST(NoiseFiltersTest, SeamPassesAgreeWithTheDirectRuleOnRandomPictures)
{
  // Mostly white with scattered values and blacks, so that areas grow,
  // meet, fill the picture early (the later passes then change nothing)
  // or never start; up to the largest size, with every divisor it uses.
  unsigned seed = 11;
  for (int whiteShare : {60, 97})
    for (auto [w, h] : {std::pair{29, 19}, std::pair{1, 12}, std::pair{17, 1}, std::pair{40, 33}})
      for (int size : {1, 2, 5, 30})
        for (BOOL soft : {FALSE, TRUE})
        {
          PICTURE p = RandomPicture(w, h, seed++, whiteShare);
          for (size_t i = 0; i < p.px.size(); i += 7)
            p.px[i] = p.px[i] == 255 ? 255 : 0;
          SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " white " + std::to_string(whiteShare) +
                       "% size " + std::to_string(size) + " soft " + std::to_string(soft));
          EXPECT_EQ(Filtered(p, [&](BYTE* px, int pw, int ph, int stride) {
                      SeamColorPicture(px, pw, ph, stride, size, soft);
                    }),
                    DirectSeam(p, size, soft));
        }
}

TEST(NoiseFiltersTest, SeamColorRings)
{
  auto seam = [](int size, BOOL soft) {
    return [=](BYTE* px, int w, int h, int stride) { SeamColorPicture(px, w, h, stride, size, soft); };
  };
  // Grey 100 ('9') on white, Size 2: a plus-shaped ring, then a square one.
  const PICTURE dot = Picture({".......", ".......", ".......", "...9...", ".......", ".......", "......."});
  const std::vector<BYTE> hard = Filtered(dot, seam(2, FALSE));
  const std::vector<std::string> hardRows = {"255 255 255 255 255 255 255", "255 255 100 100 100 255 255",
                                             "255 100 100 100 100 100 255", "255 100 100 100 100 100 255",
                                             "255 100 100 100 100 100 255", "255 255 100 100 100 255 255",
                                             "255 255 255 255 255 255 255"};
  auto text = [](const std::vector<BYTE>& px, int w, int y) {
    std::string s;
    for (int x = 0; x < w; ++x)
      s += (x ? " " : "") + std::to_string(px[size_t(y * w + x)]);
    return s;
  };
  for (int y = 0; y < 7; ++y)
    EXPECT_EQ(text(hard, 7, y), hardRows[size_t(y)]) << y;
  // Soft: the first ring 100 + 155 / 2, the second 177 + 78 / 2.
  const std::vector<BYTE> soft = Filtered(dot, seam(2, TRUE));
  EXPECT_EQ(soft[3 * 7 + 2], 177);
  EXPECT_EQ(soft[2 * 7 + 2], 216);
  EXPECT_EQ(soft[3 * 7 + 1], 216);
  EXPECT_EQ(soft[3 * 7 + 3], 100);

  // Black does not grow; Size 0 does nothing; the bottom row and right
  // column grow like any other.
  const PICTURE black = Picture({".....", "..#..", "....."});
  EXPECT_EQ(Filtered(black, seam(3, FALSE)), black.px);
  EXPECT_EQ(Filtered(dot, seam(0, FALSE)), dot.px);
  const PICTURE corner = Picture({"....", "....", "...5"});
  const std::vector<BYTE> grown = Filtered(corner, seam(1, FALSE));
  EXPECT_EQ(Row(Picture({"....", "...5", "..55"}), 2), std::vector<BYTE>(grown.begin() + 8, grown.end()));
  EXPECT_EQ(grown[7], 60);
  EXPECT_EQ(grown[6], 255) << "the plus shape has no diagonal";
}
