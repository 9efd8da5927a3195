#pragma once
// CSprayTool: soft elliptical dabs along the mouse path. Each dab moves the
// layer at most a fifth of the way to the paint value, with a flat core and
// a Gaussian fall-off read from a table indexed by the squared distance, so
// colour builds up where dabs overlap. The brush is W x H layer pixels,
// resized by a right-button drag (XOR outline); tablet pressure can scale
// the dab size and strength. The whole stroke is one merged undo step.
#include "tools/brushes/BrushTool.h"

#include <vector>

// The page of the spray; the GUI registers a factory under this name.
constexpr const char* SPRAY_PAGE = "CCmdSprayProperty";

// The settings of the spray's page ("Spray" in the profile).
struct SPRAYSETTINGS
{
  int m_nSpacing = 25;  // percent of the dab's smaller side
  int m_nHardness = 0;  // percent of the radius at full strength
  BOOL m_bSize = FALSE; // dab size follows the pressure
  BOOL m_bColor = FALSE; // dab strength follows the pressure
};

class CSprayTool : public CBrushTool
{
public:
  static constexpr int kSizeLimit = 1000;
  static constexpr int kMinPressure = 50;
  static constexpr int kProfileEntries = 2000000;

  CSprayTool();
  ~CSprayTool() override;

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  // 5: the page changed the hardness; the profile is rebuilt.
  void OnNotify(int code, int a, int b) override;

  // The fall-off for a brush of side n (max(W, H)).
  void BuildProfile(int n);
  // One dab centred on (x, y) with size factor fs and colour factor fc
  // (0..1), blended through PutSpanMasked.
  void PaintDab(CTiledImage* layer, int paint, int x, int y, double fs, double fc);

  SPRAYSETTINGS m_settings;
  int m_nWidth = 50, m_nHeight = 50;
  std::vector<BYTE> m_profile;
  // Centres of the dabs of the last segment, for tests.
  std::vector<POINT> m_lastDabs;

private:
  int Pressure() const;
  void DrawOutline();

  BOOL m_bStroke = FALSE;
  BOOL m_bSizeChanged = FALSE;
  POINT m_ptOutline = {0, 0};
  // The previous dab point (layer pixels) with its factors 0..255.
  POINT m_ptLast = {0, 0};
  int m_nLastSize = 255, m_nLastColor = 255;
};
