#pragma once
// CPatternLineTool (700): a pattern repeated along the smooth curve through
// control points, placed as with the dotted line tool and live the same way
// (stamped as one undo step, stamped again when a control point moves). The
// pattern is drawn in the shape editor of the page (kept here as
// CPatternShape, read from Zu20.dat when the tool starts and written back
// when it ends) or is a layer of the design chosen in the Image Selector.
#include "tools/shapes/CurveTool.h"
#include "tools/shapes/PatternLine.h"

#include <string>

constexpr const char* PATTERNLINE_PAGE = "CCmdPatternLineProperty";

// The page's range check: proportions and steps 1..300 (else 100), angles
// 0..360 (else 0), the Differ values 0..100 (else 0).
void ValidatePatternLine(PATTERNLINE& line);

// What the tool asks of its page beyond the curve pages' link.
class CPatternLinePageLink
{
public:
  virtual ~CPatternLinePageLink() = default;
  // The Image Selector's source, colour rule and base point; FALSE when
  // there is no selector or no layer chosen in it.
  virtual BOOL GetImagePattern(PATTERNIMAGE& image, POINT& base) = 0;
  // The larger side of the editor's frame in pixels.
  virtual int ReferenceSize() const = 0;
  // A foreground pick reaches the selector's colour list.
  virtual void AddPickedColour(DWORD value) = 0;
};

class CPatternLineTool : public CLiveCurveTool
{
public:
  CPatternLineTool();
  ~CPatternLineTool() override;

  void OnNotify(int code, int a, int b) override;
  void OnRButtonUp(UINT flags, int x, int y) override;

  // The page's OK: the pattern stamped again over the earlier one.
  void Restamp();

  PATTERNLINE m_line;
  int m_nPatternMode = 0; // 0 "Image", 1 "Lines", 2 "Curve"
  CPatternShape m_shape;
  // Without a page: the image pattern and the reference size tests set.
  PATTERNIMAGE m_image;
  POINT m_ptImageBase{0, 0};
  int m_nRefSize = 160;
  // Where the pattern file lives (the user's data folder unless set).
  std::string m_strPatternFile;

protected:
  void Paint() override;
  BOOL PolylineMode() const override { return m_nMode == 2; }
  BOOL ContinuesOnSpace() const override { return m_nMode == 3; }
  BOOL ControlsShown() const override { return m_bShowControls && m_nMode != 2; }
  void MoveWithoutCapture(int x, int y) override { m_ptLastClient = POINT{x, y}; }
};
