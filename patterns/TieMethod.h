#pragma once
// The layout methods of the tie arrangement and the .tie files that keep them.
//
// A method says, for one colour of the tie pattern, at which angle the
// picture is turned and which picture point lies on which pattern point. The
// list holds at most 20 methods, sorted by colour number, each colour once.
//
// A .tie file is a profile (.ini) file:
//   [GENERAL]  TieMethod=139 (format mark), MethodCount=n
//   [Method1] .. [Methodn], in list order:
//              ColorNo=%d  Angle=%lf (C locale, six decimals)
//              FromX=%d FromY=%d (picture point)  ToX=%d ToY=%d (pattern point)
// Missing keys read as ColorNo 1, Angle 45.0, points 0; an Angle key that is
// present but empty skips its section, as does a colour number below 1.
#include "platform/core/Types.h"

#include <string>
#include <vector>

struct TieLayoutMethod
{
  int nColorNo = 1;     // pattern palette index whose region the method fills
  double dAngle = 45.0; // degrees; -180..180 once in a list
  int nFromX = 0;       // picture point, picture pixels
  int nFromY = 0;
  int nToX = 0;         // pattern point, pattern pixels
  int nToY = 0;
  bool operator==(const TieLayoutMethod&) const = default;
};

constexpr int TIE_MAX_METHODS = 20;
constexpr int TIE_FILE_MARK = 139;
// Method files above this size are not read: they are outside input and a
// real one holds 20 short sections.
constexpr long long TIE_MAX_FILE_BYTES = 1 << 20;

// The angle with whole turns taken off, then brought into -180..180.
double NormalizeTieAngle(double angle);

// One line of the dialog's method list.
std::string FormatTieMethodLine(const TieLayoutMethod& method);

class CTieMethodList
{
public:
  // Inserts a copy sorted by colour number with its angle normalised.
  // Returns the position, or -1 when the list is full, the colour number is
  // below 1 or already listed, or the angle is not a finite number.
  int Insert(const TieLayoutMethod& method);
  // Removes and returns the method at index (which must be valid).
  TieLayoutMethod RemoveAt(int index);
  void Clear() { m_methods.clear(); }

  int GetCount() const { return static_cast<int>(m_methods.size()); }
  bool IsFull() const { return GetCount() >= TIE_MAX_METHODS; }
  bool Contains(int colorNo) const;
  const TieLayoutMethod& operator[](int index) const { return m_methods[index]; }
  const std::vector<TieLayoutMethod>& Methods() const { return m_methods; }

  // The .tie file: reading empties the list and inserts every readable
  // section; a file that is missing, too large or lacks the format mark
  // leaves the list alone (FALSE). Writing returns FALSE when the profile
  // functions could not write. An empty path does nothing (FALSE).
  BOOL ReadMethodFile(const std::string& path);
  BOOL WriteMethodFile(const std::string& path) const;

private:
  std::vector<TieLayoutMethod> m_methods;
};

// Up to three colour numbers of the "Solid Color No." edit; -1 where absent.
struct TIESOLIDCOLORS
{
  int n[3] = {-1, -1, -1};
};
// Reads "%d,%d,%d" and then "%d %d %d" (what the second reading finds
// replaces the first), then closes the gaps left by values of 0 or less.
TIESOLIDCOLORS ParseSolidColors(const std::string& text);
// "a,b,c", "a,b", "a" or "" as far as the values are above 0.
std::string FormatSolidColors(const TIESOLIDCOLORS& colors);
