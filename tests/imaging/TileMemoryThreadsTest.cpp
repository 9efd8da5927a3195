// Tiles used by several threads at once: pins keep a tile in place while
// other threads page, a thread that wants a tile being read waits for it, and
// the pixel operations of many threads on shared tiles under a budget far
// below the images' size lose no pixel, no flag and no preview sample.
#include "tests/imaging/TileMemoryFixture.h"

#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <thread>

namespace {

class TileMemoryThreadsTest : public TileMemoryTest
{
};

// A tiled file whose reads stop until the test lets them go, so a test can
// hold a tile in the middle of being read.
class CGatedTiledFile : public CMemoryTiledFile
{
public:
  using CMemoryTiledFile::CMemoryTiledFile;
  UINT Read(void* buffer, UINT count) override
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_bEntered = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_bOpen; });
    return CMemoryTiledFile::Read(buffer, count);
  }
  void WaitUntilEntered()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_bEntered; });
  }
  void Open()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpen = true;
    m_changed.notify_all();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_bEntered = false;
  bool m_bOpen = false;
};

} // namespace

TEST_F(TileMemoryThreadsTest, APinnedTileStaysWhileOthersPageThrough)
{
  CTiledImage img;
  img.AllocateTiles(64 * 6, 16, 8, 4, 64, 4); // 24 tiles of 256 bytes
  StartWithTileBudget(600);                   // about two tiles
  IMAGETILE* first = img.GetTile(0);
  CTilePin pin(first);
  BYTE* bytes = pin.Data();
  std::memset(bytes, 0x5A, first->nBytes);
  img.MarkTileWritten(first);

  // Another thread runs through every other tile, writing each, so that
  // everything but the pinned tile goes out and comes back.
  std::thread([&] {
    for (int round = 0; round < 2; ++round)
      for (int i = 1; i < img.GetTileCount(); ++i)
      {
        CTilePin other(img.GetTile(i));
        std::memset(other.Data(), i, img.GetTile(i)->nBytes);
        img.MarkTileWritten(img.GetTile(i));
      }
  }).join();
  EXPECT_GT(g_tileMemory.GetSwapWrites(), img.GetTileCount());
  EXPECT_TRUE(first->nFlags & TILE_IN_MEMORY);
  EXPECT_EQ(first->pData, bytes) << "a pinned tile does not move";
  g_tileMemory.EvictTile(first);
  EXPECT_TRUE(first->nFlags & TILE_IN_MEMORY) << "nobody evicts a pinned tile";
  for (int i = 0; i < first->nBytes; ++i)
    ASSERT_EQ(bytes[i], 0x5A) << i;

  // Unpinned, it goes like any other and comes back unchanged.
  pin.Release();
  g_tileMemory.EvictTile(first);
  EXPECT_FALSE(first->nFlags & TILE_IN_MEMORY);
  for (int i = 1; i < img.GetTileCount(); ++i)
  {
    CTilePin other(img.GetTile(i));
    ASSERT_EQ(other.Data()[0], i);
  }
  CTilePin again(first);
  EXPECT_EQ(again.Data()[first->nBytes - 1], 0x5A);
}

// While one thread waits for a tile's bytes from its file, the lock is free:
// other threads fetch and evict other tiles, and a thread that wants the same
// tile waits for that read instead of starting its own.
TEST_F(TileMemoryThreadsTest, ATileBeingReadIsWaitedForAndBlocksNobodyElse)
{
  CTiledImage img;
  img.AllocateTiles(1024 * 3, 256, 8, 4, 0, 0);
  IMAGETILE* t0 = img.GetTile(0);
  auto file = std::make_unique<CGatedTiledFile>(std::vector<BYTE>(t0->nBytes, 0x33));
  CGatedTiledFile* gate = file.get();
  t0->nFileOffset = 0;
  t0->nFileLen = t0->nBytes;
  t0->nFlags = TILE_IN_FILE;
  img.m_pImageFile = std::move(file);

  auto firstReader = std::async(std::launch::async, [&] { return CTilePin(t0).Data()[0]; });
  gate->WaitUntilEntered();
  auto others = std::async(std::launch::async, [&] {
    for (int i = 1; i < img.GetTileCount(); ++i)
    {
      CTilePin pin(img.GetTile(i));
      pin.Data()[0] = static_cast<BYTE>(i);
      img.MarkTileWritten(img.GetTile(i));
      pin.Release();
      g_tileMemory.EvictTile(img.GetTile(i));
    }
    return true;
  });
  // Held forever if the read kept the lock; the bound only turns a hang into
  // a failure.
  ASSERT_EQ(others.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(others.get());

  auto secondReader = std::async(std::launch::async, [&] { return CTilePin(t0).Data()[t0->nBytes - 1]; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let it reach the busy tile
  gate->Open();
  EXPECT_EQ(firstReader.get(), 0x33);
  EXPECT_EQ(secondReader.get(), 0x33);
  EXPECT_EQ(gate->m_nReads, 1) << "the tile is read once";
  EXPECT_EQ(g_tileMemory.m_nTiles, 1);
}

namespace {

// Pixel byte c of pixel x in row y of image k, written in pass p.
BYTE PixelByte(int k, int p, int x, int y, int c)
{
  return static_cast<BYTE>(k * 31 + p * 57 + x * 3 + y * 11 + c * 101 + (x >> 3) * (y + 1));
}

struct StressImage
{
  int bits;
  int width;
  int height;
  int tileWidth;
  int tileHeight;
};

// Row y of image k after pass p, as the row operations take it: one byte per
// pixel (0/1 for 1-bit) or three.
void MakeRow(const StressImage& s, int k, int p, int y, std::vector<BYTE>& row)
{
  int bpp = s.bits == 24 ? 3 : 1;
  row.resize(static_cast<std::size_t>(s.width) * bpp);
  for (int x = 0; x < s.width; ++x)
    for (int c = 0; c < bpp; ++c)
      row[x * bpp + c] = s.bits == 1 ? PixelByte(k, p, x, y, 0) & 1 : PixelByte(k, p, x, y, c);
}

} // namespace

// Eight threads write and read rows of three images (1-, 8- and 24-bit) and a
// fourth, 8-bit image by columns, through a budget of a few tiles, so nearly
// every access pages. Row y of an image belongs to thread y % 8, so the rows
// of every tile belong to two threads that write it at the same time; every
// sixteenth row is shared, written before the threads start and read by all
// of them. Each thread checks its rows from the last pass before it writes
// them again, and the shared rows whenever it passes one. Afterwards every
// pixel, the modified flags and the previews are checked.
TEST_F(TileMemoryThreadsTest, EightThreadsOnSharedTilesKeepEveryPixel)
{
  constexpr int kThreads = 8;
  constexpr int kPasses = 3;
  const StressImage shapes[] = {
    {1, 611, 203, 128, 6},
    {8, 300, 181, 48, 5},
    {24, 190, 157, 40, 4},
  };
  const StressImage columns = {8, 208, 120, 32, 6}; // 26 columns per thread
  StartWithTileBudget(16 << 10);

  std::vector<std::unique_ptr<CTiledImage>> images;
  for (const StressImage& s : shapes)
  {
    images.push_back(std::make_unique<CTiledImage>());
    images.back()->AllocateTiles(s.width, s.height, s.bits, 4, s.tileWidth, s.tileHeight);
  }
  CTiledImage byColumn;
  byColumn.AllocateTiles(columns.width, columns.height, 8, 4, columns.tileWidth, columns.tileHeight);

  auto isShared = [](int y) { return y % 16 == 15; };
  std::vector<BYTE> row;
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < shapes[k].height; ++y)
      if (isShared(y))
      {
        MakeRow(shapes[k], k, 0, y, row);
        images[k]->WriteRow(row.data(), y);
      }

  std::atomic<int> failures{0};
  auto worker = [&](int id) {
    std::vector<BYTE> want, got, column(columns.height);
    std::mt19937 random(id);
    for (int p = 1; p <= kPasses; ++p)
    {
      for (int k = 0; k < 3; ++k)
      {
        const StressImage& s = shapes[k];
        CTiledImage& img = *images[k];
        for (int y = id; y < s.height; y += kThreads)
        {
          if (isShared(y))
            continue;
          if (p > 1)
          {
            MakeRow(s, k, p - 1, y, want);
            got.resize(want.size());
            img.ReadRow(got.data(), y);
            failures += got != want;
          }
          MakeRow(s, k, p, y, want);
          if (s.bits == 1 && (y & 1))
          {
            // The packed-bit writer, for every other row of the 1-bit image.
            std::vector<BYTE> bits((s.width + 7) / 8, 0);
            for (int x = 0; x < s.width; ++x)
              if (want[x])
                bits[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
            img.WriteRowBits(bits.data(), y);
          }
          else
            img.WriteRow(want.data(), y);
          // A shared row of another image, now and then.
          const int j = static_cast<int>(random() % 3);
          const int shared = 15 + 16 * static_cast<int>(random() % (shapes[j].height / 16));
          MakeRow(shapes[j], j, 0, shared, want);
          got.resize(want.size());
          images[j]->ReadRow(got.data(), shared);
          failures += got != want;
        }
      }
      // The column image: this thread's own columns, written and read back.
      for (int x = id * columns.width / kThreads; x < (id + 1) * columns.width / kThreads; ++x)
      {
        if (p > 1)
        {
          byColumn.ReadColumn(column.data(), x);
          for (int y = 0; y < columns.height; ++y)
            failures += column[y] != PixelByte(3, p - 1, x, y, 0);
        }
        for (int y = 0; y < columns.height; ++y)
          column[y] = PixelByte(3, p, x, y, 0);
        byColumn.WriteColumn(column.data(), x);
      }
    }
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < kThreads; ++id)
    threads.emplace_back(worker, id);
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(g_tileMemory.GetSwapWrites(), 100) << "the budget makes the threads page";

  // Every pixel, and the preview samples of every image.
  auto checkPreview = [](CTiledImage& img, const char* what) {
    const IMAGEPREVIEW& pv = *img.m_pPreview;
    const int bpp = pv.nBits / 8;
    std::vector<BYTE> line(static_cast<std::size_t>(img.m_nWidth) * img.GetBytesPerPixel());
    for (int j = 0; j < pv.height; ++j)
    {
      int y = j * img.m_nHeight / pv.height;
      img.ReadRow(line.data(), y);
      for (int i = 0; i < pv.width; ++i)
      {
        int x = i * img.m_nWidth / pv.width;
        ASSERT_EQ(std::memcmp(pv.pBits.data() + j * pv.stride + i * bpp, line.data() + x * bpp, bpp), 0)
          << what << " preview pixel " << i << "," << j;
      }
    }
  };
  for (int k = 0; k < 3; ++k)
  {
    std::vector<BYTE> want, got;
    for (int y = 0; y < shapes[k].height; ++y)
    {
      MakeRow(shapes[k], k, isShared(y) ? 0 : kPasses, y, want);
      got.resize(want.size());
      images[k]->ReadRow(got.data(), y);
      ASSERT_EQ(got, want) << "image " << k << " row " << y;
    }
    EXPECT_TRUE(images[k]->m_bModified);
    checkPreview(*images[k], "row image");
  }
  std::vector<BYTE> line(columns.width);
  for (int y = 0; y < columns.height; ++y)
  {
    byColumn.ReadRow(line.data(), y);
    for (int x = 0; x < columns.width; ++x)
      ASSERT_EQ(line[x], PixelByte(3, kPasses, x, y, 0)) << x << "," << y;
  }
  checkPreview(byColumn, "column image");
}

// Threads reading one layer bound to its tiled file, whose tiles are packed:
// reads of the file and unpacking happen for many tiles at once and every
// tile comes out right.
TEST_F(TileMemoryThreadsTest, ThreadsReadAPackedTiledFileTogether)
{
  constexpr int kThreads = 8;
  CTiledImage img;
  img.AllocateTiles(96 * 4, 64, 8, 4, 96, 4); // 16 tile rows of 4 tiles
  std::vector<BYTE> bytes;
  for (int i = 0; i < img.GetTileCount(); ++i)
  {
    IMAGETILE* t = img.GetTile(i);
    t->nFileOffset = static_cast<std::int64_t>(bytes.size());
    for (int r = 0; r < t->rows; ++r)
      for (int done = 0; done < t->stride;)
      {
        int n = std::min(256, t->stride - done);
        bytes.push_back(static_cast<BYTE>(n - 1));
        bytes.push_back(static_cast<BYTE>(i * 13 + r));
        done += n;
      }
    t->nFileLen = static_cast<int>(bytes.size() - t->nFileOffset);
    t->nFlags = TILE_IN_FILE | TILE_FILE_PACKED;
  }
  img.m_pImageFile = std::make_unique<CMemoryTiledFile>(bytes);
  StartWithTileBudget(2 * img.GetTile(0)->nBytes);

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int id = 0; id < kThreads; ++id)
    threads.emplace_back([&, id] {
      std::vector<BYTE> row(img.m_nWidth);
      for (int round = 0; round < 4; ++round)
        for (int y = (id * 7) % img.m_nHeight, n = 0; n < img.m_nHeight; ++n, y = (y + 1) % img.m_nHeight)
        {
          img.ReadRow(row.data(), y);
          for (int x = 0; x < img.m_nWidth; ++x)
          {
            IMAGETILE* t = img.TileAt(x, y);
            int index = static_cast<int>(t - img.GetTile(0));
            failures += row[x] != static_cast<BYTE>(index * 13 + (y - t->y) / 4);
          }
        }
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(g_tileMemory.GetSwapWrites(), 0) << "unchanged tiles of a file are dropped, never written";
}

// New tiles written row by row by several threads at once, each its own rows
// from the top down, so rows are taken in line and out of line in every
// order, while another thread keeps pinning the tiles (which fills the rows
// nobody took yet). No row a writer took may be overwritten by a fill, and
// rows nobody wrote read back blank.
TEST_F(TileMemoryThreadsTest, RowWritersAndFillsOfOneNewTileNeverMeet)
{
  constexpr int kWriters = 4;
  constexpr int kRounds = 20;
  auto value = [](int y, std::size_t k) { return static_cast<BYTE>(y * 13 + k); };
  for (int round = 0; round < kRounds; ++round)
  {
    CTiledImage img;
    img.AllocateTiles(2 * 300, 64, 24, 1, 300, 64); // two tiles of 64 rows
    std::atomic<bool> done{false};
    std::thread pinner([&] {
      std::mt19937 random(round);
      while (!done.load())
        for (int i = 0; i < img.GetTileCount(); ++i)
          if (random() % 3 == 0)
            CTilePin{img.GetTile(i)};
    });
    std::vector<std::thread> writers;
    for (int id = 0; id < kWriters; ++id)
      writers.emplace_back([&, id] {
        std::vector<BYTE> row(3 * 600);
        // The last writer leaves its last rows out: they must read blank.
        const int end = id == kWriters - 1 ? 48 : 64;
        for (int y = id; y < end; y += kWriters)
        {
          for (std::size_t k = 0; k < row.size(); ++k)
            row[k] = value(y, k);
          img.WriteRow(row.data(), y);
        }
      });
    for (std::thread& w : writers)
      w.join();
    done = true;
    pinner.join();
    std::vector<BYTE> got(3 * 600);
    for (int y = 0; y < 64; ++y)
    {
      img.ReadRow(got.data(), y);
      const bool written = y % kWriters != kWriters - 1 || y < 48;
      for (std::size_t k = 0; k < got.size(); ++k)
        ASSERT_EQ(got[k], written ? value(y, k) : 0xFF) << "round " << round << " row " << y << " byte " << k;
    }
  }
}

// Tiles paged while threads keep changing them: a copy written before a
// change must never be taken for the tile. Each thread changes tiles of its
// own, each time to new bytes, in an image a quarter larger than the budget,
// so tiles are written out, changed again, evicted and brought back all the
// time; every tile ends with the bytes of its last change.
TEST_F(TileMemoryThreadsTest, TilesChangedWhilePagedKeepTheirLastBytes)
{
  constexpr int kThreads = 4;
  constexpr int kChanges = 150;
  StartWithTileBudget(16 << 20);
  CTiledImage img;
  img.Create(1024 * 10, 2048, 8, 255); // 80 tiles of 256 KB
  const int count = img.GetTileCount();
  std::vector<int> last(count, -1); // tile i belongs to thread i % kThreads
  std::vector<std::thread> threads;
  for (int id = 0; id < kThreads; ++id)
    threads.emplace_back([&, id] {
      std::mt19937 random(id);
      for (int change = 0; change < kChanges; ++change)
      {
        const int i = id + kThreads * static_cast<int>(random() % (count / kThreads));
        IMAGETILE* t = img.GetTile(i);
        CTilePin pin(t);
        std::memset(pin.Data(), change, static_cast<std::size_t>(t->nBytes));
        img.MarkTileWritten(t);
        last[i] = change;
      }
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_GT(g_tileMemory.GetSwapWrites(), 0);
  for (int i = 0; i < count; ++i)
  {
    IMAGETILE* t = img.GetTile(i);
    CTilePin pin(t);
    const BYTE want = last[i] < 0 ? 0xFF : static_cast<BYTE>(last[i]);
    for (int k = 0; k < t->nBytes; k += 4096)
      ASSERT_EQ(pin.Data()[k], want) << "tile " << i << " byte " << k;
    ASSERT_EQ(pin.Data()[t->nBytes - 1], want) << "tile " << i;
  }
}
