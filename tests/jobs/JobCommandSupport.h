#pragma once
// What the layout command and undo tests share: records of one file with a
// small numbered display image, the pixels of an image, and the job text.
#include "tests/jobs/JobTestSupport.h"

#include <memory>
#include <string>
#include <vector>

class JobCommandTest : public JobTest
{
public:
  // A width x height pixel 8-bit image, each pixel a different value.
  static SharedImage Numbered(int width, int height)
  {
    auto image = std::make_shared<CTiledImage>();
    image->AllocateTiles(width, height, 8, 4, 0, 0);
    std::vector<BYTE> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y)
    {
      for (int x = 0; x < width; ++x)
        row[static_cast<std::size_t>(x)] = static_cast<BYTE>(y * width + x);
      image->WriteRow(row.data(), y);
    }
    return image;
  }

  static std::vector<BYTE> Pixels(const SharedImage& image)
  {
    std::vector<BYTE> all;
    if (!image)
      return all;
    std::vector<BYTE> row(static_cast<std::size_t>(image->m_nWidth) * image->GetBytesPerPixel());
    for (int y = 0; y < image->m_nHeight; ++y)
    {
      image->ReadRow(row.data(), y);
      all.insert(all.end(), row.begin(), row.end());
    }
    all.push_back(static_cast<BYTE>(image->m_nWidth));
    return all;
  }

protected:
  void SetUp() override
  {
    JobTest::SetUp();
    m_layout = MakeLayout();
  }

  // A record width x height cm of the file `name` at a free place, pushed at
  // the head; records of one name share name handle and display image.
  CPlacedImage* Add(double width, double height, const std::string& name = "a.bmp")
  {
    CPlacedImage* p = PlaceRecord(*m_layout, width, height);
    for (CPlacedImage* v = p->m_pNext; v; v = v->m_pNext)
      if (v->m_pszFileName && *v->m_pszFileName == name)
      {
        p->m_pszFileName = v->m_pszFileName;
        p->m_pImage = v->m_pImage;
        return p;
      }
    p->m_pszFileName = std::make_shared<std::string>(name);
    p->m_pImage = Numbered(6, 4);
    return p;
  }

  std::string Text() { return m_layout->FormatJobFile(); }
  // Whether the job reader takes text: the records name files that are not
  // there, so a read that gets as far as loading them has passed every check
  // of the file's values.
  bool ReaderTakes(const std::string& text)
  {
    auto read = MakeLayout();
    try
    {
      read->ReadJobBytes(text, File("check.pjf"), FALSE);
    }
    catch (const CFileException&)
    {
    }
    catch (int)
    {
      return false;
    }
    return true;
  }
  int Count() const { return CountPlacedImages(m_layout->m_pImages); }
  int Removed() const { return CountPlacedImages(m_layout->m_pRemovedTiles); }

  void Select(CPlacedImage* p)
  {
    m_layout->m_aSelBlocks.clear();
    m_layout->m_pSelImage = p && p->m_nGroup <= 0 ? p : nullptr;
    m_layout->m_pSelGroup = p && p->m_nGroup > 0 ? p : nullptr;
  }
  void SelectBlocks(std::vector<CPlacedImage*> blocks)
  {
    m_layout->m_pSelImage = m_layout->m_pSelGroup = nullptr;
    m_layout->m_aSelBlocks = std::move(blocks);
  }

  std::unique_ptr<CJobLayout> m_layout;
};
