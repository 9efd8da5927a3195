#pragma once
// CPenBrushTool: the soft brush. While the button is down it only records
// the pointer's path (up to 999 points, a black line as feedback); on
// release it stamps the whole stroke as circular dabs with a cosine fall-off
// into an 8-bit coverage (in tiles, only where dabs fall) and composes that
// into the layer in one pass, as one undo step: Normal blends towards the
// paint value, Lighten and Darken scale the lightness by at most a quarter
// per stroke. 24-bit and 8-bit layers; other depths record the step and stay
// unchanged.
#include "tools/brushes/BrushTool.h"

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

// The settings of the soft brush's page ("PenBrush" in the profile). The
// page edits them; the tool reads them at every stroke.
class CPenBrushSettings
{
public:
  // Reads the stored keys; diameter and opacity come from the pen bar.
  CPenBrushSettings();
  // Writes "m_nHardness", "m_nSpacing", "m_nMode" and "m_bSize".
  void Save() const;
  // The dab profile for the diameter, minimum diameter and hardness.
  void BuildHardnessProfile();

  int m_nDiameter = 1;
  int m_nMinDiameter = 30; // percent of the diameter, for pressure strokes
  int m_nSpacing = 25;     // percent of the dab radius
  int m_nHardness = 0;     // percent
  int m_nOpacity = 100;
  BOOL m_bSize = FALSE;    // the dab diameter follows the pen pressure
  int m_nMode = 0;         // 0 Normal, 1 Lighten, 2 Darken
  int m_nProfileSide = 0;  // L = 2 (D / 2)
  std::vector<double> m_profile; // L x L strengths 0..255, centre at (L/2, L/2)
};

// The coverage of one stroke over its rectangle, kept in square tiles made
// the first time a dab touches them: a long stroke across a large design
// holds the tiles along its path, not its whole bounding rectangle.
// Coordinates are the rectangle's own (0, 0 at its top-left corner).
class CStrokeCoverage
{
public:
  static constexpr int kTileSide = 64;

  // No tile, over a rectangle of w x h.
  void Reset(int w, int h);
  // No rectangle and no tile.
  void Clear() { Reset(0, 0); }
  bool HasArea() const { return m_nWidth > 0 && m_nHeight > 0; }
  // Adds n bytes to row y from column x, each sum held at 255; the span
  // must lie inside the rectangle.
  void AddSpan(int x, int y, const BYTE* src, int n);
  // The value at (x, y); 0 where no dab reached.
  int At(int x, int y) const;
  // The columns [*lo, *hi) of row y that tiles cover; false when none does.
  bool TileColumns(int y, int* lo, int* hi) const;
  // Row y from column x for n columns into dst, 0 where no tile is.
  void ReadSpan(int x, int y, int n, BYTE* dst) const;
  // Bytes of the tiles made.
  std::size_t Bytes() const { return m_nTiles * kTileSide * kTileSide; }

private:
  using TileRow = std::map<int, std::unique_ptr<BYTE[]>>; // by tile column
  BYTE* Tile(int tx, int ty);

  int m_nWidth = 0, m_nHeight = 0;
  std::vector<TileRow> m_rows; // one per tile row
  std::size_t m_nTiles = 0;
};

// The page of the soft brush; the GUI registers a factory under this name.
constexpr const char* PENBRUSH_PAGE = "CCmdPenBrushProperty";

struct BRUSHPOINT
{
  int x = 0, y = 0;
  int pressure = 255;
};

class CPenBrushTool : public CBrushTool
{
public:
  static constexpr int kMaxPoints = 999;
  static constexpr int kMaxWalk = 3000;

  CPenBrushTool();
  ~CPenBrushTool() override;

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  // 3: pen width changed (profile rebuilt); 4: opacity changed.
  void OnNotify(int code, int a, int b) override;

  CPenBrushSettings& Settings() { return m_settings; }

  // --- The stroke, public for tests and benchmarks -------------------------
  // Builds the stroke rectangle around points (layer pixels), stamps their
  // dabs into the coverage and leaves it for Composite.
  void StampStroke(std::vector<BRUSHPOINT> points);
  // The coverage into layer through the masked span primitive, then the
  // coverage is dropped.
  void Composite(CTiledImage* layer);
  // The dab of diameter n resampled from the profile (n x n bytes).
  std::vector<BYTE> BuildDab(int n) const;
  // The coverage at layer pixel (x, y); 0 outside the stroke rectangle.
  int CoverageAt(int x, int y) const;
  // Bytes the coverage holds now (its tiles).
  std::size_t CoverageBytes() const { return m_coverage.Bytes(); }
  const RECT& StrokeRect() const { return m_rcStroke; }
  // Centres of the dabs of the last StampStroke, with their diameters.
  std::vector<BRUSHPOINT> m_dabs;

private:
  int PointPressure() const;
  void AddPoint(int x, int y, int pressure);
  int DabDiameter(int pressure) const;
  void StampDab(int x, int y, int n);
  void PaintSegment(const BRUSHPOINT& a, BRUSHPOINT& b);
  void WalkSegment(const BRUSHPOINT& a, BRUSHPOINT& b);

  CPenBrushSettings m_settings;
  std::vector<BRUSHPOINT> m_points;
  BOOL m_bFirstDab = FALSE;
  RECT m_rcStroke = {0, 0, 0, 0};
  CStrokeCoverage m_coverage;
  // The last dab built, reused while the diameter stays (one stroke).
  std::vector<BYTE> m_dab;
  int m_nDab = -1;
};
