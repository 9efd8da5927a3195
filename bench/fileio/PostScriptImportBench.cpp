// Import of a one-page A3 PDF at 300 dpi (3508 x 4961 pixels) through the
// interpreter library into a design image, against the interpreter's own
// command line rendering the same file at the same resolution and
// anti-aliasing to a raw PPM, in the same run. The PDF is made here from a
// small PostScript text. The counter "ratio" is our time over the command
// line's; the goal is 1.2 or less.
#include "bench/ReferenceTiming.h"
#include "bench/fileio/BenchDesign.h"
#include "fileio/PostScript.h"
#include "imaging/TiledImage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const char* const kGs = "/usr/bin/gs";

const char kPage[] = "%!PS\n"
                     "<< /PageSize [842 1190] >> setpagedevice\n"
                     "/Helvetica-Bold findfont 48 scalefont setfont\n"
                     "0 1 40 { /i exch def\n"
                     "  i 40 div 0.5 1 i 40 div sub setrgbcolor\n"
                     "  newpath 421 595 i 12 mul 30 add 0 360 arc fill\n"
                     "  0 0 0 setrgbcolor 40 i 28 mul 20 add moveto (Orvo woven check) show\n"
                     "} for\n"
                     "0 1 120 { /i exch def i 7 mul 0 moveto 842 i 10 mul lineto 0.3 setlinewidth stroke } for\n"
                     "showpage\n";

class CPdfBench : public CBenchFolder
{
public:
  CPdfBench() : CBenchFolder("postscript")
  {
    std::ofstream(Path("page.ps")) << kPage;
    const std::string cmd = std::string(kGs) + " -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile='" +
                            Path("a3.pdf") + "' '" + Path("page.ps") + "' >/dev/null 2>&1";
    m_bReady = std::system(cmd.c_str()) == 0;
    PostScriptPrompts prompts;
    prompts.scale = [](float* x, float* y, int, int, int) {
      *x = *y = 300;
      return true;
    };
    SetPostScriptPrompts(prompts);
  }
  bool m_bReady = false;
};

void BM_ImportA3PdfAt300Dpi(benchmark::State& state)
{
  static CPdfBench files;
  if (!files.m_bReady)
  {
    state.SkipWithError("the PDF could not be made (is ghostscript installed?)");
    return;
  }
  const std::string pdf = files.Path("a3.pdf");
  const std::string reference = std::string(kGs) +
                                " -q -dSAFER -dNOPAUSE -dBATCH -r300 -dTextAlphaBits=4 -dGraphicsAlphaBits=4 "
                                "-sDEVICE=ppmraw -sOutputFile='" +
                                files.Path("ref.ppm") + "' '" + pdf + "' >/dev/null 2>&1";
  RunAgainstReference(
    state,
    [&] {
      CTiledImage image;
      CPostScript ps(pdf, &image, false);
      if (!ps.InitInstance() || image.m_nWidth != 3508)
      {
        state.SkipWithError("the import failed");
        return false;
      }
      benchmark::DoNotOptimize(image.m_nHeight);
      return true;
    },
    [&] { benchmark::DoNotOptimize(std::system(reference.c_str())); });
  state.counters["pixels"] = 3508.0 * 4961.0;
}
BENCHMARK(BM_ImportA3PdfAt300Dpi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
