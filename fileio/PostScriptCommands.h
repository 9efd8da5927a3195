#pragma once
// The PostScript texts the import sends to the interpreter besides the
// document's bytes: the viewer dictionary with the page geometry, the page
// parameters, the display device with the hook that forces that geometry on
// every setpagedevice, and the commands that show a PDF page.
//
// Numbers are written in the C locale whatever the desktop's locale, and
// file names go into PostScript strings fully escaped.
#include <string>

// Escapes text for the inside of a PostScript string "(...)": parentheses
// and backslashes get a backslash, every byte outside printable ASCII
// becomes \ddd (three octal digits).
std::string EscapePostScriptString(const std::string& text);

// "%f" of the C library, independent of the locale.
std::string FormatFixed(double value);

// Orientation codes of the options and the viewer's values.
constexpr int PS_PORTRAIT = 221;
constexpr int PS_LANDSCAPE = 222;
constexpr int PS_UPSIDEDOWN = 223;
constexpr int PS_SEASCAPE = 224;
// 222 -> 3, 223 -> 2, 224 -> 1, anything else -> 0.
int OrientationCodeToViewer(int code);

// Everything SendPageParameters needs of one page.
struct PostScriptPageGeometry
{
  float xres = 72, yres = 72;
  float width = 612, height = 792; // points
  int llx = 0, lly = 0;
  int orientation = 0; // viewer value 0..3
  int textAlpha = 1, graphicsAlpha = 1;
  bool fixedSize = true; // false: the document's own page size stays
};

std::string ViewerDictionaryText();
std::string PageParametersText(const PostScriptPageGeometry& page);
// The device text: the display device in format, the geometry hook, the
// safety lock and the error context the document runs in.
std::string OpenDisplayDeviceText(unsigned format, bool safer);
// The hook procedure /ViewerPreProcess.
std::string ViewerPreProcessText();
// Keeps pdfmark operators of a document from acting.
std::string PdfmarkRedefinitionText();
// Runs a PDF file; the pages come from the interpreter's own page selection.
std::string RunPdfText(const std::string& path);
