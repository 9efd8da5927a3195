// Every row producer against a naive reference that paints the whole
// repeated picture pixel by pixel from the prepared picture (the working
// film): plain, half-drop, brick, both scarves and the masked copies with
// each pair of masking modes, on random 1-bit and colour-set sources.
#include "tests/halftone/FilmFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int Mod(long long v, long long m)
{
  // In C++ the remainder takes the sign of the dividend: -3 % 8 is -3, which becomes 5 here. The
  // shifts are subtracted from X and Y, so negative values are common; m must be positive.
  const long long r = v % m;
  return static_cast<int>(r < 0 ? r + m : r);
}

// Type 1 moves each band of copies sideways by num/den of the width, type 2 moves each column of
// copies down by num/den of the height. Types 3 and 4 are the scarves, which take no notice of the
// fraction.
struct RepeatKind
{
  int type, num, den;
};

// The repeated picture of "Repeat" from base B (W x H).
Grid ReferenceRepeat(const Grid& b, const RepeatKind& s, int outW, int outH)
{
  const int H = static_cast<int>(b.size()), W = static_cast<int>(b[0].size());
  Grid out(outH, std::vector<int>(outW));
  for (int Y = 0; Y < outH; ++Y)
    for (int X = 0; X < outW; ++X)
    {
      int v = 0;
      // A brick drop of num == den is a whole height, the same as no drop, so it shares the plain
      // branch with shift 0.
      if (s.type == 1 || (s.type == 2 && s.num == s.den))
      {
        // The band number is multiplied in before dividing, so rounding does not add up from band
        // to band. With W = 13 and 2/3, band 2 moves 52 / 3 = 17, wrapped to 4; doubling the
        // rounded 8 of band 1 would give 3.
        const int shift = s.type == 1 ? Mod(static_cast<long long>(Y / H) * W * s.num / s.den, W) : 0;
        v = b[Y % H][Mod(X - shift, W)];
      }
      else if (s.type == 2)
      {
        const int shift = Mod(static_cast<long long>(X / W) * H * s.num / s.den, H);
        v = b[Mod(Y - shift, H)][X % W];
      }
      else if (s.type == 3)
        v = b[Y < H ? Y : 2 * H - 1 - Y][X < W ? X : 2 * W - 1 - X];
      else if (s.type == 4)
      {
        // The base is turned, not mirrored: a quarter turn clockwise at the top right, a quarter
        // turn the other way at the bottom left and a half turn at the bottom right. The base's
        // top left pixel thus lands in all four corners of the film. Rows and columns change
        // places, so the base must be square.
        if (Y < H)
          v = X < W ? b[Y][X] : b[H - 1 - (X - W)][Y];
        else
        {
          const int k = 2 * H - 1 - Y;
          v = X < H ? b[X][k] : b[k][W - 1 - (X - H)];
        }
      }
      out[Y][X] = v;
    }
  return out;
}

// lr and td are the masking modes between neighbours left-right and top-down; 0 means no masking
// in that direction. tx and ty are the repeat times.
struct MaskSetup
{
  RepeatKind s;
  int lr, td;
  double tx, ty;
};

// The masked copies, pixel by pixel.
Grid ReferenceMasked(const Grid& b, const MaskSetup& m, int pw, int ph, int outW, int outH)
{
  const int H = static_cast<int>(b.size()), W = static_cast<int>(b[0].size());
  const bool brick = m.s.type == 2 && m.s.num != m.s.den;
  // Copies stand pw and ph apart but are W x H in size, so they overlap where the pitch is the
  // smaller. hd is the sideways shift of band j, br the downward shift of column i, both kept
  // within one pitch.
  auto hd = [&](int j) { return m.s.type == 1 ? Mod(static_cast<long long>(j) * pw * m.s.num / m.s.den % pw, pw) : 0; };
  auto br = [&](int i) { return m.s.type == 2 ? Mod(static_cast<long long>(i) * m.s.num * ph / m.s.den % ph, ph) : 0; };
  // A masked direction holds whole copies only, so 3.4 times gives copies 0 to 2; the small
  // addition keeps a value such as 2.9999999 from losing a copy. An unmasked direction fills the
  // film and starts at -1, because shifted copies reach in from before the edge.
  const int iFirst = m.lr ? 0 : -1, iEnd = m.lr ? static_cast<int>(m.tx + 0.00001) : outW / pw + 1;
  const int jFirst = m.td ? 0 : -1, jEnd = m.td ? static_cast<int>(m.ty + 0.00001) : outH / ph + 1;
  // Black masking combines with AND and needs ink to start from; white combines with OR and starts
  // from paper. When both directions are masked, the outer one decides: left-right for brick,
  // top-down otherwise.
  const bool startSet = brick ? (m.lr == MASK_BLACK || (m.td == MASK_BLACK && !m.lr))
                              : (m.td == MASK_BLACK || (m.lr == MASK_BLACK && !m.td));
  const bool mixed = m.lr && m.td && m.lr != m.td;
  Grid out(outH, std::vector<int>(outW));
  for (int Y = 0; Y < outH; ++Y)
    for (int X = 0; X < outW; ++X)
    {
      // Copy (i, j) on row Y: its x and whether it lies on the row at all.
      auto onRow = [&](int i, int j, int* x) {
        *x = i * pw + hd(j);
        const int y = j * ph + br(i);
        return Y >= y && Y < y + H && *x < outW && *x + W > 0;
      };
      // Valid only after onRow has accepted the copy and X lies within x to x + W; elsewhere the
      // indexes leave the base.
      auto pixel = [&](int i, int j, int x) { return b[Y - (j * ph + br(i))][X - x]; };
      int v = startSet;
      int x;
      if (!mixed)
      {
        // The active modes agree here, so one operator serves both directions. With neither active
        // the copies are joined with OR.
        const bool andMode = (m.td ? m.td : m.lr) == MASK_BLACK;
        for (int i = iFirst; i < iEnd; ++i)
        {
          // In a brick masked only top-down, a column first clears its inner part back to the
          // starting value. What the column to its left put there remains only in the two outer
          // pixels on each side: for W = 16, columns 2 to 13 are reset.
          if (brick && !m.lr && m.td && W > 4 && X >= i * pw + 2 && X < i * pw + W - 2)
            v = m.td == MASK_BLACK;
          for (int j = jFirst; j < jEnd; ++j)
            if (onRow(i, j, &x) && X >= x && X < x + W)
              v = andMode ? (v & pixel(i, j, x)) : (v | pixel(i, j, x));
        }
      }
      else if (!brick)
      {
        // With two different modes the copies of one band are joined by the left-right mode into
        // temp, and the bands are then joined by the other one.
        for (int j = jFirst; j < jEnd; ++j)
        {
          int temp = m.lr == MASK_BLACK, any = 0, first = outW, last = 0;
          for (int i = iFirst; i < iEnd; ++i)
            if (onRow(i, j, &x))
            {
              any = 1;
              first = std::min(first, std::max(x, 0));
              last = std::max(last, std::min(x + W, outW));
              if (X >= x && X < x + W)
                temp = m.lr == MASK_BLACK ? (temp & pixel(i, j, x)) : (temp | pixel(i, j, x));
            }
          // A band that misses this row must not take part, as the starting value of temp would
          // otherwise clear the pixel or ink it.
          if (!any)
            continue;
          // For white, temp is 0 where no copy lies, and the AND clears those pixels too. For
          // black, temp is still 1 outside the copies, so the OR is held to the span first to last
          // that they cover.
          if (m.lr == MASK_WHITE)
            v &= temp;
          else if (X >= first && X < last)
            v |= temp;
        }
      }
      else
      {
        // Brick turns the nesting round: the copies of one column are joined top-down first, then
        // the columns left-right.
        for (int i = iFirst; i < iEnd; ++i)
        {
          int temp = m.td == MASK_BLACK, any = 0;
          for (int j = jFirst; j < jEnd; ++j)
            if (onRow(i, j, &x))
            {
              any = 1;
              if (X >= x && X < x + W)
                temp = m.td == MASK_BLACK ? (temp & pixel(i, j, x)) : (temp | pixel(i, j, x));
            }
          if (X < i * pw || X >= i * pw + W)
            continue;
          // A column without a copy on this row still clears its strip in the AND case; in the OR
          // case it is skipped, since temp would still be 1.
          if (m.td == MASK_WHITE)
            v &= temp;
          else if (any)
            v |= temp;
        }
      }
      out[Y][X] = v;
    }
  return out;
}

TEST(FilmProducersTest, RepeatEqualsTheNaivePicture)
{
  // The fixed seed gives the same pictures on every run, so a failure can be repeated.
  std::mt19937 rng(108);
  struct Case
  {
    RepeatKind s;
    double tx, ty;
    bool colour;
  } cases[] = {
      {{1, 1, 1}, 2.5, 1.5, false}, {{1, 1, 2}, 2, 2, false},    {{1, 2, 3}, 3.3, 3.7, false},
      {{1, 1, 2}, 1.7, 2.4, true},  {{2, 1, 1}, 1.5, 2.2, false}, {{2, 1, 3}, 3.5, 1.5, false},
      {{2, 1, 2}, 2.6, 2.1, true},  {{3, 1, 1}, 5, 5, false},     {{3, 1, 1}, 1, 1, true},
      {{4, 1, 1}, 1, 1, false},     {{4, 1, 1}, 3, 1, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("type " + std::to_string(c.s.type) + " " + std::to_string(c.s.num) + "/" + std::to_string(c.s.den) +
                 (c.colour ? " colour" : ""));
    // Widths of 13 to 21 mostly end inside a byte, which tries the row producers' bit shifts. Type
    // 4 needs a square.
    const int w = 13 + static_cast<int>(rng() % 9), h = c.s.type == 4 ? w : 9 + static_cast<int>(rng() % 11);
    std::unique_ptr<CTiledImage> src;
    CTransDlg dlg;
    if (c.colour)
    {
      src = MakeColorSource(RandomGrid(rng, w, h, 4, -1), 3, c.s.type);
      dlg.m_anColorState[1] = 1;
      dlg.m_anColorState[2] = -1;
    }
    else
      src = MakeFilmSource(RandomGrid(rng, w, h), c.s.type, 1, 1);
    src->m_nDropNum = c.s.num;
    src->m_nDropDen = c.s.den;
    dlg.SetDocumentSource(src.get());
    dlg.m_nOperateMode = FILM_REPEAT;
    dlg.m_dTimesX = c.tx;
    dlg.m_dTimesY = c.ty;
    auto film = MakeFilm(dlg);
    ASSERT_TRUE(film && dlg.m_pFilm);
    // The base is read after the run, from the working film the generator prepared. Colour choice
    // is thus already done, and the comparison judges only the repeating.
    const Grid base = ReadGrid(dlg.m_pFilm);
    EXPECT_EQ(ReadGrid(film.get()), ReferenceRepeat(base, c.s, dlg.m_Geo.outW, dlg.m_Geo.outH));
  }
}

TEST(FilmProducersTest, HalfDropHalfShiftsTheSecondBand)
{
  // One ink pixel on an 8 x 4 picture, repeated to 16 x 8. Row 1 shows it at 0 and 8; row 5 is the
  // same row in the second band, moved by 4 to columns 4 and 12.
  Grid g(4, std::vector<int>(8));
  g[1][0] = 1;
  auto src = MakeFilmSource(g, 1, 1, 2);
  CTransDlg dlg;
  dlg.SetDocumentSource(src.get());
  dlg.m_nOperateMode = FILM_REPEAT;
  dlg.m_dTimesX = dlg.m_dTimesY = 2;
  const Grid out = ReadGrid(MakeFilm(dlg).get());
  EXPECT_EQ(out[1][0], 1);
  EXPECT_EQ(out[1][8], 1);
  EXPECT_EQ(out[5][4], 1) << "the second band moves right by half the width";
  EXPECT_EQ(out[5][12], 1);
  EXPECT_EQ(out[5][0], 0);
}

TEST(FilmProducersTest, MaskedCopiesEqualTheNaivePicture)
{
  std::mt19937 rng(109);
  const RepeatKind setups[] = {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {2, 1, 1}, {2, 1, 2}, {2, 2, 5}};
  int checked = 0;
  for (const RepeatKind& s : setups)
    for (int lr = 0; lr < 3; ++lr)
      for (int td = 0; td < 3; ++td)
      {
        SCOPED_TRACE("type " + std::to_string(s.type) + " " + std::to_string(s.num) + "/" + std::to_string(s.den) +
                     " lr " + std::to_string(lr) + " td " + std::to_string(td));
        const int w = 16, h = 12;
        // Parity alternates colour-set and 1-bit sources over the mode pairs, so both kinds meet
        // masking without doubling the cases.
        const bool colour = (lr + td + s.den) % 2 == 0;
        std::unique_ptr<CTiledImage> src;
        CTransDlg dlg;
        if (colour)
        {
          src = MakeColorSource(RandomGrid(rng, w, h, 3, -1), 2, s.type);
          dlg.m_anColorState[0] = 1;
        }
        else
          src = MakeFilmSource(RandomGrid(rng, w, h), s.type, 1, 1);
        src->m_nDropNum = s.num;
        src->m_nDropDen = s.den;
        // Left-right runs down the middle rows; top-down runs at the top
        // and bottom rows of the motif.
        std::vector<MASKRUN> lrRuns, tdRuns;
        for (int y = 3; y <= 8; ++y)
          lrRuns.push_back({2 + static_cast<int>(rng() % 3), y, 10 + static_cast<int>(rng() % 4)});
        tdRuns.push_back({1, 2, 14});
        tdRuns.push_back({0, 9, 6});
        tdRuns.push_back({8, 9, 7});
        // Runs are always set for an active mode, and for an inactive one in some of the cases, so
        // runs that no mode asks for are covered as well.
        if (lr || (lr + td) % 2)
          SetRuns(src.get(), 0, lrRuns);
        if (td || (lr + td) % 2 == 0)
          SetRuns(src.get(), 1, tdRuns);
        dlg.SetDocumentSource(src.get());
        dlg.m_nOperateMode = FILM_REPEAT_MASK;
        dlg.m_nMaskModeLR = lr;
        dlg.m_nMaskModeTD = td;
        dlg.m_dTimesX = 3.4;
        dlg.m_dTimesY = 2.6;
        auto film = MakeFilm(dlg);
        ASSERT_TRUE(film && dlg.m_pFilm);
        const Grid base = ReadGrid(dlg.m_pFilm);
        // The times must equal those given to the dialog above. Pitch and film size come from the
        // generator itself, so this comparison does not check them.
        const Grid want =
            ReferenceMasked(base, MaskSetup{s, lr, td, 3.4, 2.6}, dlg.m_Geo.pitchW, dlg.m_Geo.pitchH, dlg.m_Geo.outW,
                            dlg.m_Geo.outH);
        ASSERT_EQ(ReadGrid(film.get()), want);
        ++checked;
      }
  // 6 setups x 3 x 3 mode pairs.
  EXPECT_EQ(checked, 54);
}

} // namespace
