#pragma once
// Print mark images: the lines of an expanded mark text drawn in black on
// white into an 8-bit ink image of 300 dpi and saved as an ink-channel TIFF
// (.zus) with channels 1 to 4, entry 254 black (100 in channel 4) and entry
// 255 white. The font's pixel height is the stated size at the image's
// resolution, so printed marks keep their size whatever the monitor.
#include <string>
#include <vector>

constexpr int MARK_IMAGE_DPI = 300;
constexpr const char* MARK_FONT_FAMILY = "Arial Narrow";

// Settings in whole millimetres.
struct MARKTEXTSETTINGS
{
  int nFontSize = 6;
  int nLineGap = 2;
  int nWrapWidth = 100;
};

// The cell height in pixels of a font of sizeMm at dpi.
int MarkFontPixelHeight(double sizeMm, int dpi);

// Draws the lines into the mark image and saves it to path. Returns false,
// and writes nothing, when there is no line or no font; *widthMm and
// *heightMm get the image's size rounded to millimetres. Throws the image
// files' failures.
bool RenderTextImage(const std::string& path, const std::vector<std::string>& lines,
                     const MARKTEXTSETTINGS& settings, int* widthMm, int* heightMm);
