/*
 * Holds what the separations share: the thread count, a runner that spreads blocks over threads,
 * the page's HSL conversions and the setup of new layers. RunSourceBlocks hands out block numbers
 * from one atomic counter, reports progress on the calling thread alone, and passes the first
 * failure on once all threads have ended.
 */
#include "separation/SeparationCommon.h"

#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::atomic<int> g_nSeparationThreads{0};

} // namespace

void SetSeparationThreads(int count)
{
  g_nSeparationThreads = count > 0 ? count : 0;
}

int SeparationThreads()
{
  // Read once, so that the test and the result agree even if another thread changes the setting.
  const int count = g_nSeparationThreads;
  if (count > 0)
    return count;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

void RunSourceBlocks(int height, int rowHeight, int columns, int blocks, int threads,
                     const std::function<void(int, int)>& work)
{
  const std::string caption = LoadString(IDS_SEPARATING);
  CTimedProgressCtrl progress(height, caption.c_str());
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::exception_ptr first;
  std::mutex guard;
  // Must be called from a catch block. Blocks already running finish; the flag only prevents new
  // ones from starting.
  const auto fail = [&] {
    const std::lock_guard<std::mutex> lock(guard);
    if (!first)
      first = std::current_exception();
    stop = true;
  };
  const auto worker = [&](int thread) {
    try
    {
      for (int block = next++; !stop && block < blocks; block = next++)
        work(block, thread);
    }
    catch (...)
    {
      fail();
    }
  };
  std::vector<std::thread> others;
  // Reserved before any thread starts: a failed reallocation later would destroy running threads
  // and end the program.
  others.reserve(static_cast<size_t>(threads > 1 ? threads - 1 : 0));
  try
  {
    for (int t = 1; t < threads; ++t)
      others.emplace_back(worker, t);
  }
  catch (const std::system_error&)
  {
    // No more threads to be had: those that started and this one do the work.
  }
  // The calling thread works too and keeps the progress.
  int stepped = 0; // block rows whose first row was stepped
  const int rows = (height + rowHeight - 1) / rowHeight;
  try
  {
    for (int block = next++; !stop && block < blocks; block = next++)
    {
      // Blocks taken by other threads leave gaps, so every row up to this block's is stepped.
      for (; stepped <= block / columns; ++stepped)
        StepOrBreak(progress, stepped * rowHeight);
      work(block, 0);
    }
    for (; !stop && stepped < rows; ++stepped)
      StepOrBreak(progress, stepped * rowHeight);
  }
  catch (...)
  {
    fail();
  }
  // The threads use this function's locals, so they must be joined before it returns or throws.
  for (std::thread& t : others)
    t.join();
  if (first)
    std::rethrow_exception(first);
}

void PageHslOfBytes(const BYTE* p, int hsl[3])
{
  // Blue takes the place of red in the conversion, so pure red, bytes 0, 0, 255, has hue 240.
  RgbToHsl(StoredPixelOf(p), hsl);
}

void PageHslOfColorRef(COLORREF colour, int hsl[3])
{
  const BYTE bytes[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
  PageHslOfBytes(bytes, hsl);
}

void PageHslToBytes(int h, int s, int l, BYTE out[3])
{
  HslToRgb(h, s, l, out);
}

std::unique_ptr<CTiledImage> NewSeparatedLayer(const CTiledImage& src, WORD bits)
{
  auto layer = std::make_unique<CTiledImage>();
  layer->Create(src.m_nWidth, src.m_nHeight, bits, bits == 24 ? 0xFFFFFF : 0xFF);
  CPaintContext::CopyImageSettings(layer.get(), &src);
  return layer;
}

void MarkGradedLayer(CTiledImage* layer, COLORREF colour)
{
  layer->m_crColor = colour;
  layer->m_nSepType = 2;
  layer->m_nSepColors = 1;
  // Palette and pixels are left to the caller.
  layer->m_aSepRange[0] = {0, 256};
}
