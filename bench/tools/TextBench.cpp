// The text engine on a 40-character line at 200 points on a 300 dpi 24-bit
// layer (833 pixels an em), in Latin (Arial, that is Liberation Sans) and in
// Chinese (WenQuanYi Micro Hei):
// - LayoutText, which every repaint of the view runs while the text tool is
//   active: the family looked up, the metrics, advances and outlines read,
//   the preview polylines built. Goals: "ratio" 3 or less and under 5 ms.
// - Commit: every glyph traced, filled and dotted into the layer with its
//   undo saves. Goal: "ratio" 5 or less.
// The reference, in the same run, is FreeType loading and rendering the same
// glyphs' unhinted outlines at the same scale (CFontRaster::RenderUnhinted).
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"
#include "platform/core/FontRaster.h"
#include "tools/text/TextLayout.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kLatin = "The quick brown fox jumps over lazy dogs";
const char* const kChinese = "纺织印花设计软件支持多种面料图案与色彩管理以及数码喷墨打印输出的专业工作流程方案";

// Room for the Chinese line, 40 ems of 833 pixels.
constexpr int kWidth = 34000, kHeight = 1100;

struct TextInput
{
  TextInput() : host(&layer)
  {
    StartBenchTileMemory();
    layer.Create(kWidth, kHeight, 24, 0xFFFFFF);
    // Every tile written once, as in a design: no blank tile is made up
    // again while the benchmark reads it for undo.
    std::vector<BYTE> row(static_cast<std::size_t>(kWidth) * 3, 0xF0);
    for (int y = 0; y < kHeight; ++y)
      layer.WriteRow(row.data(), y);
    CAppState& app = AppState();
    app.m_pPaintHost = &host;
    app.m_pSelectionSource = &host;
    app.m_undo.ResizePool(256 << 20);
    app.m_crForeColor = 0x2040C0;
    app.m_crBackColor = 0x000000;
    app.m_nPenWidth = 1;
  }
  ~TextInput()
  {
    AppState().m_pPaintHost = nullptr;
    AppState().m_pSelectionSource = nullptr;
  }
  CTiledImage layer;
  COneLayerBenchHost host;
};

// The text laid out with its first glyph's origin at (20, 900).
bool Prepare(benchmark::State& state, CTextLayout& text, const char* face, const char* line)
{
  std::strcpy(text.m_logFont.lfFaceName, face);
  text.m_logFont.lfHeight = -200;
  text.m_strText = line;
  if (!text.LayoutText())
  {
    state.SkipWithError("the line does not lay out");
    return false;
  }
  text.m_ptCentre = {20.0 + text.m_dBaseWidth / 2, 900.0 - text.m_dBaseHeight / 2};
  return true;
}

// FreeType's own load and render of every glyph of the line.
struct REFERENCE
{
  CFontRaster font;
  std::vector<char32_t> chars;
  double scale = 0.0;

  REFERENCE(const char* face, const char* line, double pxPerUnit)
  {
    FONTMATCH match;
    if (FindTrueTypeFamily(face, &match))
      font.OpenEm(match.path, match.faceIndex);
    chars = Utf8CodePoints(line);
    scale = pxPerUnit;
  }
  void operator()()
  {
    TEXTBITMAP bitmap;
    POINT origin;
    for (char32_t ch : chars)
      if (ch != U' ')
      {
        font.RenderUnhinted(ch, scale, &bitmap, &origin);
        benchmark::DoNotOptimize(bitmap.data.data());
      }
  }
};

// One step of the text tool (step returns false when it failed) against
// the reference.
template <class Step>
void RunTextStep(benchmark::State& state, const char* face, const char* line, Step&& step, const char* failure)
{
  BenchInput<TextInput>();
  CTextLayout text;
  if (!Prepare(state, text, face, line))
    return;
  REFERENCE reference(face, line, text.px(1.0));
  RunAgainstReference(
    state,
    [&] {
      if (!step(text))
      {
        state.SkipWithError(failure);
        return false;
      }
      return true;
    },
    reference);
}

void BM_LayoutText(benchmark::State& state, const char* face, const char* line)
{
  RunTextStep(
    state, face, line,
    [](CTextLayout& text) {
      const BOOL laidOut = text.LayoutText();
      benchmark::DoNotOptimize(text.m_aPreview.data());
      return laidOut != FALSE;
    },
    "layout failed");
}

void BM_Commit(benchmark::State& state, const char* face, const char* line)
{
  RunTextStep(
    state, face, line, [](CTextLayout& text) { return text.Commit() != FALSE; }, "a glyph failed");
}

} // namespace

BENCHMARK_CAPTURE(BM_LayoutText, Latin, "Arial", kLatin)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LayoutText, Chinese, "WenQuanYi Micro Hei", kChinese)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Commit, Latin, "Arial", kLatin)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Commit, Chinese, "WenQuanYi Micro Hei", kChinese)->UseManualTime()->Unit(benchmark::kMillisecond);
