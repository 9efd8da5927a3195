#pragma once
// CChannelCurves: the five density curves of a printer (one for all channels,
// then cyan, magenta, yellow, black), their ".cha" file, and the sampling of a
// curve into a table on the halftoner's scale 0..2550. The Density Adjust
// dialog edits these curves; the printer colour settings load and sample
// them without a window. Members keep the dialog's names.
//
// Points are the curve control's percent coordinates: x the input 0..100 from
// left to right, y the output 0..100 measured downward (y 100 is output 0).
// The identity curve is (0, 100), (50, 50), (100, 0).
//
// The .cha file (text, written with CR LF line ends, decimal integers; the
// reader takes white-space separated integers with any spacing):
//   5                          the number of curves
//   per curve, in the order all, cyan, magenta, yellow, black:
//     n                        point count
//     n lines  x <tab> y
#include "platform/core/Types.h"

#include <memory>
#include <string>

class CChannelCurves
{
public:
  static constexpr int CURVE_COUNT = 5;
  static constexpr int MAX_POINTS = 16;     // points a curve can store
  static constexpr int CONTROL_POINTS = 10; // points the curve control keeps
  static constexpr int TABLE_MAX = 2550;    // the sampled scale, 0..TABLE_MAX
  static constexpr int TABLE_SIZE = 2552;

  CChannelCurves();
  virtual ~CChannelCurves() = default;

  // The program folder + section + ".cha".
  static std::string DefaultCurveFile(const std::string& section);

  // Stores both, then LoadCurves.
  int SetCurveFile(const std::string& file, const std::string& section);
  // Reads m_strCurveFile (the section's default file when empty; the name is
  // kept). 0 when the curves were read; -1 when the file cannot be opened;
  // -2 when it is refused: first number not 5, a point count outside
  // 1..MAX_POINTS, a token that is not an integer, or a file that ends early.
  // Only a file read whole changes the curves.
  int LoadCurves();
  // Writes the five curves to file (the section's default file when empty)
  // through a temporary beside it: 0, or -1 when it cannot be written.
  int SaveCurves(const std::string& file) const;

  void ResetCurve(int curve);
  void ResetAll();

  // Samples the curve the control holds (its points as given) into
  // m_pCurveTable: entry v is the output for input v, both on 0..2550. 0 on
  // success; -1 when memory runs out (the table is left as it was). A curve
  // without points samples as the identity. Coordinates are taken within
  // 0..100 before tracing (a point at y 120 is a point at y 100).
  int SampleCurve(const POINT* points, int count);
  // The stored curve as the curve control shows it: its first CONTROL_POINTS
  // points, sampled.
  int SampleStoredCurve(int curve);

  POINT m_aCurves[CURVE_COUNT][MAX_POINTS] = {};
  int m_anPointCount[CURVE_COUNT] = {};
  int m_nChannel = 0;
  std::string m_strCurveFile;
  std::string m_strSection;
  std::unique_ptr<int[]> m_pCurveTable; // TABLE_SIZE entries, 0..TABLE_MAX used
};
