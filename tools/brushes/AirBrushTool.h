#pragma once
// CAirBrushTool (command 662): sprays inside a W x H brush rectangle centred
// on the pointer, one dab at the press and one at every move with the left
// button held, the whole stroke one merged undo step. Two modes, each with
// its page: Randomize Dots scatters dots of a chosen shape over a grid in the
// inscribed ellipse with a density falling off towards the rim or the
// centre; Template Dots stamps a two-level texture (generated sand or a user
// template) into the rectangle, a template weighted by a radial curve.
// Between strokes an XOR outline follows the mouse; a right drag resizes the
// brush and a right click switches rectangle and ellipse. The page settings
// live here, so the tool paints with its defaults when no page exists.
#include "tools/brushes/BrushTemplate.h"
#include "tools/brushes/BrushTool.h"

#include <memory>
#include <string>
#include <vector>

class CTiledImage;

constexpr const char* AIRBRUSH_DOTS_PAGE = "CCmdAirBrush300Dlg";
constexpr const char* AIRBRUSH_TEMPLATE_PAGE = "CCmdAirBrushProperty";
constexpr UINT AIRBRUSH_COMMAND = 662;
// The standard cross cursor.
constexpr int AIRBRUSH_CURSOR_CROSS = 32515;

// Randomize Dots settings (section "AirBrush").
struct AIRDOTSETTINGS
{
  int m_nDensity = 1; // "nDensity1", 1..4
  int m_nLevels = 10; // "m_nLevels1", kept only
  int m_nShape = 0;   // "m_nShape1", 0 pen tip, 1 and 4 small dot, 2 cross, 3 wedge
  int m_nChange = 0;  // "m_nChange1", 0 none, 1 size 1..n, 2 size n/2..n and random types
  int m_nSize = 1;    // "m_nSize1", 1..100
  int m_nMode = 0;    // "m_nMode1", 0 Airbrush, 1 Out, 2 In
};

// Template Dots settings (section "AirBrush").
struct AIRTEMPLATESETTINGS
{
  int m_nDensity = 3;          // "m_nDensity", 1..10
  int m_nSizeMin = 1;          // "m_nSizeMin"
  int m_nSizeMax = 20;         // "m_nSizeMax"
  BOOL m_bCustom = FALSE;      // "m_bCustom": the template instead of the sand
  BOOL m_bPositionFix = FALSE; // "m_bPositionFix"
  int m_nZoom = 1;             // "m_nZoom", -64..64
  BOOL m_bInvert = FALSE;      // "TempInvert"
  std::string m_strFile;       // "TemplateFileName"
  std::string m_strCurve = "3 0 100  50 55 100 0"; // "GrayScale1"
};

class CAirBrushTool : public CBrushTool
{
public:
  CAirBrushTool();
  ~CAirBrushTool() override;

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  // The outline leaves with the pointer.
  void OnCursorLeftView(COstrelView* view) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

  // --- Settings (the pages edit them) -----------------------------------
  // Out-of-range Template Dots values become 10, 1 and 20; the minimum
  // stays at most the maximum.
  void ValidateTemplateSettings();
  // The mode box chose item index (0 Template Dots, 1 Randomize Dots): a
  // change is stored and the tool is made again with the other page.
  void ChooseMode(int index);
  // The sand texture for the current settings.
  void RebuildSand();
  // Loads the template file, inverted and scaled by the settings: FALSE
  // (the texture unchanged) when it cannot be used.
  BOOL ReloadTemplate();
  // Loads path as the new template (zoom step and inversion back to 0) and
  // stores it; the sand when nothing is left.
  void SelectTemplate(const std::string& path);
  // Larger (+1) or smaller (-1) template; FALSE at the ends of the range.
  BOOL ZoomTemplate(int direction);
  // Inverts the texture and toggles the stored flag.
  void ToggleInvert();
  // "Custom" switched: the template loaded (the old texture kept when it
  // fails) or the sand built.
  void SetCustom(BOOL custom);
  void ToggleEllipse();
  // Takes texture (pixels 0 and non-0) as the dab's texture.
  void SetTexture(std::unique_ptr<CTiledImage> texture);
  void RebuildRadialTable();

  // --- Painting, headless ------------------------------------------------
  // The two-level template rule: loads path into a picture whose pixels are
  // 1 where the palette grey is below 127 and 0 elsewhere; null with string
  // 14 or 15.
  static std::unique_ptr<CTiledImage> LoadTemplate(const char* path);
  // One Randomize Dots dab at layer point (x, y), with its undo save and
  // repaint.
  void SprayDotsDab(CTiledImage* layer, int x, int y);
  // The dots of one dab inside l..r, t..b (no save, no repaint).
  void SprayRandomDots(CTiledImage* layer, int l, int t, int r, int b, int shape, int fc, int fe, int size,
                       int change);
  // The layer pixels a dab may change beyond its rectangle on every side.
  int DotsReach() const;
  // The grid step for half sizes rx, ry and dot size s.
  static int DotsGridStep(double rx, double ry, int s);
  // Centre (fc) and rim (fe) densities of distribution mode (0 Airbrush,
  // 1 Out, 2 In) at density d.
  static void DotDensities(int mode, int d, int* fc, int* fe);
  // The chance in 300 of a dot at F (1 centre, 0 rim of the ellipse).
  static int DotChance(double F, int fc, int fe);
  void DrawSprayDot(CTiledImage* layer, int x, int y, int n, int type, int change);
  void DrawSmallDot(CTiledImage* layer, int x, int y, int n);
  // One Template Dots dab at layer point (x, y), with its save and repaint.
  void SprayTemplateDab(CTiledImage* layer, int x, int y);
  void PaintTextureDab(CTiledImage* layer, int x, int y);
  void PaintTemplateDab(CTiledImage* layer, int x, int y);
  void BuildEllipseMask();
  // The page's preview: the texture repeated over w x h pixels in its
  // palette's colours, B, G, R bytes row after row (empty for a 24-bit or
  // missing texture).
  std::vector<BYTE> TexturePreview(int w, int h) const;

  int m_nMode = 1; // "ModeZu300": 1 Randomize Dots, 0 Template Dots
  int m_nWidth = 200, m_nHeight = 200;
  BOOL m_bEllipse = FALSE;
  int m_nPaint = 0;
  AIRDOTSETTINGS m_dots;
  AIRTEMPLATESETTINGS m_template;
  std::unique_ptr<CTiledImage> m_pTexture;
  CBrushCurve m_curve;
  std::vector<int> m_radial;
  std::vector<BYTE> m_mask; // W x H, 0 inside the ellipse

private:
  // The XOR outline at the brush position: drawn, or erased when shown.
  void DrawOutline();
  void ShowOutline(BOOL show);
  void Block(CTiledImage* layer, int x0, int x1, int y0, int y1);
  void SyncTexels();
  template <class Accept>
  void StampBlock(CTiledImage* layer, int l, int t, Accept paints);
  // The texture's shift for a dab: none with "Position Fix", else random.
  POINT TextureOffset();
  BOOL DensityBlocks() const { return m_nMode == 0 && m_template.m_nDensity > 10; }
  // The texel at layer position (x, y) through the texture's repeat.
  BYTE Texel(int x, int y) const;
  void Repaint(CTiledImage* layer, int l, int t, int r, int b, int grow);
  BOOL m_bOutlineShown = FALSE;

  BOOL m_bStroke = FALSE;
  BOOL m_bSizeChanged = FALSE;
  POINT m_ptBrush = {0, 0};
  int m_nMaskW = 0, m_nMaskH = 0;
  std::vector<BYTE> m_texels;
  int m_nTexW = 0, m_nTexH = 0;
};
