#pragma once
// The gradient template: an 8-bit grey picture, tiled through its repeat,
// whose grey plus the curve's coverage decides where the fore colour covers
// a pixel in the Template style. Loaded from the file named in the Windows
// profile ("DryPen"/"TemplateName", shared with the dry pen), zoomed by
// integer steps (1, 0 and -1 the file's size, n >= 2 enlarged n times,
// n <= -2 reduced n times) and inverted in memory only.
#include "platform/core/Types.h"

#include <memory>
#include <vector>

class CTiledImage;
struct GRADIENTSETTINGS;

constexpr int GRADIENT_STRING_TEMPLATE_READ = 14; // "Error occurs when reading the template."
constexpr int GRADIENT_STRING_TEMPLATE_8BIT = 18; // "We need 8 bit template."
constexpr int GRADIENT_STRING_LOAD_TEMPLATE = 19; // "Load Template"
constexpr int GRADIENT_STRING_NO_TEMPLATE = 28;   // "No Template."
// A zoomed template stays below this many pixels.
constexpr long long GRADIENT_TEMPLATE_MAX_PIXELS = 4000001;

// The picture at path turned grey with its repeat on; null, with string 14
// (unreadable) or 18 (not 8-bit) shown, when it cannot be a template. An
// empty path gives null and no message.
std::unique_ptr<CTiledImage> LoadGradientTemplate(const char* path);

// The template zoomed by step, or the one given (with a beep when the step
// would go below 2 pixels a side or past 4,000,000 pixels).
std::unique_ptr<CTiledImage> ZoomTemplate(std::unique_ptr<CTiledImage> t, int step);

// Every byte becomes 255 minus itself.
void InvertGradientTemplate(CTiledImage& t);

// The zoom buttons' step rules: in runs ..., -3, -2, 1, 2, 3, ... upwards,
// out the same way down.
int ZoomInStep(int z);
int ZoomOutStep(int z);
// Whether the buttons show for a w x h template at step z.
BOOL CanReduceTemplate(int w, int h, int z);
BOOL CanEnlargeTemplate(int w, int h, int z);

// The Template-style preview strip, W x H pixels of B, G, R: light grey where
// the coverage plus the template's grey stays within 255, the fore colour
// where it passes. Template rows are read as the renderers read them.
void RenderTemplatePreview(const GRADIENTSETTINGS& s, CTiledImage& t, int W, int H, COLORREF fore,
                           std::vector<BYTE>& bgr);
// The Gradient-style preview strip: the ramp over W steps (palette entries
// of the layer in palette mode). FALSE when the ramp table cannot be made.
BOOL RenderGradientPreview(const GRADIENTSETTINGS& s, const RGBQUAD* palette, int W, int H, COLORREF fore,
                           COLORREF back, std::vector<BYTE>& bgr);
