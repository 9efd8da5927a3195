#pragma once
// The text tests' fonts: a private fontconfig configuration with the
// system's fonts and the purpose-made fonts of tests/data/fonts (built by
// make_test_fonts.py there), made current for the test process; and the
// glyf points python3-fonttools reads (dump_glyf.py), as an outside oracle.
#include "platform/core/FontRaster.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The folder as an absolute path, found on the first call: make that call
// before anything makes another folder the current one (a CToolBench), since
// the source path may be relative to where the program starts.
inline const std::string& TestFontFolder()
{
  static const std::string folder = SourceRoot() + "/tests/data/fonts";
  return folder;
}

// Loads the configuration once per process; true when it is current.
inline bool UseTestFonts()
{
  static TempDir folder;
  static const bool loaded = [] {
    const std::string conf = folder.File("fonts.conf");
    std::ofstream out(conf);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "  <dir>/usr/share/fonts</dir>\n"
        << "  <dir>" << TestFontFolder() << "</dir>\n"
        << "  <cachedir>" << folder.File("cache") << "</cachedir>\n"
        << "  <cachedir>/var/cache/fontconfig</cachedir>\n"
        << "</fontconfig>\n";
    out.close();
    return LoadFontConfiguration(conf);
  }();
  return loaded;
}

struct GLYFPOINT
{
  int x, y;
  bool on;
};

struct GLYFGLYPH
{
  unsigned codePoint = 0;
  int advance = 0;
  std::vector<std::vector<GLYFPOINT>> contours;
};

struct GLYFFACE
{
  int unitsPerEm = 0, winAscent = 0, winDescent = 0, xMin = 0, xMax = 0;
  std::vector<GLYFGLYPH> glyphs;
};

// What python3-fonttools reads of a face: "all" code points of its Unicode
// map, or the ones listed (a missing one gives the .notdef glyph).
inline GLYFFACE ReadGlyfWithFontTools(const std::string& path, int faceIndex, const std::string& codePoints)
{
  GLYFFACE face;
  const std::string command = "/usr/bin/python3 '" + TestFontFolder() + "/dump_glyf.py' '" + path + "' " +
                              std::to_string(faceIndex) + " " + codePoints;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe)
    return face;
  std::string text;
  char chunk[65536];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe.get())) > 0;)
    text.append(chunk, n);
  std::istringstream in(text);
  std::string tag;
  while (in >> tag)
  {
    if (tag == "M")
      in >> face.unitsPerEm >> face.winAscent >> face.winDescent >> face.xMin >> face.xMax;
    else if (tag == "G")
    {
      GLYFGLYPH g;
      std::size_t contours = 0;
      in >> g.codePoint >> g.advance >> contours;
      face.glyphs.push_back(g);
    }
    else if (tag == "C" && !face.glyphs.empty())
    {
      std::size_t n = 0;
      in >> n;
      std::vector<GLYFPOINT> contour(n);
      for (GLYFPOINT& p : contour)
      {
        int on = 0;
        in >> p.x >> p.y >> on;
        p.on = on != 0;
      }
      face.glyphs.back().contours.push_back(std::move(contour));
    }
  }
  return face;
}
