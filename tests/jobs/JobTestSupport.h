#pragma once
// What the print-job tests share: a fresh tile memory and profile, a layout
// with the default settings at a fixed canvas resolution, a host that records
// what the layout asks of its window, small image files, and a comma-decimal
// locale for the tests that must not depend on the process locale.
#include "fileio/ImageFile.h"
#include "jobs/JobLayout.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "tests/imaging/TileMemoryFixture.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

// The unit combo's choices, as the rules number them.
inline constexpr int MM = 1, CM = 2, INCH = 3;

class CRecordingHost : public CJobLayoutHost
{
public:
  void UpdateScrollSizes() override { ++m_nScrollUpdates; }
  void RecordBefore(int code) override { m_aUndoCodes.push_back(code); }
  void RecordAfter() override { ++m_nUndoAfter; }
  std::string GetJobTitle() override { return m_strTitle; }
  void SetJobTitle(const std::string& title) override { m_strTitle = title; }
  void AddToRecentJobList(const std::string& path) override { m_aRecentJobs.push_back(path); }
  void ReportFailure(std::exception_ptr) override { ++m_nFailures; }

  int m_nScrollUpdates = 0;
  std::vector<int> m_aUndoCodes;
  int m_nUndoAfter = 0;
  std::string m_strTitle = "Job1";
  std::vector<std::string> m_aRecentJobs;
  int m_nFailures = 0;
};

class JobTest : public TileMemoryTest
{
protected:
  void SetUp() override
  {
    TileMemoryTest::SetUp();
    InstallImageFileLoader();
    SetProfilePath(m_files.File("Orvo.ini"));
  }
  void TearDown() override { SetProfilePath(""); }

  // 164 cm media, 1 cm margins, 5 cm overlap, a 14 dpi canvas (164 cm on a
  // 1024-pixel screen).
  std::unique_ptr<CJobLayout> MakeLayout(const JOBSETTINGS& settings = JOBSETTINGS())
  {
    auto layout = std::make_unique<CJobLayout>(settings, 14);
    layout->SetHost(&m_host);
    return layout;
  }

  std::string File(const std::string& name) const { return m_files.File(name); }

  // An image file of the given size, depth and resolution with a gradient,
  // written by the program's own writer (the type from the extension).
  std::string WriteImage(const std::string& name, int width, int height, int bits, int dpi = 300)
  {
    CTiledImage image;
    image.AllocateTiles(width, height, bits, 4, 0, 0);
    image.m_nDpi = dpi;
    std::vector<BYTE> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y)
    {
      for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<BYTE>(bits == 1 ? (i + y) % 2 : (i * 7 + y * 3) & 0xFF);
      image.WriteRow(row.data(), y);
    }
    const std::string path = File(name);
    CImageFile file;
    file.Save(path.c_str(), &image, 0);
    return path;
  }

  TempDir m_files;
  CRecordingHost m_host;
};

// Loads the real (small) file and reports it as a file of width x height
// pixels at dpi: wide images without wide files.
inline JobImageLoader SizeReportingLoader(int width, int height, int dpi)
{
  return [=](const std::string& path, CTiledImage* image) {
    JOBIMAGELOAD info = LoadJobImage(path, image);
    info.nSourceWidth = width;
    info.nSourceHeight = height;
    image->m_nDpi = dpi;
    return info;
  };
}

// A record of the given printed size with image margins, as the creators
// make them before InitPlacedImage.
inline std::unique_ptr<CPlacedImage> MakeRecord(double width, double height)
{
  auto r = std::make_unique<CPlacedImage>();
  r->m_dResolution = 254;
  r->m_nSrcRight = r->m_nImageRight = static_cast<int>(width * 100) - 1;
  r->m_nSrcBottom = r->m_nImageBottom = static_cast<int>(height * 100) - 1;
  r->m_dWidth = r->m_dBaseWidth = width;
  r->m_dHeight = r->m_dBaseHeight = height;
  return r;
}

// Places a record of that size with the layout's margins and pushes it.
inline CPlacedImage* PlaceRecord(CJobLayout& layout, double width, double height)
{
  auto r = MakeRecord(width, height);
  layout.InitPlacedImage(r.get());
  CPlacedImage* p = r.release();
  layout.PushImage(p);
  return p;
}

inline std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::string& path, const std::string& text)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

