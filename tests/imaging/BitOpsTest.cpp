/*
 * Checks byte-wise operations on packed bit rows, where bit 0 is the highest bit of byte 0. Small
 * helpers read, write and print single bits, and the reference tests use them to work out the
 * expected row before the operation runs, since several operations change their row in place.
 * Comparing whole buffers, where a test does so, also covers the bits around the field. Other
 * tests pin small hand-worked rows or check that bad arguments leave the buffers alone. Random
 * rows come from generators with fixed seeds, so a failing case repeats on the next run.
 */
#include "imaging/BitOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Reference bit access, one bit at a time, for checking the byte-wise code.
int Bit(const std::vector<BYTE>& v, std::size_t k)
{
  // The byte index is k / 8, and the shift counts down because bit 0 is the highest: k = 10 reads
  // byte 1 shifted right by 5.
  return (v[k >> 3] >> (7 - (k & 7))) & 1;
}

// Changes bit k alone, in the same order as Bit(): k = 10 gives mask 0x20 in byte 1. Any non-zero
// b sets the bit.
void PutBit(std::vector<BYTE>& v, std::size_t k, int b)
{
  BYTE mask = static_cast<BYTE>(0x80 >> (k & 7));
  v[k >> 3] = static_cast<BYTE>(b ? v[k >> 3] | mask : v[k >> 3] & ~mask);
}

// "1101..." from the first n bits.
std::string Bits(const std::vector<BYTE>& v, std::size_t n)
{
  std::string s;
  for (std::size_t k = 0; k < n; ++k)
    s += static_cast<char>('0' + Bit(v, k));
  return s;
}

// The inverse of Bits(). Characters other than '1' become 0, and bits after the string stay 0.
// `bytes` must hold at least s.size() bits, because PutBit does not check its index.
std::vector<BYTE> FromBits(const std::string& s, std::size_t bytes)
{
  std::vector<BYTE> v(bytes, 0);
  for (std::size_t k = 0; k < s.size(); ++k)
    PutBit(v, k, s[k] == '1');
  return v;
}

// Buffers are exactly as long as the field needs, so that AddressSanitizer
// reports any byte read or written beyond it.
std::vector<BYTE> RandomBytes(std::mt19937& rng, std::size_t n)
{
  std::vector<BYTE> v(n);
  for (BYTE& b : v)
    b = static_cast<BYTE>(rng());
  return v;
}

// Bytes touched by n bits starting at offset `bit`, rounded up: offset 3 with 5 bits needs 1 byte,
// with 6 bits it needs 2.
std::size_t FieldBytes(int bit, int n)
{
  return (static_cast<std::size_t>(bit) + n + 7) / 8;
}

} // namespace

TEST(BitOpsTest, CopyFiveBitsChangesOnlyTheFieldInTheFirstByte)
{
  // Source bits 6..10 are 1, 0, 1, 1, 0.
  std::vector<BYTE> src = FromBits("000000" "10110" "00000", 2);
  // The field fills bits 3..7 and ends exactly at the byte edge, so the second byte is there to
  // show a write running one byte too far.
  std::vector<BYTE> dst = {0xFF, 0x5A};
  CopyBits(dst.data(), src.data(), 3, 6, 5);
  EXPECT_EQ(Bits(dst, 8), "111" "10110");
  EXPECT_EQ(dst[1], 0x5A);
}

// Every two-operand operation against a bit-at-a-time reference, at every
// combination of offsets and at lengths that end inside the first byte, at a
// byte edge, and several bytes on.
TEST(BitOpsTest, FieldOperationsAgreeWithBitwiseReferenceAtAllOffsets)
{
  struct Op
  {
    const char* name;
    // Arguments are destination, source, destination bit, source bit and length. AndBits and
    // OrBits have no source offset, so their lambdas drop that argument.
    std::function<void(BYTE*, const BYTE*, int, int, int)> run;
    bool srcAtZero; // the operation takes the source from its bit 0
    // The reference result for one bit, from the old destination bit d and the source bit s.
    int (*combine)(int d, int s);
  } ops[] = {
    {"CopyBits", CopyBits, false, [](int, int s) { return s; }},
    {"OrBitsAt", OrBitsAt, false, [](int d, int s) { return d | s; }},
    {"XorBitsAt", XorBitsAt, false, [](int d, int s) { return d ^ s; }},
    {"AndBitsAt", AndBitsAt, false, [](int d, int s) { return d & s; }},
    {"AndBits", [](BYTE* d, const BYTE* s, int db, int, int n) { AndBits(d, s, db, n); }, true,
     [](int d, int s) { return d & s; }},
    {"OrBits", [](BYTE* d, const BYTE* s, int db, int, int n) { OrBits(d, s, db, n); }, true,
     [](int d, int s) { return d | s; }},
  };
  std::mt19937 rng(1106);
  for (const Op& op : ops)
    for (int dstBit = 0; dstBit < 8; ++dstBit)
      for (int srcBit = 0; srcBit < 8; ++srcBit)
      {
        // The wrapped call would ignore srcBit while the reference reads from it, so only offset 0
        // can be compared.
        if (op.srcAtZero && srcBit > 0)
          continue;
        for (int n : {1, 2, 5, 7, 8, 9, 15, 16, 17, 24, 31, 40, 77})
        {
          std::vector<BYTE> src = RandomBytes(rng, FieldBytes(srcBit, n));
          std::vector<BYTE> dst = RandomBytes(rng, FieldBytes(dstBit, n));
          // Starts as a full copy, so the bits before and after the field must come through
          // unchanged as well.
          std::vector<BYTE> expected = dst;
          // Reads the old bits from dst, so this loop has to come before the operation overwrites
          // them.
          for (int k = 0; k < n; ++k)
            PutBit(expected, dstBit + k, op.combine(Bit(dst, dstBit + k), Bit(src, srcBit + k)));
          op.run(dst.data(), src.data(), dstBit, srcBit, n);
          ASSERT_EQ(dst, expected) << op.name << " dstBit " << dstBit << " srcBit " << srcBit << " n " << n;
        }
      }
}

// Runs each operation on its own copy of the same random bytes, so that one result does not feed
// the next and dst stays as the unpack source.
TEST(BitOpsTest, SetClearPackAndUnpackAgreeWithBitwiseReference)
{
  std::mt19937 rng(7);
  for (int bit = 0; bit < 8; ++bit)
    for (int n : {1, 3, 8, 9, 16, 23, 64, 70})
    {
      std::vector<BYTE> dst = RandomBytes(rng, FieldBytes(bit, n));
      std::vector<BYTE> set = dst, cleared = dst, expectSet = dst, expectCleared = dst;
      for (int k = 0; k < n; ++k)
      {
        PutBit(expectSet, bit + k, 1);
        PutBit(expectCleared, bit + k, 0);
      }
      SetBits(set.data(), bit, n);
      ClearBits(cleared.data(), bit, n);
      EXPECT_EQ(set, expectSet) << "SetBits " << bit << " " << n;
      EXPECT_EQ(cleared, expectCleared) << "ClearBits " << bit << " " << n;

      // Pack takes any non-zero byte as 1.
      std::vector<BYTE> bytes(n);
      // About a third of the bytes are 0 and the rest lie in 1..255, so values with bit 0 clear,
      // such as 2, must also pack as 1.
      for (BYTE& b : bytes)
        b = static_cast<BYTE>(rng() % 3 == 0 ? 0 : rng() % 255 + 1);
      std::vector<BYTE> packed = dst, expectPacked = dst;
      for (int k = 0; k < n; ++k)
        PutBit(expectPacked, bit + k, bytes[k] != 0);
      PackBytesToBits(packed.data(), bytes.data(), bit, n);
      EXPECT_EQ(packed, expectPacked) << "PackBytesToBits " << bit << " " << n;

      // 0xEE is neither 0 nor 1, so an output byte left unwritten fails the comparison below.
      std::vector<BYTE> unpacked(n, 0xEE);
      UnpackBitsToBytes(unpacked.data(), dst.data(), bit, n);
      for (int k = 0; k < n; ++k)
        ASSERT_EQ(unpacked[k], Bit(dst, bit + k)) << "UnpackBitsToBytes " << bit << " " << n << " pixel " << k;
    }
}

TEST(BitOpsTest, CopyBitsClosesUpARowInPlace)
{
  // Moving a field towards the start of its own row, as removing bits does.
  std::mt19937 rng(3);
  for (int to = 0; to < 20; ++to)
    for (int gap : {1, 3, 7, 8, 9, 16, 21})
    {
      // The field always moves down by `gap` bits. With gaps below 60 the old and new places
      // overlap, so a copy that overwrote bits before reading them would fail.
      int from = to + gap;
      int n = 60;
      std::vector<BYTE> row = RandomBytes(rng, FieldBytes(from, n));
      std::vector<BYTE> expected = row;
      // Reads from the untouched row and writes to the copy, so the overlap cannot disturb the
      // reference.
      for (int k = 0; k < n; ++k)
        PutBit(expected, to + k, Bit(row, from + k));
      // Whole bytes go into the pointers and the rest into the offsets: to 5, from 14 becomes
      // bytes 0 and 1 with offsets 5 and 6.
      CopyBits(row.data() + to / 8, row.data() + from / 8, to % 8, from % 8, n);
      ASSERT_EQ(row, expected) << "to " << to << " from " << from;
    }
}

TEST(BitOpsTest, BadLengthsAndOffsetsWriteNothing)
{
  // One guarded byte each: any write shows, any access beyond it is reported.
  std::vector<BYTE> src = {0xA5};
  std::vector<BYTE> dst = {0x3C};
  std::vector<BYTE> bytes = {1};
  for (int n : {0, -1, -1000})
  {
    CopyBits(dst.data(), src.data(), 0, 0, n);
    AndBits(dst.data(), src.data(), 0, n);
    OrBits(dst.data(), src.data(), 0, n);
    OrBitsAt(dst.data(), src.data(), 0, 0, n);
    XorBitsAt(dst.data(), src.data(), 0, 0, n);
    AndBitsAt(dst.data(), src.data(), 0, 0, n);
    SetBits(dst.data(), 0, n);
    ClearBits(dst.data(), 0, n);
    PackBytesToBits(dst.data(), bytes.data(), 0, n);
    UnpackBitsToBytes(bytes.data(), src.data(), 0, n);
    // The temporary table lives until the end of the full statement, so the pointer from get() is
    // valid during the call.
    ExpandBits(dst.data(), src.data(), n, 2, BuildBitExpandTable(2).get());
    ShrinkBits(dst.data(), src.data(), 2, n);
    AppendMirroredBits(dst.data(), n, BuildBitReverseTable().get());
    OrMirroredBits(dst.data(), 0, src.data(), n, BuildBitReverseTable().get());
    int positions[] = {0, 1};
    // Here the bad value is the number of positions; in the next two calls it is the length of the
    // row, with one valid position.
    RemoveBitsAtBytes(dst.data(), 8, positions, n);
    RemoveBitsAtBytes(dst.data(), n, positions, 1);
    DuplicateBitsAtBytes(dst.data(), n, positions, 1);
  }
  // The length is valid in these three calls, so only the negative offset can be what stops the
  // write.
  CopyBits(dst.data(), src.data(), -1, 0, 1);
  CopyBits(dst.data(), src.data(), 0, -3, 1);
  SetBits(dst.data(), -2, 1);
  EXPECT_EQ(dst[0], 0x3C);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(BuildBitExpandTable(0), nullptr);
}

// 101 becomes 111 000 111, which is 0xE3 followed by a single 1 in the next byte. The 0x55 fill
// shows that the seven bits after it are cleared.
TEST(BitOpsTest, ExpandThreeBitsByThree)
{
  auto table = BuildBitExpandTable(3);
  std::vector<BYTE> src = FromBits("101", 1);
  std::vector<BYTE> dst(2, 0x55);
  ExpandBits(dst.data(), src.data(), 3, 3, table.get());
  EXPECT_EQ(dst[0], 0xE3);
  EXPECT_EQ(dst[1], 0x80);
}

TEST(BitOpsTest, ExpandAgreesWithReferenceAndWorksInPlace)
{
  std::mt19937 rng(11);
  for (int factor = 1; factor <= 5; ++factor)
  {
    auto table = BuildBitExpandTable(factor);
    for (int nbits = 1; nbits <= 40; ++nbits)
    {
      // The output size rounded up to whole bytes: 5 bits by factor 3 make 15 bits, so 2 bytes.
      // The reference starts at zero, so the unused tail bits must come out as 0.
      const std::size_t outBytes = (static_cast<std::size_t>(nbits) * factor + 7) / 8;
      std::vector<BYTE> src = RandomBytes(rng, (nbits + 7) / 8);
      std::vector<BYTE> expected(outBytes, 0);
      for (int k = 0; k < nbits * factor; ++k)
        PutBit(expected, k, Bit(src, k / factor));

      std::vector<BYTE> dst(outBytes, 0xA5);
      ExpandBits(dst.data(), src.data(), nbits, factor, table.get());
      ASSERT_EQ(dst, expected) << "factor " << factor << " nbits " << nbits;

      // The source sits at the start of the larger buffer, so the expansion must read each source
      // byte before its output covers it.
      std::vector<BYTE> inPlace = src;
      inPlace.resize(outBytes, 0xA5);
      ExpandBits(inPlace.data(), inPlace.data(), nbits, factor, table.get());
      ASSERT_EQ(inPlace, expected) << "in place, factor " << factor << " nbits " << nbits;
    }
  }
}

// 0xB6 is 10110110; bits 0, 2, 4 and 6 give 1101. The remaining bits of the output byte are
// cleared, which the 0xFF fill makes visible.
TEST(BitOpsTest, ShrinkKeepsEveryFactorthBit)
{
  std::vector<BYTE> src = {0xB6};
  std::vector<BYTE> dst = {0xFF};
  ShrinkBits(dst.data(), src.data(), 2, 8);
  EXPECT_EQ(Bits(dst, 8), "1101" "0000");

  // Factors other than 2 and 4 are not narrowed.
  dst = {0x77};
  ShrinkBits(dst.data(), src.data(), 3, 8);
  EXPECT_EQ(dst[0], 0x77);

  std::mt19937 rng(5);
  for (int factor : {2, 4})
    for (int nbits = 1; nbits <= 70; ++nbits)
    {
      // Rounded up because bit 0 is always kept: 5 bits by factor 4 keep bits 0 and 4, so 2 bits.
      const int outBits = (nbits + factor - 1) / factor;
      std::vector<BYTE> bits = RandomBytes(rng, (nbits + 7) / 8);
      std::vector<BYTE> expected((outBits + 7) / 8, 0);
      for (int k = 0; k < outBits; ++k)
        PutBit(expected, k, Bit(bits, k * factor));
      std::vector<BYTE> out(expected.size(), 0xA5);
      ShrinkBits(out.data(), bits.data(), factor, nbits);
      ASSERT_EQ(out, expected) << "factor " << factor << " nbits " << nbits;
      ShrinkBits(bits.data(), bits.data(), factor, nbits);
      // The shorter result leaves old bytes behind it in the buffer; they are cut off here and not
      // checked.
      bits.resize(expected.size());
      ASSERT_EQ(bits, expected) << "in place, factor " << factor << " nbits " << nbits;
    }
}

// The mirror of 110 is 011, written straight after it, so the row doubles from 3 to 6 bits and
// must have room for them.
TEST(BitOpsTest, AppendMirroredBitsOfOneOneZero)
{
  auto reverse = BuildBitReverseTable();
  std::vector<BYTE> row = FromBits("110", 1);
  AppendMirroredBits(row.data(), 3, reverse.get());
  EXPECT_EQ(Bits(row, 8), "110011" "00");
}

TEST(BitOpsTest, AppendMirroredBitsAgreesWithReference)
{
  auto reverse = BuildBitReverseTable();
  std::mt19937 rng(13);
  for (int nbits = 1; nbits <= 50; ++nbits)
  {
    std::vector<BYTE> row = RandomBytes(rng, (2 * static_cast<std::size_t>(nbits) + 7) / 8);
    // The half to be filled starts as zeros, so this test says nothing about rows that hold other
    // bits there.
    for (std::size_t k = nbits; k < row.size() * 8; ++k)
      PutBit(row, k, 0);
    std::vector<BYTE> expected = row;
    for (int k = 0; k < nbits; ++k)
      PutBit(expected, nbits + k, Bit(row, nbits - 1 - k));
    AppendMirroredBits(row.data(), nbits, reverse.get());
    // Compares only the 2 x nbits of the doubled row; padding after it in the last byte is not
    // checked.
    ASSERT_EQ(Bits(row, 2 * nbits), Bits(expected, 2 * nbits)) << "nbits " << nbits;
  }
}

TEST(BitOpsTest, OrMirroredBitsCombinesTheFirstByteAndOverwritesTheRest)
{
  auto reverse = BuildBitReverseTable();
  std::mt19937 rng(17);
  for (int dstBit = 0; dstBit < 8; ++dstBit)
    for (int nbits : {1, 2, 5, 8, 9, 13, 16, 24, 30, 41})
    {
      // The source's bits after the field are noise: they must not show.
      std::vector<BYTE> src = RandomBytes(rng, (nbits + 7) / 8);
      std::vector<BYTE> dst = RandomBytes(rng, FieldBytes(dstBit, nbits));
      std::vector<BYTE> expected = dst;
      // When the field leaves the first byte, the bits after it in its last byte become 0;
      // otherwise they keep their values. With dstBit 5 and nbits 8, bits 5..7 are ORed, 8..12
      // overwritten and 13..15 cleared.
      const bool spans = dstBit + nbits > 8;
      // The exception to the OR: a field that starts at bit 0 and is a whole number of bytes long
      // overwrites the first byte too.
      const bool wholeFirstByte = dstBit == 0 && nbits % 8 == 0;
      for (int k = 0; k < nbits; ++k)
      {
        int pos = dstBit + k;
        int mirrored = Bit(src, nbits - 1 - k);
        bool first = pos < 8;
        PutBit(expected, pos, first && !wholeFirstByte ? Bit(dst, pos) | mirrored : mirrored);
      }
      if (spans)
        for (std::size_t pos = dstBit + nbits; pos < expected.size() * 8; ++pos)
          PutBit(expected, pos, 0);
      OrMirroredBits(dst.data(), dstBit, src.data(), nbits, reverse.get());
      ASSERT_EQ(dst, expected) << "dstBit " << dstBit << " nbits " << nbits;
    }
}

TEST(BitOpsTest, RemoveBitsAtBytesTakesTheTopBitsOfTheGivenBytes)
{
  std::mt19937 rng(19);
  std::vector<BYTE> row = RandomBytes(rng, 6);
  std::vector<BYTE> original = row;
  // Only two positions are used; the third entry is the row's length in bytes, which follows the
  // list.
  int positions[] = {1, 3, 6};
  RemoveBitsAtBytes(row.data(), 48, positions, 2);
  std::string expected = Bits(original, 48);
  // Bits 8 and 17 of the original row go. The later one is erased first so that index 8 still
  // refers to the original row.
  expected.erase(17, 1);
  expected.erase(8, 1);
  EXPECT_EQ(Bits(row, 46), expected);
  EXPECT_EQ(Bits(row, 48).substr(46), "00") << "the freed bits at the end";
}

TEST(BitOpsTest, RemoveBitsAtBytesAgreesWithReference)
{
  std::mt19937 rng(23);
  for (int round = 0; round < 400; ++round)
  {
    const int nbytes = 1 + static_cast<int>(rng() % 12);
    const int nbits = 8 * nbytes - static_cast<int>(rng() % 8);
    const int count = 1 + static_cast<int>(rng() % 6);
    // One extra place for the closing entry, the row's length in bytes, set after the sort so that
    // it stays last.
    std::vector<int> positions(count + 1);
    for (int k = 0; k < count; ++k)
      positions[k] = static_cast<int>(rng() % nbytes);
    std::sort(positions.begin(), positions.begin() + count);
    positions[count] = (nbits + 7) / 8;

    std::vector<BYTE> row = RandomBytes(rng, (nbits + 7) / 8);
    std::vector<BYTE> original = row;
    // Removal k takes the bit at 8 x max(p[k] - 1, p[0]) after the earlier
    // ones, which all lie before it.
    std::vector<bool> removed(nbits, false);
    bool valid = count <= nbits;
    for (int k = 0; k < count && valid; ++k)
    {
      // Equal positions still take different bits, because k moves each one on: positions 2, 2, 3
      // remove bits 16, 17 and 18. The values rise with k, so the loop can stop at the first one
      // outside the row.
      long at = 8L * std::max(positions[k] - 1, positions[0]) + k;
      valid = at < nbits;
      if (valid)
        removed[at] = true;
    }
    RemoveBitsAtBytes(row.data(), nbits, positions.data(), count);
    // One removal outside the row cancels the whole call, including the removals that would have
    // fitted.
    if (!valid)
    {
      ASSERT_EQ(row, original) << "removal beyond the row changes nothing";
      continue;
    }
    std::string expected;
    for (int k = 0; k < nbits; ++k)
      if (!removed[k])
        expected += static_cast<char>('0' + Bit(original, k));
    ASSERT_EQ(Bits(row, nbits - count), expected) << "round " << round;
    ASSERT_EQ(Bits(row, nbits).substr(nbits - count), std::string(count, '0'));
  }
}

TEST(BitOpsTest, DuplicateBitsAtBytesDoublesTheTopBitsOfTheGivenBytes)
{
  std::mt19937 rng(29);
  std::vector<BYTE> row = RandomBytes(rng, 9);
  std::vector<BYTE> original = row;
  int positions[] = {1, 3};
  DuplicateBitsAtBytes(row.data(), 64, positions, 2);
  std::string expected = Bits(original, 64);
  // Bits 24 and 8, the top bits of bytes 3 and 1, are each repeated right after themselves.
  // Inserting at the back first leaves index 8 where it was.
  expected.insert(25, 1, expected[24]);
  expected.insert(9, 1, expected[8]);
  EXPECT_EQ(Bits(row, 66), expected);
}

TEST(BitOpsTest, DuplicateBitsAtBytesAgreesWithReference)
{
  std::mt19937 rng(31);
  for (int round = 0; round < 400; ++round)
  {
    const int nbytes = 1 + static_cast<int>(rng() % 12);
    const int nbits = 8 * nbytes - static_cast<int>(rng() % 8);
    const int count = 1 + static_cast<int>(rng() % 10);
    std::vector<int> positions(count);
    for (int& p : positions)
      p = static_cast<int>(rng() % (nbytes + 1)); // one byte too far now and then
    std::sort(positions.begin(), positions.end());

    // Sized for the row after it has grown by `count` bits, since the duplication works in place.
    std::vector<BYTE> row = RandomBytes(rng, (static_cast<std::size_t>(nbits) + count + 7) / 8);
    std::vector<BYTE> original = row;
    DuplicateBitsAtBytes(row.data(), nbits, positions.data(), count);
    // The positions are sorted, so the last one decides. A byte index of nbytes is outside; nbytes
    // - 1 always has its top bit inside the row.
    if (8 * positions.back() >= nbits)
    {
      ASSERT_EQ(row, original) << "an index outside the row changes nothing";
      continue;
    }
    std::string expected;
    for (int k = 0, next = 0; k < nbits; ++k)
    {
      expected += static_cast<char>('0' + Bit(original, k));
      // A byte listed more than once adds one copy per entry: positions 1, 1 leave bit 8 in the
      // row three times.
      for (; next < count && 8 * positions[next] == k; ++next)
        expected += static_cast<char>('0' + Bit(original, k));
    }
    ASSERT_EQ(Bits(row, nbits + count), expected) << "round " << round;
    // Bits after the grown row in its last byte are the caller's.
    for (std::size_t k = nbits + count; k < row.size() * 8; ++k)
      ASSERT_EQ(Bit(row, k), Bit(original, k));
  }
}
