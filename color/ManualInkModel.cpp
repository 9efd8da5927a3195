/*
 * Turns a paper colour and picked ink colours into ten curve points per entry and a colour table
 * per ink amount. A pick goes through BuildInkTable, which interpolates the points, loads them
 * into the curve, traces the curve into a 256-level look-up and reads the table's lightness from
 * that. Light inks take their full colour from the main ink's points and then follow the same
 * path. The curve points and the look-up are shared by all entries and hold whatever was built
 * last, so the order is load the curve, build the look-up, then read it. Save and LoadSection move
 * the tables to and from the ini file.
 */
#include "color/ManualInkModel.h"

#include "color/ColorDataText.h"
#include "imaging/CurveTrace.h"
#include "platform/core/Profile.h"
#include "platform/core/SystemInfo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

namespace {

// 1 / (90.0 - 81.1): the span of the reference curve.
constexpr double kReferenceSpan = 0.11235955056179768;
constexpr double kPercentOfStep = 0.010001000100010001; // 100 / 9999
constexpr double kLevelToPercent = 0.39215686274509803; // 100 / 255

// atof: leading blanks, an optional sign and as much of a number as there is;
// 0 when there is none.
double ToNumber(std::string_view text)
{
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  // from_chars accepts a minus sign but no plus, so the plus is skipped by hand.
  if (i < text.size() && text[i] == '+')
    ++i;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
  (void)end;
  // Text such as "inf" or "nan" parses without an error, hence the finite test; both give 0.
  return ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

} // namespace

CManualInkModel::CManualInkModel()
{
  // -1 means no main ink has been chosen, and PickColor tests for it before deriving a light ink.
  std::fill(std::begin(m_anMainInk), std::end(m_anMainInk), -1);
  std::fill(std::begin(m_abFullInk), std::end(m_abFullInk), true);
  m_abFullInk[0] = false;
  m_curvePoints[0] = {0, 100};
  m_curvePoints[1] = {50, 50};
  m_curvePoints[2] = {100, 0};
  m_nCurveCount = 3;
  m_strFile = GetProgramFolder() + "InkColorData.ini";
}

int CManualInkModel::Round(double v)
{
  // The cast cuts toward zero, so the half is added away from it: 2.5 gives 3 and -2.5 gives -3.
  return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5);
}

double CManualInkModel::ChromaOfStep(double step)
{
  // The factor is 1 / 9999. Step 1288 gives 1.3 x sqrt(0.1288), about 0.467.
  if (step < 5000)
    return 1.3 * std::sqrt(step * 0.00010001000100010001);
  const double s = 1.3 * std::sqrt(0.5000500050005);
  // A straight line from about 0.919 at step 5000 to exactly full chroma at 9999; the last factor
  // is 1 / 4999. Both branches meet at the knee, so the curve has no jump.
  return s + (step - 5000) * (1 - s) * 0.00020004000800160032;
}

double CManualInkModel::ChromaOfAmount(double amount)
{
  // A negative amount counts as 0, which keeps sqrt from returning NaN. An amount of 0.25 gives
  // 0.65.
  if (amount < 0.5)
    return 1.3 * std::sqrt(std::max(amount, 0.0));
  const double s = 1.3 * std::sqrt(0.5);
  return s + 2 * (amount - 0.5) * (1 - s);
}

int CManualInkModel::PageUp(int value)
{
  return std::max(value - 5, 0);
}

int CManualInkModel::PageDown(int value)
{
  value += 5;
  // 91 becomes 96 and so 100, while 90 stops at 95.
  return value >= 96 ? 100 : value;
}

std::vector<std::string> CManualInkModel::InkListNames() const
{
  std::vector<std::string> names;
  for (int s = 0; s < INK_COUNT; ++s)
    if (!m_astrInkNames[s].empty())
      names.push_back(m_astrInkNames[s]);
  return names;
}

CManualInkModel::PickResult CManualInkModel::PickColor(int e, double L, double a, double b)
{
  if (e < 0 || e >= ENTRY_COUNT)
    return PickResult::Accepted;
  // A refused pick leaves the entry's flags as they were.
  if (e == 0)
  {
    m_aPicked[0] = {L, a, b};
    // The new paper is compared with every ink that has data before any curve point changes. Equal
    // lightness is accepted.
    for (int i = 1; i <= INK_COUNT; ++i)
      if (m_abHasData[i] && L < m_aPicked[i].L)
        return PickResult::PaperDarkerThanInk;
    m_abHasData[0] = true;
    // Point 0 of every entry is the paper, also for inks without data, so that a later pick finds
    // its starting colour in place.
    for (auto& points : m_aPoints)
      points[0] = {L, a, b};
    // Light inks derive from full ones: the full inks first.
    for (int i = 1; i <= INK_COUNT; ++i)
      if (m_abHasData[i] && m_abFullInk[i])
        BuildInkTable(i);
    for (int i = 1; i <= INK_COUNT; ++i)
      if (m_abHasData[i] && !m_abFullInk[i] && m_anMainInk[i] >= 1)
        DeriveLightInk(m_anMainInk[i], i, m_anRatio[i]);
    return PickResult::Accepted;
  }
  // The points start at zero, so until a paper is picked or loaded any ink with L above 0 is
  // refused.
  if (L > m_aPoints[0][0].L)
    return PickResult::InkLighterThanPaper;
  m_abHasData[e] = true;
  m_abFullInk[e] = true;
  m_aPicked[e] = {L, a, b};
  BuildInkTable(e);
  // Light inks diluted from e follow its new colour. Each one leaves its own curve in the shared
  // points and look-up.
  for (int i = 1; i <= INK_COUNT; ++i)
    if (i != e && m_abHasData[i] && !m_abFullInk[i] && m_anMainInk[i] == e)
      DeriveLightInk(e, i, m_anRatio[i]);
  // Brings e's curve and look-up back after the light inks used them, and sets e's point lightness
  // to the curve's whole numbers.
  ResetCurve(e);
  return PickResult::Accepted;
}

CManualInkModel::LightInkResult CManualInkModel::ApplyLightInk(int e, int m, int ratio)
{
  if (ratio > MAX_RATIO || ratio < 0)
    return LightInkResult::RatioOutOfRange;
  if (m < 1 || m > INK_COUNT || e < 1 || e > INK_COUNT)
    return LightInkResult::NoMainInk;
  m_abFullInk[e] = false;
  // An ink named as its own main ink keeps the main ink and ratio stored before.
  if (e != m)
  {
    m_anMainInk[e] = m;
    m_anRatio[e] = ratio;
  }
  m_abHasData[e] = true;
  DeriveLightInk(m, e, ratio);
  return LightInkResult::Applied;
}

std::vector<int> CManualInkModel::MainInkCandidates(int e) const
{
  std::vector<int> inks;
  for (int i = 1; i <= INK_COUNT; ++i)
    if (i != e && m_abHasData[i] && m_abFullInk[i])
      inks.push_back(i);
  return inks;
}

void CManualInkModel::CurveFromPoints(int e)
{
  // Step 1288 with L 72.4 becomes the point {13, 28}: 12.88 and 27.6, both rounded.
  for (int j = 0; j < POINT_COUNT; ++j)
    m_curvePoints[j] = {Round(kSteps[j] * kPercentOfStep), Round(100 - m_aPoints[e][j].L)};
  m_nCurveCount = POINT_COUNT;
}

void CManualInkModel::LoadPointsIntoCurve(int e)
{
  if (e < 0 || e >= ENTRY_COUNT)
    return;
  // The look-up is not rebuilt here and still belongs to the curve before this one.
  CurveFromPoints(e);
}

double CManualInkModel::LutLightness(double amount) const
{
  const int level = std::clamp(Round(amount * 255), 0, 255);
  return m_lightLut[static_cast<std::size_t>(level)] * kLevelToPercent;
}

void CManualInkModel::BuildInkTable(int e)
{
  if (e < 0 || e >= ENTRY_COUNT)
    return;
  LabColor* p = m_aPoints[e];
  // The full ink colour always comes from m_aPicked, so a caller must store it there first.
  p[9] = m_aPicked[e];
  const double da = p[9].a - p[0].a, db = p[9].b - p[0].b;
  for (int k = 1; k <= 8; ++k)
  {
    // The reference curve only gives the fraction of the way from paper to ink. With paper L 95
    // and ink L 50, point 3 lies (90 - 86) / 8.9 = 0.449 of the way, at L 74.78.
    p[k].L = p[0].L - (90.0 - kReference[k]) * (p[0].L - p[9].L) * kReferenceSpan;
    p[k].a = p[0].a + ChromaOfStep(kSteps[k]) * da;
    p[k].b = p[0].b + ChromaOfStep(kSteps[k]) * db;
  }
  CurveFromPoints(e);
  // Kept as the model curve that ResetCurve returns to after points were dragged.
  std::copy(m_curvePoints, m_curvePoints + POINT_COUNT, m_aSavedCurve[e]);
  BuildLightnessLut();
  for (int k = 0; k < TABLE_ROWS; ++k)
  {
    const double v = m_adInkAmount[e][k];
    LabColor& row = m_aInkTable[e][k];
    // Until a look-up has been built, the row keeps the lightness it had.
    if (m_bHasLut)
      row.L = LutLightness(v);
    row.a = p[0].a + ChromaOfAmount(v) * da;
    row.b = p[0].b + ChromaOfAmount(v) * db;
  }
}

void CManualInkModel::DeriveLightInk(int m, int l, int ratio)
{
  if (m < 0 || m >= ENTRY_COUNT || l < 0 || l >= ENTRY_COUNT)
    return;
  const LabColor* main = m_aPoints[m];
  // Taken before light is written, because m and l may be the same entry.
  const double da = main[9].a - main[0].a, db = main[9].b - main[0].b;
  CurveFromPoints(m);
  BuildLightnessLut();
  LabColor& light = m_aPoints[l][9];
  // The ratio is scaled to a level: 3000 x 255 / 9999 = 76.5, so level 77. This must read the main
  // ink's look-up, before BuildInkTable(l) replaces it with the light ink's.
  if (m_bHasLut)
    light.L = m_lightLut[static_cast<std::size_t>(std::clamp(Round(ratio * 0.025502550255025503), 0, 255))] *
              kLevelToPercent;
  light.a = main[0].a + ChromaOfStep(ratio) * da;
  light.b = main[0].b + ChromaOfStep(ratio) * db;
  // BuildInkTable copies m_aPicked into point 9, so without this line the derived colour would be
  // lost.
  m_aPicked[l] = light;
  BuildInkTable(l);
}

int CManualInkModel::BuildLightnessLut()
{
  const int n = std::clamp(m_nCurveCount, 0, MAX_CURVE);
  if (n < 2)
    return -1;
  try
  {
    std::vector<POINT> points(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
      // A lightness below 4 is drawn as black.
      const int y = m_curvePoints[i].y > 96 ? 100 : m_curvePoints[i].y;
      // Percent becomes 0..255 in whole numbers, and y is flipped so that it grows with lightness:
      // {13, 28} becomes {33, 184}.
      points[static_cast<std::size_t>(i)] = {m_curvePoints[i].x * 255 / 100, 255 - y * 255 / 100};
    }
    std::vector<POINT> traced(static_cast<std::size_t>(n) * 255);
    const int count = TraceCurve(n, points.data(), n * 255, traced.data());
    if (count <= 0)
      return -1;
    // Filled aside and copied at the end, so a failure leaves the old look-up whole.
    std::array<int, 256> lut{};
    const POINT first = traced[0];
    // Levels left of the first traced point take its value, and those right of the last one take
    // the last value.
    for (int x = 0; x < std::clamp(first.x, 0, 256); ++x)
      lut[static_cast<std::size_t>(x)] = first.y;
    for (int i = 0; i < count; ++i)
    {
      const POINT t = traced[static_cast<std::size_t>(i)];
      // When several traced points share a column, the last one wins.
      lut[static_cast<std::size_t>(std::clamp(t.x, 0, 255))] = std::clamp(t.y, 0, 255);
    }
    const POINT last = traced[static_cast<std::size_t>(count - 1)];
    for (int x = std::clamp(last.x, 0, 255); x < 256; ++x)
      lut[static_cast<std::size_t>(x)] = last.y;
    m_lightLut = lut;
    m_bHasLut = true;
    return 0;
  }
  catch (const std::bad_alloc&)
  {
    return -2;
  }
}

void CManualInkModel::RecomputeTableLightness(int e)
{
  if (e < 0 || e >= ENTRY_COUNT || !m_bHasLut)
    return;
  for (int k = 0; k < TABLE_ROWS; ++k)
    m_aInkTable[e][k].L = LutLightness(m_adInkAmount[e][k]);
}

int CManualInkModel::CurvePointMoved(int e, int step, int percent)
{
  const int* found = std::find(std::begin(kSteps), std::end(kSteps), step);
  if (found == std::end(kSteps))
    return -1;
  if (e >= 1 && e < ENTRY_COUNT)
  {
    // The look-up is built from m_curvePoints, not from this value, so the moved point must
    // already have been copied there for the table to follow.
    m_aPoints[e][found - std::begin(kSteps)].L = percent;
    BuildLightnessLut();
    RecomputeTableLightness(e);
  }
  return 0;
}

void CManualInkModel::ResetCurve(int e)
{
  if (e < 1 || e >= ENTRY_COUNT)
    return;
  std::copy(m_aSavedCurve[e], m_aSavedCurve[e] + POINT_COUNT, m_curvePoints);
  m_nCurveCount = POINT_COUNT;
  // The saved y is a whole number, so a computed L of 74.78 was stored as 25 and comes back as 75.
  for (int j = 0; j < POINT_COUNT; ++j)
    m_aPoints[e][j].L = 100 - m_aSavedCurve[e][j].y;
  BuildLightnessLut();
  RecomputeTableLightness(e);
}

std::string CManualInkModel::FormatLab(const LabColor& c)
{
  using colortext::FormatFixed;
  return FormatFixed(c.L, 7, 2) + "," + FormatFixed(c.a, 7, 2) + "," + FormatFixed(c.b, 7, 2);
}

std::string CManualInkModel::SectionName() const
{
  // The padded text is part of the name. Papers that agree to two decimals share a section, and a
  // later save replaces the keys of the same name.
  return m_strPrinter + ":" + FormatLab(m_aPoints[0][0]);
}

std::string CManualInkModel::FormatInkKey(int e) const
{
  std::string text;
  for (int j = 0; j < SAVED_ROWS; ++j)
  {
    const LabColor& c = m_aInkTable[e][j];
    // One point takes 35 characters when its values fit their widths, so 19 points take 665, well
    // under the 2047 that LoadSection keeps.
    text += colortext::FormatFixed(m_adInkAmount[e][j] * 100, 10, 6) + "," + FormatLab(c) + ";";
  }
  return text;
}

CManualInkModel::SaveResult
CManualInkModel::Save(const std::function<bool(const std::string&)>& confirm) const
{
  const double paperL = m_aPoints[0][0].L;
  // All questions are asked before the first write, so a No leaves the file untouched.
  for (int s = 0; s < INK_COUNT; ++s)
  {
    if (m_astrInkNames[s].empty())
      continue;
    const LabColor* table = m_aInkTable[EntryOfSlot(s)];
    for (int j = 0; j < SAVED_ROWS; ++j)
    {
      if (table[j].L > paperL || (j >= 1 && table[j].L > table[j - 1].L))
      {
        if (!confirm(m_astrInkNames[s]))
          return SaveResult::Cancelled;
        break;
      }
    }
  }
  const std::string section = SectionName();
  std::string inks;
  for (const std::string& name : InkListNames())
    inks += (inks.empty() ? "" : ",") + name;
  const char* file = m_strFile.c_str();
  bool ok = WritePrivateProfileString(section.c_str(), "Ink", inks.c_str(), file) &&
            WritePrivateProfileString(section.c_str(), "Paper", FormatLab(m_aPoints[0][0]).c_str(), file);
  // Writing stops at the first failure; keys written before it stay in the file.
  for (int s = 0; s < INK_COUNT && ok; ++s)
    if (!m_astrInkNames[s].empty())
      ok = WritePrivateProfileString(section.c_str(), m_astrInkNames[s].c_str(),
                                     FormatInkKey(EntryOfSlot(s)).c_str(), file);
  return ok ? SaveResult::Written : SaveResult::Failed;
}

std::vector<std::string> CManualInkModel::ListSections() const
{
  std::vector<std::string> found;
  for (const std::string& name : GetPrivateProfileSectionNames(m_strFile.c_str()))
  {
    const std::size_t colon = name.find(':');
    if (colon != std::string::npos && name.compare(0, colon, m_strPrinter) == 0 && colon == m_strPrinter.size())
      found.push_back(name);
  }
  return found;
}

void CManualInkModel::ParsePaper(std::string_view text, LabColor& paper)
{
  double* fields[] = {&paper.L, &paper.a};
  std::size_t field = 0;
  for (;;)
  {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
    {
      paper.b = ToNumber(text);
      return;
    }
    // Fields between a and the last one are passed over: "1,2,3,4" gives L 1, a 2 and b 4. Text
    // without a comma sets b alone.
    if (field < std::size(fields))
      *fields[field] = ToNumber(text.substr(0, comma));
    ++field;
    text.remove_prefix(comma + 1);
  }
}

int CManualInkModel::ParseInkKey(std::string_view text, double amounts[MAX_STEPS], LabColor table[MAX_STEPS])
{
  int taken = 0;
  for (; taken < TABLE_ROWS * 4; ++taken)
  {
    const std::size_t sep = text.find_first_of(",;");
    if (sep == std::string_view::npos)
      break;
    const double v = ToNumber(text.substr(0, sep));
    // The field number gives both row and column: field 6 is row 1, column 2, which is a. Rows the
    // text does not reach keep their values.
    LabColor& row = table[taken / 4];
    switch (taken % 4)
    {
    case 0: amounts[taken / 4] = v * 0.01; break;
    case 1: row.L = v; break;
    case 2: row.a = v; break;
    default: row.b = v; break;
    }
    text.remove_prefix(sep + 1);
  }
  return taken;
}

bool CManualInkModel::LoadSection(const std::string& section)
{
  const char* file = m_strFile.c_str();
  std::string paper = GetPrivateProfileString(section.c_str(), "Paper", "", file);
  if (paper.empty())
    return false;
  paper.resize(std::min<std::size_t>(paper.size(), 49));
  // Only entry 0's first point is set; the inks' own paper points, picked colours, flags and
  // curves stay as they were.
  ParsePaper(paper, m_aPoints[0][0]);
  for (int s = 0; s < INK_COUNT; ++s)
  {
    if (m_astrInkNames[s].empty())
      continue;
    std::string key = GetPrivateProfileString(section.c_str(), m_astrInkNames[s].c_str(), "", file);
    key.resize(std::min<std::size_t>(key.size(), 2047));
    const int e = EntryOfSlot(s);
    // An ink without a key in the section gives empty text, so its amounts and table stay
    // unchanged.
    ParseInkKey(key, m_adInkAmount[e], m_aInkTable[e]);
  }
  return true;
}
