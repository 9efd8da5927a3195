#pragma once
// How the print-job view shows a placed image: which part of the record's
// display image a visible part of the record stands for, the screen colours
// of a record, a cache of display images as flat pixels, and the rendering
// of a record's part on the client that the view and its benchmark share.
//
// The view samples display images by nearest pixel from the absolute canvas
// position of each client pixel, never from the start of the rectangle being
// drawn. So a band drawn after a scroll, a part drawn for a small invalid
// rectangle and a whole redraw give the same pixels.
#include "jobs/JobUnits.h"
#include "jobs/PlacedImage.h"
#include "jobs/PrintInterfaceRules.h"

#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

// Canvas px of a length in cm at the canvas's dots per inch. The view and
// the display rules both use it, so a record's edges land on the same bit.
inline double JobCmToCanvas(double cm, int canvasDpi)
{
  return cm * canvasDpi * INCHES_PER_CENTIMETRE;
}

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
// The same into *colors, reusing its memory.
void JobDisplayColors(const CPlacedImage* p, const CTiledImage* image, std::vector<unsigned int>* colors);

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
// Which display-image pixel each client pixel of a record shows: the source
// column of each client column from nLeft, the source row of each client row
// from nTop.
struct JOBSAMPLEGRID
{
  int nLeft = 0, nTop = 0;
  std::vector<int> columns, rows;
};
// A record's display image as the client shows it: the pixels of a grid,
// rows.size() rows of columns.size() pixels, as the flat copy holds them
// (indexes of 1- and 8-bit images, colours of 24-bit ones).
struct JOBSCALEDIMAGE
{
  std::vector<int> columns, rows;
  std::vector<unsigned char> indexes;
  std::vector<unsigned int> colors;
};
class CJobDisplayCache
{
public:
  explicit CJobDisplayCache(std::size_t budgetBytes = std::size_t(512) << 20) : m_nBudget(budgetBytes) {}
  // The flat copy of image, made on first use; null for an image without
  // pixels.
  const JOBFLATIMAGE* Get(const SharedImage& image);
  // Renders client rectangle dst of record p from image (its display image
  // or turned display image) on a view of geo into out: dst's width x height
  // pixels 0xFFRRGGBB, top-down, in the record's screen colours. A mark shown
  // smaller than its image (300 dpi mark images are shown at a fraction of
  // their pixels) is drawn from a copy of the whole record as the client
  // shows it, kept with the image's flat copy: sampling the image reads far
  // more memory lines per pixel shown than the copy does. The copy is made
  // again only when its grid (JobSampleGrid of the whole record) differs
  // from the kept one's, so a zoom or a scroll by a part of a pixel makes it
  // again; it shows the same pixels as sampling the image.
  // FALSE when nothing is drawn.
  BOOL RenderRecordPart(const JOBVIEWGEOMETRY& geo, int canvasDpi, const CPlacedImage* p, const SharedImage& image,
                        RECT dst, unsigned int* out);
  // Without scaled copies every record samples its flat copy (the tests
  // compare both).
  void EnableScaledCopies(bool enable) { m_bScaled = enable; }
  bool ScaledCopiesEnabled() const { return m_bScaled; }
  // Scaled copies made so far.
  std::size_t GetScaledMade() const { return m_nScaledMade; }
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
    std::unique_ptr<JOBSCALEDIMAGE> scaled;
    std::size_t nBytes = 0; // of both copies
  };
  // The entry of image, made with its flat copy when missing and moved to
  // the front; end() for an image without pixels.
  std::list<Entry>::iterator Find(const SharedImage& image);
  // The entry's copy for m_grid, made when the kept one differs.
  const JOBSCALEDIMAGE* Scaled(std::list<Entry>::iterator it);
  void Trim();
  std::list<Entry> m_entries; // most recently used first
  // The entry of each image, so that a redraw of n records looks each up once
  // instead of walking the list n times.
  std::unordered_map<const CTiledImage*, std::list<Entry>::iterator> m_index;
  std::size_t m_nBudget;
  std::size_t m_nBytes = 0;
  std::size_t m_nScaledMade = 0;
  bool m_bScaled = true;
  // Scratch of RenderRecordPart, kept so that a redraw allocates nothing.
  JOBSAMPLEGRID m_grid;
  std::vector<unsigned int> m_colors;
};

// The part of record p that client rectangle rc shows on a view of geo with
// the layout's canvas dpi and media width (cm; the record is cut at the
// media's right edge): *dst its client rectangle. FALSE when none.
BOOL JobRecordClientRect(const JOBVIEWGEOMETRY& geo, int canvasDpi, double mediaWidth, const CPlacedImage* p,
                         RECT rc, RECT* dst);

// The grid of client rectangle dst of record p shown through a display image
// of imageWidth x imageHeight: each client pixel shows the pixel under the
// canvas position of its centre, kept inside the record's printed part, so
// every part of the record samples the same pixels whatever rectangle is
// being drawn. FALSE when the record or the image has no size.
BOOL JobSampleGrid(const JOBVIEWGEOMETRY& geo, int canvasDpi, const CPlacedImage* p, int imageWidth,
                   int imageHeight, RECT dst, JOBSAMPLEGRID* out);
