/*
 * Drives the pattern stamping from the tool's settings, its profile section and its page. The
 * constructor loads and checks the settings, the pattern file and the base point before it
 * attaches the page, and the destructor stores them again. In between, Paint pulls in the page's
 * controls, fills a PATTERNSOURCE from either an image or the stored shape, and passes it with the
 * line values to StampPatternAlongCurve. When the page does not offer the pattern link, the tool's
 * own image, base point and reference size stand in.
 */
#include "tools/shapes/PatternLineTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"

#include <algorithm>

namespace
{
const char* const kSection = "PatternLine";

// A value outside the range is replaced, not clamped: a size of 301 becomes 100, not 300.
void InRange(int& value, int low, int high, int otherwise)
{
  if (value < low || value > high)
    value = otherwise;
}
} // namespace

void ValidatePatternLine(PATTERNLINE& line)
{
  InRange(line.nSize1, 1, 300, 100);
  InRange(line.nSize2, 1, 300, 100);
  InRange(line.nSizeDiffer, 0, 100, 0);
  InRange(line.nStep1, 1, 300, 100);
  InRange(line.nStep2, 1, 300, 100);
  InRange(line.nStepDiffer, 0, 100, 0);
  InRange(line.nAngle1, 0, 360, 0);
  InRange(line.nAngle2, 0, 360, 0);
  InRange(line.nAngleDiffer, 0, 100, 0);
}

// Profile values may be anything, so both modes are clamped and the line values checked before
// use. The page is attached last, so that the factory gets a tool with its settings loaded.
CPatternLineTool::CPatternLineTool()
{
  m_nMode = std::clamp(static_cast<int>(GetProfileInt(kSection, "Mode", 0)), 0, 3);
  m_line.bBasicLine = GetProfileInt(kSection, "BasicLine", 0) != 0;
  m_line.nSize1 = GetProfileInt(kSection, "Size1", 100);
  m_line.nSize2 = GetProfileInt(kSection, "Size2", 100);
  m_line.nSizeDiffer = GetProfileInt(kSection, "Size_d", 0);
  m_line.nStep1 = GetProfileInt(kSection, "Step1", 100);
  m_line.nStep2 = GetProfileInt(kSection, "Step2", 100);
  m_line.nStepDiffer = GetProfileInt(kSection, "Step_d", 0);
  m_line.nAngle1 = GetProfileInt(kSection, "Angle1", 0);
  m_line.nAngle2 = GetProfileInt(kSection, "Angle2", 0);
  m_line.nAngleDiffer = GetProfileInt(kSection, "Angle_d", 0);
  ValidatePatternLine(m_line);
  m_nPatternMode = std::clamp(static_cast<int>(GetProfileInt(kSection, "PatternMode", 0)), 0, 2);
  m_strPatternFile = PatternFilePath();
  LoadPatternFile(m_strPatternFile, m_shape);
  m_shape.SetBasePoint(GetProfileInt(kSection, "BasePointX", 0), GetProfileInt(kSection, "BasePointY", 0));
  m_shape.SetDrawMode(m_nPatternMode);
  AttachPage(MakeToolPage(PATTERNLINE_PAGE, *this));
}

// The controls are read first, so that edits not yet applied are stored too. The line values go
// out as read; their range check comes when they are loaded.
CPatternLineTool::~CPatternLineTool()
{
  if (auto* link = dynamic_cast<CCurvePageLink*>(GetPage()))
    link->ReadControls();
  WriteProfileInt(kSection, "Mode", m_nMode);
  WriteProfileInt(kSection, "BasicLine", m_line.bBasicLine ? 1 : 0);
  WriteProfileInt(kSection, "Size1", m_line.nSize1);
  WriteProfileInt(kSection, "Size2", m_line.nSize2);
  WriteProfileInt(kSection, "Size_d", m_line.nSizeDiffer);
  WriteProfileInt(kSection, "Step1", m_line.nStep1);
  WriteProfileInt(kSection, "Step2", m_line.nStep2);
  WriteProfileInt(kSection, "Step_d", m_line.nStepDiffer);
  WriteProfileInt(kSection, "Angle1", m_line.nAngle1);
  WriteProfileInt(kSection, "Angle2", m_line.nAngle2);
  WriteProfileInt(kSection, "Angle_d", m_line.nAngleDiffer);
  m_shape.SetDrawMode(m_nPatternMode);
  WritePatternFile(m_strPatternFile, m_shape); // the "Image" kind writes nothing
  POINT base{0, 0};
  m_shape.GetBasePoint(&base);
  WriteProfileInt(kSection, "BasePointX", base.x);
  WriteProfileInt(kSection, "BasePointY", base.y);
  WriteProfileInt(kSection, "PatternMode", m_nPatternMode);
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void CPatternLineTool::Paint()
{
  auto* link = dynamic_cast<CCurvePageLink*>(GetPage());
  if (link)
    link->ReadControls();
  ValidatePatternLine(m_line);
  CTiledImage* layer = Layer();
  // A curve needs at least two control points.
  if (!layer || m_nPoints <= 1)
    return;
  auto* pattern = dynamic_cast<CPatternLinePageLink*>(GetPage());
  PATTERNSOURCE source;
  source.nKind = std::clamp(m_nPatternMode, 0, 2);
  source.nRefSize = pattern ? pattern->ReferenceSize() : m_nRefSize;
  PATTERNIMAGE image;
  // GetPattern gets bare pointers and no capacities, so both buffers have the largest size a shape
  // can fill, with one stroke entry more for the stroke in progress.
  std::vector<POINT> points(kPatternMaxPoints);
  std::vector<PATTERNSTROKE> strokes(kPatternMaxStrokes + 1);
  if (source.nKind == 0)
  {
    POINT base = m_ptImageBase;
    if (pattern)
    {
      if (!pattern->GetImagePattern(image, base))
        return;
    }
    else
      image = m_image;
    source.pImage = &image;
    source.ptBase = base;
  }
  else
  {
    int n = 0, mode = 0, s = 0;
    m_shape.SetDrawMode(source.nKind);
    if (!m_shape.GetPattern(points.data(), &n, &mode, strokes.data(), &s))
      return;
    source.pPoints = points.data();
    source.nPoints = n;
    source.pStrokes = strokes.data();
    source.nStrokes = s;
    m_shape.GetBasePoint(&source.ptBase);
  }
  // source merely points into points, strokes and image, so these locals must live until the
  // stamping returns.
  StampPatternAlongCurve(*layer, m_aPoints.data(), m_nPoints, m_line, source, std::max(1, AppState().m_nPenWidth),
                         &m_live);
}

void CPatternLineTool::Restamp()
{
  Paint();
  Repaint(FALSE);
}

// a carries the colour and b the palette index; the layer's depth decides which one the page gets,
// and a negative index is passed as 0.
void CPatternLineTool::OnNotify(int code, int a, int b)
{
  if (code != TOOL_NOTIFY_FORE_COLOR)
    return;
  auto* pattern = dynamic_cast<CPatternLinePageLink*>(GetPage());
  CTiledImage* layer = Layer();
  if (!pattern || !layer)
    return;
  pattern->AddPickedColour(layer->m_nBits == 24 ? static_cast<DWORD>(a) : static_cast<DWORD>(b < 0 ? 0 : b));
}

void CPatternLineTool::OnRButtonUp(UINT flags, int x, int y)
{
  CLiveCurveTool::OnRButtonUp(flags, x, y);
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}
