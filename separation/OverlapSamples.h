#pragma once
// The sample strip of the Center Color page as plain code: the sample colours
// the user picked, which of them are overlap colours (what one to five other
// samples give where their inks overprint), the rules of picks, drops and
// deletions that keep the list consistent, the geometry of the strip's bars
// and stripes, and the options of the run with their profile values.
#include "platform/core/Types.h"

#include <string>

// One sample: a colour, and for an overlap colour the samples it is made of.
struct OVERLAPSAMPLE
{
  COLORREF crColor = 0;  // red in the low byte
  int aComponent[5] = {};
  int nComponents = 0;   // 0 plain, 1..5 an overlap colour
  int nUsedBy = 0;       // overlap colours that list this sample
};
static_assert(sizeof(OVERLAPSAMPLE) == 32);

constexpr int kOverlapMaxSamples = 19;
constexpr int kOverlapMaxComponents = 5;

// The samples in use, kept so that a component is always a plain sample in
// use, a sample some overlap colour lists is never an overlap colour itself,
// and such a sample is never deleted.
class COverlapSamples
{
public:
  OVERLAPSAMPLE m_aSamples[20];
  int m_nSamples = 0;

  // Clears the first 19 samples' components and uses and empties the strip.
  void Reset();
  // A picked colour (SEED_PICK_ kinds): a press appends a plain sample while
  // fewer than 19 are in use; a drag or release recolours the last sample,
  // and a release in colour-block mode takes it away again when an earlier
  // sample has its colour. TRUE when the strip changed.
  BOOL Pick(COLORREF colour, int kind, BOOL colorBlock);
  // A plain sample dropped on another sample: it becomes one of the target's
  // components unless the target is the sample itself, lies beyond the last
  // bar, is a component elsewhere, has five components or lists it already.
  BOOL AddComponent(int pressed, int target);
  // Removes component k of an overlap colour; FALSE when there is none.
  BOOL RemoveComponent(int sample, int k);
  // Deletes a sample: FALSE, with nothing changed, while an overlap colour
  // lists it. Later samples move down and component indexes follow.
  BOOL Delete(int index);
  int PlainCount() const;
  // Empties the strip and picks each colour in turn (press, then release in
  // colour-block mode): the strip's limits hold, so past nineteen colours
  // the last place shows the last colour.
  void FillWithColors(const COLORREF* colours, int n);
  BOOL IsPlain(int index) const { return m_aSamples[index].nComponents == 0; }
};

// Geometry of the strip, W x H pixels, with n samples: the bar under x (the
// whole width is one bar while the strip is empty), and for an overlap
// colour of c components the stripe under y of its lower half (-1 above it)
// and where stripe k starts (stripe k ends where k + 1 starts).
int OverlapBarAt(int x, int width, int samples);
int OverlapStripeAt(int y, int height, int components);
int OverlapStripeTop(int k, int height, int components);

// The options of the run: lightness and saturation limits of greys and the
// overlap gain; stored under "OverlapSeparateOption", the gain in hundredths.
struct OVERLAPOPTIONS
{
  int nBrightness = 50;
  int nSaturation = 63;
  double dOverlap = 0.10;

  static OVERLAPOPTIONS Defaults() { return {50, 63, 0.0}; } // the Advance dialog's Default
  static OVERLAPOPTIONS Load();
  void Save() const;
};
constexpr const char* kOverlapSection = "OverlapSeparateOption";

// The lines the Separate question starts with ("Lightness>64\n" and so on),
// followed by sure, the question itself.
std::string OverlapQuestion(const OVERLAPOPTIONS& options, const std::string& sure);

// Which pass Separate runs for an image depth and the page's options.
enum class OverlapPass
{
  None,
  ColorBlock24,
  HueBracket24,
  Graded24,
  ColorBlock8,
  HueBracket8,
  Graded8,
};
OverlapPass ChooseOverlapPass(int bits, BOOL colorBlock, BOOL autoOverlap, int plainSamples);
