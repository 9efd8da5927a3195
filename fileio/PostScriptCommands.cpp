// Command texts for the interpreter.
#include "fileio/PostScriptCommands.h"

#include <charconv>
#include <cstdio>

// Builds the command strings that set up the interpreter and its display. The C++ side keeps no
// state; what the strings share is the GSview dictionary inside the interpreter.
// ViewerDictionaryText creates it, PageParametersText overwrites its entries for a page, and the
// hook from ViewerPreProcessText reads them back at setpagedevice. The dictionary must therefore
// exist before page parameters are sent or the hook runs, and new parameters show only at the next
// setpagedevice.
std::string EscapePostScriptString(const std::string& text)
{
  std::string out;
  out.reserve(text.size() + 8);
  for (unsigned char c : text)
  {
    if (c == '(' || c == ')' || c == '\\')
    {
      out += '\\';
      out += static_cast<char>(c);
    }
    else if (c < 0x20 || c >= 0x7F)
    {
      // Room for the backslash, three digits and the terminator. The width is fixed so that a
      // digit following in the text cannot join the escape: byte 0xE9 gives \351.
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    }
    else
      out += static_cast<char>(c);
  }
  return out;
}

std::string FormatFixed(double value)
{
  // Holds any finite float of the page geometry: at most a sign, 39 integer digits, the point and
  // six decimals.
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, r.ptr);
}

int OrientationCodeToViewer(int code)
{
  switch (code)
  {
  case PS_LANDSCAPE: return 3;
  case PS_UPSIDEDOWN: return 2;
  case PS_SEASCAPE: return 1;
  // Portrait and unknown codes both end here.
  default: return 0;
  }
}

std::string ViewerDictionaryText()
{
  return "/GSview 8 dict def GSview begin\n/PageSize [612 792] def\n/ImagingBBox null def\n/Orientation 0 def\n"
         "/HWResolution [96.0 96.0] def\n/Size PageSize def\n/PageOffset [0 0] def\n"
         "/TextAlphaBits 1 def /GraphicsAlphaBits 1 def\nend\n";
}

std::string PageParametersText(const PostScriptPageGeometry& page)
{
  std::string t;
  t += "GSview /HWResolution [" + FormatFixed(page.xres) + " " + FormatFixed(page.yres) + "] put\n";
  if (!page.fixedSize)
    t += "GSview /PageSize null put\n";
  else
    t += "GSview /PageSize [" + FormatFixed(page.width) + " " + FormatFixed(page.height) + "] put\n";
  // The box is the page shifted to its origin: llx 10, lly 20 and 612 x 792 points give 10 20 622
  // 812. Otherwise null is written explicitly, because the dictionary would keep the previous
  // page's box.
  if (page.fixedSize && (page.llx != 0 || page.lly != 0))
    t += "GSview /ImagingBBox [" + std::to_string(page.llx) + " " + std::to_string(page.lly) + " " +
         FormatFixed(page.llx + static_cast<double>(page.width)) + " " +
         FormatFixed(page.lly + static_cast<double>(page.height)) + "] put\n";
  else
    t += "GSview /ImagingBBox null put\n";
  t += "GSview /Orientation " + std::to_string(page.orientation) + " put\n";
  t += "GSview /TextAlphaBits " + std::to_string(page.textAlpha) + " put\n";
  t += "GSview /GraphicsAlphaBits " + std::to_string(page.graphicsAlpha) + " put\n";
  return t;
}

// Called with the page device dictionary of every setpagedevice: forces the
// resolution, anti-aliasing and (unless the page size is null, for PDF
// files) the page size, offset, orientation and imaging box of the viewer
// dictionary.
std::string ViewerPreProcessText()
{
  // Works on a copy of the request and leaves that copy on the stack. With the box 10 20 622 812,
  // PageOffset is [-10 -20], [20 -10], [10 20] or [-20 10] for orientations 0 to 3. The later sign
  // flip changes the array in place, which works because each run builds a new one first. Odd
  // orientations swap the sides in InputAttributes.
  return "/ViewerPreProcess\n"
         "{ systemdict begin\n"
         "  dup length dict copy\n"
         "  [ /HWResolution /HWMargins /Margins /TextAlphaBits /GraphicsAlphaBits ]\n"
         "  { 1 index exch undef } forall\n"
         "  dup /TextAlphaBits GSview /TextAlphaBits get put\n"
         "  dup /GraphicsAlphaBits GSview /GraphicsAlphaBits get put\n"
         "  dup /HWResolution GSview /HWResolution get put\n"
         "  GSview /PageSize get null ne\n"
         "  { [ /Orientation /InputAttributes /PageSize ] { 1 index exch undef } forall\n"
         "    GSview /ImagingBBox get dup null eq\n"
         "    { pop GSview /Size GSview /PageSize get put GSview /PageOffset [0 0] put }\n"
         "    { aload pop GSview begin\n"
         "      /BBury exch def /BBurx exch def /BBlly exch def /BBllx exch def\n"
         "      /Size [BBurx BBllx sub BBury BBlly sub] def\n"
         "      /BBW Size 0 get def /BBH Size 1 get def\n"
         "      /PageOffset\n"
         "      Orientation 1 eq { [BBlly BBW BBurx sub] }\n"
         "      { Orientation 2 eq { [BBurx BBW sub BBury BBH sub] }\n"
         "        { Orientation 3 eq { [BBH BBury sub BBllx] } { [BBllx neg BBlly neg] } ifelse } ifelse\n"
         "      } ifelse def\n"
         "      end }\n"
         "    ifelse\n"
         "    dup /DisplayFormat known\n"
         "    { dup /DisplayFormat get 131072 and 0 eq }\n"
         "    { matrix defaultmatrix 3 get 0 lt }\n"
         "    ifelse\n"
         "    { GSview /PageOffset get dup 1 get neg 1 exch put } if\n"
         "    dup /PageSize GSview /Size get put\n"
         "    dup /PageOffset GSview /PageOffset get put\n"
         "    dup /Orientation GSview /Orientation get put\n"
         "    dup /ImagingBBox GSview /ImagingBBox get dup null eq\n"
         "    { pop [0 0 GSview /PageSize get aload pop] } if put\n"
         "    dup /Policies << /PageSize 5 >> put\n"
         "    dup /InputAttributes << 0 << /PageSize\n"
         "      GSview /Orientation get 1 and 0 eq { GSview /Size get } { [GSview /Size get aload pop exch] } ifelse\n"
         "    >> >> put\n"
         "  } if\n"
         "  end\n"
         "} bind\n";
}

std::string OpenDisplayDeviceText(unsigned format, bool safer)
{
  std::string t = "<< /OutputDevice /display /DisplayFormat " + std::to_string(format) + "\n";
  if (safer)
    t += "/.LockSafetyParams true\n";
  // Must stay between << and >>, as the hook is a key and value of the device dictionary.
  t += ViewerPreProcessText();
  t += ">> setpagedevice\n";
  if (safer)
    t += ".locksafe\n";
  // Ends the setup: currentfile cvx exec runs whatever follows in the same stream under stopped.
  // VMerror is signalled again for an outer handler; other errors are reported and quit the
  // interpreter.
  t += "\t\t\t\t\t\t\t/GSview_stopped\n\t\t\t\t\t\t\t{\n\t\t\t\t\t\t\t{ currentfile cvx exec } stopped\n"
       "\t\t\t\t\t\t\t{ $error /errorname get /VMerror eq\n"
       "\t\t\t\t\t\t\t{ $error begin command errorname end signalerror }\n"
       "\t\t\t\t\t\t\t{ handleerror quit }\n\t\t\t\t\t\t\tifelse\n\t\t\t\t\t\t\t}\n\t\t\t\t\t\t\tif\n"
       "\t\t\t\t\t\t\t}\n\t\t\t\t\t\t\tdef\n\t\t\t\t\t\t\tGSview_stopped\n";
  return t;
}

// Dropping the operands down to the mark keeps the stack balanced.
std::string PdfmarkRedefinitionText() { return "userdict /pdfmark { cleartomark } bind put\n"; }

std::string RunPdfText(const std::string& path) { return "(" + EscapePostScriptString(path) + ") run\n"; }
