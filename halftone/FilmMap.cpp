// Film rows assembled from the picture and the marks, and their delivery:
// a new image handed to the caller, or a 1-bit TIFF file written to a
// temporary beside the destination and renamed when complete.
#include "halftone/FilmTrans.h"

#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"
#include "platform/core/TwainSession.h"

#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

void CTransDlg::BuildFilmRow(BYTE* row)
{
  const int n = m_nFilmRow++;
  std::memset(row, 0, (static_cast<size_t>(m_nTotalWidth) + 7) / 8);
  if (n >= m_nTopMargin && n < m_nTopMargin + m_Geo.resizedH)
    NextImageRow(row + m_nLeftMargin);
  StampMarks(row, n);
}

void CTransDlg::WriteFilmRows(const std::function<void(const BYTE*)>& sink, const char* caption)
{
  // Room beyond the row for producers that build a whole out row in place.
  const size_t rowBytes = (static_cast<size_t>(m_nTotalWidth) + 7) / 8 + m_Base.size() + 8;
  CTimedProgressCtrl progress(m_nTotalHeight, caption);
  // The rows are built on a thread of their own, batches ahead of the sink,
  // so that building and writing overlap; both go row after row in order, and
  // progress and Esc stay on this thread.
  constexpr int kBatch = 32;
  struct BATCH
  {
    std::vector<BYTE> rows;
    int count = 0;
    bool full = false;
  };
  BATCH batches[3];
  for (BATCH& b : batches)
    b.rows.assign(rowBytes * kBatch, 0);
  std::mutex mutex;
  std::condition_variable changed;
  bool stop = false;
  std::exception_ptr failure;
  const int total = m_nTotalHeight;
  std::thread builder([&] {
    try
    {
      for (int k = 0, n = 0; n < total; ++k)
      {
        BATCH& b = batches[k % 3];
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return !b.full || stop; });
          if (stop)
            return;
        }
        const int count = std::min(kBatch, total - n);
        for (int i = 0; i < count; ++i)
          BuildFilmRow(b.rows.data() + static_cast<size_t>(i) * rowBytes);
        n += count;
        {
          std::lock_guard lock(mutex);
          b.count = count;
          b.full = true;
        }
        changed.notify_all();
      }
    }
    catch (...)
    {
      std::lock_guard lock(mutex);
      failure = std::current_exception();
      changed.notify_all();
    }
  });
  try
  {
    for (int k = 0, n = 0; n < total; ++k)
    {
      BATCH& b = batches[k % 3];
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return b.full || failure; });
        if (!b.full)
          break; // the builder failed: its failure goes on below
      }
      for (int i = 0; i < b.count; ++i)
      {
        sink(b.rows.data() + static_cast<size_t>(i) * rowBytes);
        StepOrBreak(progress, ++n);
      }
      {
        std::lock_guard lock(mutex);
        b.full = false;
      }
      changed.notify_all();
    }
  }
  catch (...)
  {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    builder.join();
    throw;
  }
  builder.join();
  if (failure)
    std::rethrow_exception(failure);
}

int CTransDlg::GenerateMap(const std::function<bool(std::unique_ptr<CTiledImage>)>& newImage)
{
  auto image = std::make_unique<CTiledImage>();
  // The film colour goes first: the 1-bit palette is built from it.
  image->m_crColor = m_crFilm;
  image->AllocateTiles(m_nTotalWidth, m_nTotalHeight, 1, 4, 0, 0);
  image->m_nDpi = m_Geo.dpi;
  PrepareRows();
  int y = 0;
  WriteFilmRows([&](const BYTE* row) { image->WriteRowBits(row, y++); }, "Generate Map");
  image->m_bModified = FALSE;
  if (!newImage || !newImage(std::move(image)))
    throw IDS_SCAN_FAILURE;
  return 1;
}

int CTransDlg::GenerateMapFile()
{
  if (CImageFile::GetFileType(m_strDestFile.c_str()) != IMAGEFILE_TIFF)
    throw IDS_FILE_TYPE_ERROR;
  CImageFile& file = m_DestFile;
  file.m_bShowProgress = FALSE;
  file.m_nWidth = m_nTotalWidth;
  file.m_nHeight = m_nTotalHeight;
  file.m_nDpi = m_Geo.dpi;
  file.m_nBits = 1;
  file.m_nCompression = g_nPlexoTiff != 0 ? 32773 : 1;
  file.m_pSavePalette = nullptr;
  file.m_LayerSettings.crColor = static_cast<int>(m_crFilm);
  // The extras (and with them the film colour) travel with a preview.
  if (m_pFilm)
    file.BuildThumbnail(m_pFilm, nullptr);
  file.BeginTiffWrite(m_strDestFile.c_str());
  PrepareRows();
  WriteFilmRows([&](const BYTE* row) { file.WriteTiffRow(row); }, "Generate Map File");
  file.EndTiffWrite();
  return 1;
}

bool CTransDlg::Run(const std::function<bool()>& askOverwrite,
                    const std::function<bool(std::unique_ptr<CTiledImage>)>& newImage)
{
  if (!Validate(askOverwrite))
    return false;
  SaveSettings();
  try
  {
    PrepareFilm();
    if (m_bDestFile)
      GenerateMapFile();
    else
      GenerateMap(newImage);
  }
  catch (...)
  {
    m_DestFile.Close(); // drops the unfinished temporary: the old film stays
    FreeWorkData();
    throw;
  }
  FreeWorkData();
  m_DestFile.Close();
  return true;
}
