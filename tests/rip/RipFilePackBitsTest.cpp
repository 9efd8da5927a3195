// The row code of RIP files: the worked examples, damaged input, and a
// reference coder written from the rules, over every short row of a small
// alphabet.
#include "rip/PackBits.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes Pack(const Bytes& row)
{
  Bytes out(PackBitsBound(row.size()));
  out.resize(PackBitsEncode(row.data(), row.size(), out.data()));
  return out;
}

Bytes Repeat(std::size_t n, BYTE v)
{
  return Bytes(n, v);
}

Bytes Alternating(std::size_t n)
{
  Bytes row(n);
  for (std::size_t i = 0; i < n; ++i)
    row[i] = static_cast<BYTE>(i & 1);
  return row;
}

// The rules as written, one position at a time: a run where two equal bytes
// start, else a literal up to 128 bytes that stops before two equal
// neighbours.
Bytes ReferencePack(const Bytes& row)
{
  Bytes out;
  std::size_t p = 0;
  const std::size_t n = row.size();
  while (p < n)
  {
    if (p + 1 < n && row[p] == row[p + 1])
    {
      std::size_t count = 1;
      while (p + count < n && row[p + count] == row[p] && count < 128)
        ++count;
      out.push_back(static_cast<BYTE>(1 - static_cast<int>(count)));
      out.push_back(row[p]);
      p += count;
      continue;
    }
    std::size_t length = std::min<std::size_t>(128, n - p);
    for (std::size_t q = p + 1; q + 1 < n; ++q)
      if (row[q] == row[q + 1])
      {
        length = std::min(length, q - p);
        break;
      }
    out.push_back(static_cast<BYTE>(length - 1));
    out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(p),
               row.begin() + static_cast<std::ptrdiff_t>(p + length));
    p += length;
  }
  return out;
}

} // namespace

TEST(RipFilePackBitsTest, WorkedExamples)
{
  Bytes alternating300 = Alternating(300);
  Bytes expected300 = {0x7F};
  expected300.insert(expected300.end(), alternating300.begin(), alternating300.begin() + 128);
  expected300.push_back(0x7F);
  expected300.insert(expected300.end(), alternating300.begin() + 128, alternating300.begin() + 256);
  expected300.push_back(43);
  expected300.insert(expected300.end(), alternating300.begin() + 256, alternating300.end());

  const struct
  {
    const char* name;
    Bytes row;
    Bytes packed;
  } cases[] = {
    {"empty", {}, {}},
    {"single byte", {7}, {0x00, 7}},
    {"run of two", {5, 5}, {0xFF, 5}},
    {"run of 128", Repeat(128, 0xAA), {0x81, 0xAA}},
    {"run of 129: 128 and a one-byte literal", Repeat(129, 0xAA), {0x81, 0xAA, 0x00, 0xAA}},
    {"run of 256", Repeat(256, 0), {0x81, 0, 0x81, 0}},
    {"1 1 2 3: a run of two and a literal of two", {1, 1, 2, 3}, {0xFF, 1, 0x01, 2, 3}},
    {"literal ends before a pair", {1, 2, 3, 3}, {0x01, 1, 2, 0xFF, 3}},
    {"literal, pair, literal", {9, 4, 4, 8}, {0x00, 9, 0xFF, 4, 0x00, 8}},
    {"alternating 300: literals of 128, 128, 44", alternating300, expected300},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pack(c.row), c.packed);
    Bytes back(c.row.size() + 1);
    EXPECT_EQ(PackBitsDecode(c.packed.data(), c.packed.size(), back.data(), c.row.size()),
              static_cast<std::ptrdiff_t>(c.row.size()));
    back.resize(c.row.size());
    EXPECT_EQ(back, c.row);
  }
  // R identical bytes take ceil(R / 128) items of two bytes each.
  for (std::size_t r : {1u, 127u, 128u, 129u, 1000u, 5670u})
    EXPECT_EQ(Pack(Repeat(r, 0xFF)).size(), 2 * ((r + 127) / 128)) << r;
}

TEST(RipFilePackBitsTest, DecodeRefusesDamagedItemsWithoutWritingOutside)
{
  const struct
  {
    const char* name;
    Bytes packed;
    std::size_t capacity;
    std::ptrdiff_t result;
  } cases[] = {
    {"-128 expands to 129", {0x80, 3}, 129, 129},
    {"-128 into 128 bytes of room", {0x80, 3}, 128, -1},
    {"literal past the packed end", {0x05, 1, 2}, 16, -1},
    {"run without its byte", {0xFE}, 16, -1},
    {"run beyond the room", {0xF0, 1}, 16, -1},
    {"literal beyond the room", {0x03, 1, 2, 3, 4}, 3, -1},
    {"fits exactly", {0x03, 1, 2, 3, 4}, 4, 4},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Room for exactly the capacity, so the sanitizer sees any overrun.
    std::vector<BYTE> target(c.capacity);
    EXPECT_EQ(PackBitsDecode(c.packed.data(), c.packed.size(), target.data(), c.capacity), c.result);
  }
}

// Every row of up to 9 bytes over three values, and long random rows: the
// coder equals the reference, fits its bound and decodes back.
TEST(RipFilePackBitsTest, AgreesWithTheRulesOnEveryShortRow)
{
  std::vector<Bytes> rows;
  for (std::size_t n = 0; n <= 9; ++n)
  {
    std::size_t total = 1;
    for (std::size_t i = 0; i < n; ++i)
      total *= 3;
    for (std::size_t k = 0; k < total; ++k)
    {
      Bytes row(n);
      std::size_t v = k;
      for (std::size_t i = 0; i < n; ++i, v /= 3)
        row[i] = static_cast<BYTE>(v % 3);
      rows.push_back(row);
    }
  }
  std::mt19937 rng(7);
  for (int k = 0; k < 200; ++k)
  {
    Bytes row(rng() % 2000);
    // Few values give runs and short literals; any byte value gives literals
    // that end at the 128-byte limit.
    const unsigned spread = k % 4 == 3 ? 256 : 1 + rng() % 4;
    for (BYTE& b : row)
      b = static_cast<BYTE>(rng() % spread);
    rows.push_back(row);
  }
  for (const Bytes& row : rows)
  {
    const Bytes packed = Pack(row);
    ASSERT_EQ(packed, ReferencePack(row));
    ASSERT_LE(packed.size(), PackBitsBound(row.size()));
    Bytes back(row.size());
    ASSERT_EQ(PackBitsDecode(packed.data(), packed.size(), back.data(), back.size()),
              static_cast<std::ptrdiff_t>(row.size()));
    ASSERT_EQ(back, row);
  }
  // The bound is tight: 1, 2, 2 repeated packs 3 bytes into 4.
  const Bytes tight = {1, 2, 2, 1, 2, 2, 1, 2, 2};
  EXPECT_EQ(Pack(tight).size(), 12u);
}

// The printer device packs into the same buffer the row is read from, the
// output behind the input by the bound's margin.
TEST(RipFilePackBitsTest, PacksInPlaceBehindTheRow)
{
  std::mt19937 rng(3);
  for (int k = 0; k < 100; ++k)
  {
    Bytes row(1 + rng() % 700);
    for (BYTE& b : row)
      b = static_cast<BYTE>(rng() % 3);
    const std::size_t gap = PackBitsBound(row.size()) - row.size();
    Bytes buffer(gap + row.size());
    std::copy(row.begin(), row.end(), buffer.begin() + static_cast<std::ptrdiff_t>(gap));
    const std::size_t n = PackBitsEncode(buffer.data() + gap, row.size(), buffer.data());
    buffer.resize(n);
    ASSERT_EQ(buffer, Pack(row));
  }
}

TEST(RipFilePackBitsTest, DotsToBitsFirstDotInTheHighBit)
{
  const Bytes dots = {1, 0, 0, 0, 0, 0, 0, 2, 0xFF, 0, 1};
  Bytes bits(2, 0xEE);
  EXPECT_EQ(PackDotsToBits(dots.data(), dots.size(), bits.data()), 2u);
  EXPECT_EQ(bits, (Bytes{0x81, 0xA0}));  // unused low bits 0

  std::mt19937 rng(11);
  for (std::size_t count : {0u, 1u, 7u, 8u, 9u, 31u, 32u, 33u, 63u, 64u, 65u, 100u, 45354u})
  {
    Bytes row(count);
    for (BYTE& b : row)
      b = static_cast<BYTE>(rng() % 4 == 0 ? rng() : 0);
    Bytes got((count + 7) / 8 + 1, 0xEE);
    ASSERT_EQ(PackDotsToBits(row.data(), count, got.data()), (count + 7) / 8);
    for (std::size_t i = 0; i < count; ++i)
      ASSERT_EQ((got[i / 8] >> (7 - i % 8)) & 1, row[i] != 0 ? 1 : 0) << count << " dot " << i;
    if (count % 8)
    {
      ASSERT_EQ(got[count / 8] & (0xFF >> (count % 8)), 0) << count;
    }
    ASSERT_EQ(got.back(), 0xEE) << "wrote past the row";
  }
}
