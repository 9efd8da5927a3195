#pragma once
// CManualInkModel: the colour model behind the Manual Measure Colors Of Inks
// dialog. From the paper colour and the full-strength colour of an ink picked
// on the colour wheel it derives ten curve points and one CIELAB colour per
// ink amount of the printer's colour data; a light ink is its main ink diluted
// to a ratio of 1/9999 units. Sets of results go to InkColorData.ini in the
// program folder, one section per printer and paper colour.
//
// Entries: 0 is the paper, 1..7 the inks. The owner names at most seven inks:
// a name beyond the seventh has no entry and is ignored everywhere.
//
// Curve points are the curve control's: x = ink percent 0..100, y = 100 - L.
// The model holds the points the control shows (m_curvePoints); the dialog
// copies them to and from the control.
//
// InkColorData.ini, one section per saved set:
//   [<printer>:<L>,<a>,<b>]      the paper, each "%7.2f"
//   Ink=<name>,<name>,...         the ink names (not read back)
//   Paper=<L>,<a>,<b>             as in the section name
//   <name>=19 points "%10.6f,%7.2f,%7.2f,%7.2f;" (amount x 100, L, a, b)
#include "platform/core/Types.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct LabColor
{
  double L = 0, a = 0, b = 0;
};

class CManualInkModel
{
public:
  static constexpr int ENTRY_COUNT = 8;  // the paper and seven inks
  static constexpr int INK_COUNT = 7;
  static constexpr int NAME_SLOTS = 8;   // the owner's name table
  static constexpr int MAX_STEPS = 21;   // ink amounts per entry
  static constexpr int TABLE_ROWS = 20;  // ink table rows computed
  static constexpr int SAVED_ROWS = 19;  // ink table rows saved
  static constexpr int POINT_COUNT = 10; // curve points per entry
  static constexpr int MAX_CURVE = 16;
  static constexpr int MAX_RATIO = 9999;
  // The ink steps of the curve points, in 1/9999 of full ink.
  static constexpr int kSteps[POINT_COUNT] = {0, 194, 546, 1288, 2304, 3124, 4179, 5585, 7460, 9999};
  // The reference lightness at the ten steps.
  static constexpr double kReference[POINT_COUNT] = {90.0, 89.2, 88.0, 86.0, 84.3, 83.5, 82.6, 81.8, 81.4, 81.1};

  enum class PickResult
  {
    Accepted,
    PaperDarkerThanInk, // "Light value of Paper must > Ink's,Please Retry!"
    InkLighterThanPaper // "Light value of Ink must < Paper's,Please Retry!"
  };
  enum class LightInkResult
  {
    Applied,
    RatioOutOfRange, // "The value of Ratio must be 0 -- 9999,Retry!"
    NoMainInk        // "Please First Select Color Of MainInk!"
  };
  enum class SaveResult
  {
    Written,
    Cancelled, // the user answered No for an ink
    Failed     // the file could not be written
  };

  CManualInkModel();

  // Half away from zero.
  static int Round(double v);
  // The chroma law of the curve points, on a step 0..9999 (knee at 5000).
  static double ChromaOfStep(double step);
  // The chroma law of the ink table, on an amount 0..1 (knee at 0.5).
  static double ChromaOfAmount(double amount);
  // The slider's page keys: up lowers the lightness by 5 (not below 0), down
  // raises it by 5 and a result of 96 or more becomes 100.
  static int PageUp(int value);
  static int PageDown(int value);

  // Names the owner gives, from slot 0 (at most NAME_SLOTS; only the first
  // INK_COUNT get entries). Empty names are skipped in the list.
  std::vector<std::string> InkListNames() const;
  // The entry of the k-th name slot, or -1 beyond the seventh.
  static int EntryOfSlot(int slot) { return slot < INK_COUNT ? slot + 1 : -1; }

  // A colour from the wheel for entry e (L from the slider).
  PickResult PickColor(int e, double L, double a, double b);
  // Makes e a light ink of main ink m (0 when the main ink list is empty).
  LightInkResult ApplyLightInk(int e, int m, int ratio);
  // Entries 1..7 other than e that have data and are full inks: the main
  // inks e may take.
  std::vector<int> MainInkCandidates(int e) const;

  void BuildInkTable(int e);
  void DeriveLightInk(int m, int l, int ratio);
  // The look-up from m_curvePoints: 0, or -1 when the curve cannot be traced
  // (the look-up stays), -2 when memory runs out.
  int BuildLightnessLut();
  // L of ink table rows 0..19 of e from the look-up (a and b stay).
  void RecomputeTableLightness(int e);
  // Loads e's ten points into m_curvePoints.
  void LoadPointsIntoCurve(int e);
  // A curve point dragged to percent (lightness) at step: -1 when the step is
  // not one of kSteps; for an ink the point's L and the table follow.
  int CurvePointMoved(int e, int step, int percent);
  // Back to the model curve of ink e.
  void ResetCurve(int e);

  // InkColorData.ini.
  std::string SectionName() const;
  static std::string FormatLab(const LabColor& c);
  std::string FormatInkKey(int e) const;
  // confirm(name) asks whether to save an ink whose table rises or lies above
  // the paper; at most once per ink.
  SaveResult Save(const std::function<bool(const std::string&)>& confirm) const;
  // The sections saved for this printer (full names); empty when none.
  std::vector<std::string> ListSections() const;
  // Reads the paper, ink amounts and ink tables of a section; false when it
  // has no Paper value.
  bool LoadSection(const std::string& section);
  // The key parsers. A field counts only when a separator follows it, except
  // the last field of the Paper text, which is b.
  static void ParsePaper(std::string_view text, LabColor& paper);
  // Fields split at ',' and ';', four per point (amount x 100, L, a, b), at
  // most TABLE_ROWS points; returns the fields taken.
  static int ParseInkKey(std::string_view text, double amounts[MAX_STEPS], LabColor table[MAX_STEPS]);

  std::string m_strPrinter;
  std::string m_astrInkNames[NAME_SLOTS];
  double m_adInkAmount[ENTRY_COUNT][MAX_STEPS] = {};
  int m_anRatio[ENTRY_COUNT] = {};
  int m_anMainInk[ENTRY_COUNT];
  LabColor m_aPoints[ENTRY_COUNT][POINT_COUNT] = {};
  LabColor m_aInkTable[ENTRY_COUNT][MAX_STEPS] = {};
  LabColor m_aPicked[ENTRY_COUNT] = {};
  bool m_abHasData[ENTRY_COUNT] = {};
  bool m_abFullInk[ENTRY_COUNT];
  std::array<int, 256> m_lightLut = {};
  bool m_bHasLut = false;
  POINT m_curvePoints[MAX_CURVE] = {};
  int m_nCurveCount = 0;
  POINT m_aSavedCurve[ENTRY_COUNT][MAX_CURVE] = {};
  std::string m_strFile; // the program folder + "InkColorData.ini"

private:
  void CurveFromPoints(int e);
  double LutLightness(double amount) const;
};
