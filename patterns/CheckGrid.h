#pragma once
// The check's grid of cells without its window: one cell per crossing of a
// horizontal stripe (a row) and a vertical stripe (a column), each with two
// palette indices. It starts the grid, renders it into an 8-bit (or 1-bit)
// image plainly or with oblique bands inside every cell, maps an image
// point back onto a cell and a band, and changes cells as the painting
// clicks ask.
//
// Row r covers the image rows int(Hr + 0.5) .. int(Hr+1 + 0.5) - 1, Hr the
// sum of the widths of rows 0..r-1; columns likewise along x. Boundaries are
// clamped into the image, so no rendering writes outside a row even when
// the widths do not add up to the image's size.
//
// Every pixel goes through CPaintContext::PutSpanMasked, so the selection
// and the protected colours are honoured. A whole rendering steps a
// progress display ("Mesh  ") row by row; Esc there puts every row it wrote
// back as it was (the rows are saved in a scratch image before they are
// written) and the rendering reports that it stopped.
#include "imaging/TiledImage.h"
#include "patterns/CheckStripes.h"
#include "patterns/StripeFile.h"

#include <memory>
#include <string>
#include <vector>


constexpr int IDS_CHECK_TARGET_MISMATCH = 174; // "Design Data(Width, Height or Bit) is inconformity with Current Image"
constexpr int IDS_CHECK_LOAD_FAILED = 152;
constexpr int IDS_CHECK_SAVE_FAILED = 153;

// The painting ranges, by the keys held with Ctrl.
enum class CheckRange
{
  Specify,   // Ctrl: the clicked cell
  RowColumn, // Ctrl + F1: every cell of the clicked row colour and column colour
  Cross,     // Ctrl + F2: those and the ones with the two colours swapped
  All,       // Ctrl + F3: every cell
};

struct CHECKHIT
{
  int row = 0;
  int column = 0;
  int band = -1; // 1 second-width band, 0 first-width band, -1 plain design
};

// The band pattern of an oblique design on an image: the pattern position
// of pixel (x, y) is (x - y * slope - phase0) modulo step; the first A of a
// period is a first-width band, the remaining B a second-width band.
struct CHECKGEOMETRY
{
  double step = 1;
  double slope = 0;
  double phase0 = 0;
  double A = 0.5;
  double B = 0.5;
};

class CCheckGrid
{
public:
  // The design's rows, columns and oblique values; the cells are made here.
  explicit CCheckGrid(CheckDesign design = {});

  bool IsOblique() const { return m_design.record.dObliqueWidth > 0; }
  int Rows() const { return static_cast<int>(m_design.rows.size()); }
  int Columns() const { return static_cast<int>(m_design.columns.size()); }

  // The grid's start. Plain: with the colour page's crossing table every
  // cell takes the object colour of its row and column colours; without
  // one, a checkerboard of the row and the column colours. Oblique:
  // TwoColorCells. The second colour of a plain cell is 0.
  void Start(const std::vector<CrossingColor>* table);
  // Sides 0 and 1 for the colours that meet in cells, spread from seed
  // rows; a cell shows the side-0 colour first. A colour asked for both
  // sides keeps the one it got first.
  void TwoColorCells();

  CheckCell GetCell(int row, int column) const;
  void SetCell(int row, int column, BYTE first, BYTE second);

  // The band pattern on a width x height image.
  CHECKGEOMETRY Geometry(int width, int height) const;
  // End boundary of every row (along y, limit the image height) or column.
  std::vector<int> RowEnds(int limit) const;
  std::vector<int> ColumnEnds(int limit) const;

  // Whole renderings into image; true when complete, false after Esc (the
  // image then holds what it held before).
  bool Render(CTiledImage* image);
  bool RenderPlain(CTiledImage* image);
  bool RenderOblique(CTiledImage* image);
  // Repaints the one cell's rectangle as the whole rendering paints it.
  void RenderCell(CTiledImage* image, int row, int column);
  void RenderPlainCell(CTiledImage* image, int row, int column);
  void RenderObliqueCell(CTiledImage* image, int row, int column);

  // The cell and band under an image point of a width x height image
  // (0 <= x < width, 0 <= y < height); the band is the one the rendering
  // shows at that pixel. False when the point is outside.
  bool HitTest(int width, int height, int x, int y, CHECKHIT* hit) const;

  // A painting click on hit: changes every cell of the range. Returns true
  // when only the clicked cell changed (a cell repaint will do).
  bool Paint(CheckRange range, bool left, const CHECKHIT& hit, BYTE fore, BYTE back);

  // 0, or 174 when image is 24-bit or not the design's size.
  int CheckTargetImage(const CTiledImage* image) const;

  // The check design file. Load reads the whole file into a new grid and
  // takes it only when it is consistent (rows adding up to the record's
  // height, columns to its width, oblique widths adding up to more than 0):
  // false, with nothing changed, otherwise.
  bool Load(const std::string& path);
  bool Save(const std::string& path) const;

  CheckDesign m_design;
  // Threads of a whole rendering, the calling one included; 0: one for each
  // usable processor, up to kMostRenderThreads.
  int m_nRenderThreads = 0;
  static constexpr int kMostRenderThreads = 8;
  // Rows of a band a thread renders at a time, rounded to whole tile bands.
  static constexpr int kRenderBandRows = 256;

private:
  // The rows a rendering saves for Esc, kept for the next rendering; copies
  // of the grid start without one.
  struct CScratch
  {
    CScratch() = default;
    CScratch(const CScratch&) {}
    CScratch(CScratch&&) noexcept = default;
    CScratch& operator=(const CScratch&) { return *this; }
    CScratch& operator=(CScratch&&) noexcept = default;
    std::unique_ptr<CTiledImage> p;
  };
  CScratch m_scratch;
  // Rows 0..rows-1 of image, count pixels each, behind the progress
  // display, in bands on up to m_nRenderThreads threads; Esc puts back
  // every row written and returns false. makeLines() makes a thread's line
  // maker: lines(y, end) answers row y's line, for rows in order, end being
  // where the band of y ends.
  template <class MakeLines>
  bool RenderRows(CTiledImage* image, int rows, MakeLines&& makeLines, int count);
};

// Rows and columns adding up (rounded) to the record's height and width, a
// grid of their size, and for an oblique design two oblique widths that are
// not negative and add up to more than 0: what the renderers assume.
bool IsCheckDesignConsistent(const CheckDesign& design);
