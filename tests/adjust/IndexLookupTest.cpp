// Row lookups of palette indices: rows with runs of every length around the
// eight-pixel step, single pixels and tails against a plain loop, in place
// and into another row.
#include "adjust/IndexLookup.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

// Runs of 1 .. 19 pixels of random indices, count pixels.
std::vector<BYTE> RunsRow(std::mt19937& random, int count)
{
  std::vector<BYTE> row;
  while (static_cast<int>(row.size()) < count)
  {
    const int run = 1 + static_cast<int>(random() % 19);
    const BYTE v = static_cast<BYTE>(random());
    for (int i = 0; i < run && static_cast<int>(row.size()) < count; ++i)
      row.push_back(v);
  }
  return row;
}

TEST(IndexLookupTest, RowsWithRunsMatchAPlainLoop)
{
  std::mt19937 random(3);
  std::vector<BYTE> map(256), pair(256 * 256);
  for (BYTE& v : map)
    v = static_cast<BYTE>(random());
  for (BYTE& v : pair)
    v = static_cast<BYTE>(random());
  for (int count : {0, 1, 7, 8, 9, 16, 63, 200})
    for (int trial = 0; trial < 20; ++trial)
    {
      SCOPED_TRACE(count);
      const std::vector<BYTE> a = RunsRow(random, count), b = RunsRow(random, count);
      std::vector<BYTE> mapped(count), paired(count);
      for (int x = 0; x < count; ++x)
      {
        mapped[x] = map[a[x]];
        paired[x] = pair[a[x] * 256 + b[x]];
      }

      std::vector<BYTE> out(count, 0), inPlace = a;
      LookUpIndices(map.data(), a.data(), out.data(), count);
      EXPECT_EQ(out, mapped);
      LookUpIndices(map.data(), inPlace.data(), inPlace.data(), count);
      EXPECT_EQ(inPlace, mapped);

      std::vector<BYTE> intoA = a, intoB = b;
      LookUpPairs(pair.data(), a.data(), b.data(), out.data(), count);
      EXPECT_EQ(out, paired);
      LookUpPairs(pair.data(), intoA.data(), b.data(), intoA.data(), count);
      EXPECT_EQ(intoA, paired);
      LookUpPairs(pair.data(), a.data(), intoB.data(), intoB.data(), count);
      EXPECT_EQ(intoB, paired);
    }
}

} // namespace
