#pragma once
// How the print-job view shows a placed image: which part of the record's
// display image a visible part of the record stands for, the screen colours
// of a record, and a cache of display images as flat pixels.
//
// The view samples display images by nearest pixel from the absolute canvas
// position of each client pixel, never from the start of the rectangle being
// drawn. So a band drawn after a scroll, a part drawn for a small invalid
// rectangle and a whole redraw give the same pixels.
#include "jobs/PlacedImage.h"

#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

// The part of the drawn image (its pixels) that the record's visible part
// stands for, and the scale from canvas px of the record to drawn-image px.
struct JOBDISPLAYSOURCE
{
  double dScaleX = 0, dScaleY = 0; // drawn-image px per canvas px
  double dOffsetX = 0, dOffsetY = 0; // canvas px of the frame before the printed part
  int x = 0, y = 0, cx = 0, cy = 0;  // source rectangle, inside the drawn image
};
// vl .. vr, vt .. vb: the visible part in canvas px from the record's
// top-left. The frame is the crop box when the record is cropped, else its
// image box; the printed part is its source rectangle, taken from the far
// side when mirrored, placed by the record's turn. FALSE when the record or
// the image has no size.
BOOL JobDisplaySource(const CPlacedImage* p, int imageWidth, int imageHeight, int canvasDpi, double vl, double vt,
                      double vr, double vb, JOBDISPLAYSOURCE* out);

// The screen colours of an indexed display image: its palette, with the
// colour replacement entries of a replacement list (CMYK turned into screen
// colours, a fifth channel added to blue) in place of their indexes. Marks
// and records without a replacement list show the palette. 0xFFRRGGBB.
std::vector<unsigned int> JobDisplayColors(const CPlacedImage* p, const CTiledImage* image);

// A job pixel shown over a background template's pixel (0xAARRGGBB, alpha
// ignored): per colour byte, with a and b the record's and the screen's
// distance from white, 255 - (a * a + b * b) / (a + b). The darker of the
// two dominates and white is neutral. The result's alpha is 0xFF.
unsigned int JobBlendWithBackground(unsigned int record, unsigned int screen);

// A display image as flat pixels: one byte (palette index, or 0/1) per pixel
// for 1- and 8-bit images, 0xFFRRGGBB per pixel for 24-bit ones. Entries
// follow the image's lifetime (a freed image's entry is dropped) and the
// least recently used go when the cache exceeds its budget.
struct JOBFLATIMAGE
{
  int nWidth = 0, nHeight = 0;
  int nBits = 8;
  std::vector<unsigned char> indexes; // 1- and 8-bit
  std::vector<unsigned int> colors;   // 24-bit
};
class CJobDisplayCache
{
public:
  explicit CJobDisplayCache(std::size_t budgetBytes = std::size_t(512) << 20) : m_nBudget(budgetBytes) {}
  // The flat copy of image, made on first use; null for an image without
  // pixels.
  const JOBFLATIMAGE* Get(const SharedImage& image);
  void Clear()
  {
    m_entries.clear();
    m_index.clear();
    m_nBytes = 0;
  }
  std::size_t GetBytes() const { return m_nBytes; }
  std::size_t GetCount() const { return m_entries.size(); }

private:
  struct Entry
  {
    std::weak_ptr<CTiledImage> image;
    const CTiledImage* pKey = nullptr;
    std::unique_ptr<JOBFLATIMAGE> flat;
    std::size_t nBytes = 0;
  };
  std::list<Entry> m_entries; // most recently used first
  // The entry of each image, so that a redraw of n records looks each up once
  // instead of walking the list n times.
  std::unordered_map<const CTiledImage*, std::list<Entry>::iterator> m_index;
  std::size_t m_nBudget;
  std::size_t m_nBytes = 0;
};
