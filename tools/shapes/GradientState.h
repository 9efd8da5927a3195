#pragma once
// What the gradient page keeps for its tool, without a window: the settings
// (one opacity, dither and curve per command in the profile, section
// "Gradient"), the bound layer's palette range and the template with its
// zoom step. The three gradient tools own one; the page (CCmdGradientProperty)
// shows and edits it, and the tools work the same without the page.
#include "platform/core/Types.h"
#include "tools/shapes/Gradient.h"

#include <memory>
#include <string>

class CTiledImage;

constexpr const char* GRADIENT_PAGE = "CCmdGradientProperty";
constexpr const char* kDefaultGradientCurve = "2 0 100 100 0";

// The curve text: count, then x and the fore share v = 100 - y per point; at
// most GRADIENT_CURVE_MAX points are read whatever the count claims, and a
// count below 2 or above 100, or fewer than two different points, gives the
// default curve.
std::vector<POINT> ParseGradientCurve(const std::string& text);
// "%0d " count, then "%0d %0d " per point (so the text ends in a blank).
std::string FormatGradientCurve(const std::vector<POINT>& points);

class CGradientState
{
public:
  // Reads "Command", "Type", "Style", the command's set, the pen bar's
  // opacity, "m_nZoomT" and the template named in the Windows profile.
  CGradientState();
  // Writes the section back.
  ~CGradientState();
  CGradientState(const CGradientState&) = delete;
  CGradientState& operator=(const CGradientState&) = delete;

  void LoadCommandSettings();
  void SaveCommandSettings();
  // Saves the old command's set and loads the new one's.
  void SelectCommand(int command);
  // Palette mode and range from the layer (8-bit: its gradient range when
  // it has one, else 0 and 255).
  void BindImage(const CTiledImage* image);

  // The template: replaced by the file's picture (none for an empty path or
  // a failure). Load resets the zoom step and names the file in WIN.INI.
  void LoadTemplate(const char* path);
  void OnLoadTemplate(const char* path);
  // The zoom buttons: FALSE (with a beep where due) when nothing changed.
  // The file is read again into a new template; the current one is replaced
  // only when that succeeds.
  BOOL ZoomIn();
  BOOL ZoomOut();
  void Invert();
  // Button visibility for the current template and step.
  BOOL ShowsZoomIn() const;
  BOOL ShowsZoomOut() const;
  CTiledImage* Template() const { return m_pTemplate.get(); }
  static std::string TemplateName();

  // The settings with the current template.
  const GRADIENTSETTINGS& Settings()
  {
    m_settings.pTemplate = m_pTemplate.get();
    return m_settings;
  }

  GRADIENTSETTINGS m_settings;
  int m_nZoomT = 1;
  BOOL m_bHideFixPosition = FALSE;

private:
  BOOL Rezoom(int step);
  std::unique_ptr<CTiledImage> m_pTemplate;
};
