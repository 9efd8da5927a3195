/*
 * Reads and writes a screen's settings, checks them and drives the building of its threshold
 * matrix. Generate is the entry: it drops the old matrix, runs Validate, lets Build pick the
 * builder for the method and angle, and takes a non-empty m_matrix as success. m_bRegenerate is
 * both request and result: nothing is built unless it is 1 on entry, and it is 1 afterwards only
 * if a matrix was made. Messages, failures and notices leave through three handlers that all
 * screenings share.
 */
#include "halftone/Screening.h"

#include "platform/core/CLocaleText.h"
#include "platform/core/Profile.h"

#include <cmath>
#include <cstdio>

namespace {

CScreening::MessageHandler g_pfnScreeningMessage = nullptr;
CScreening::FailureHandler g_pfnScreeningFailure = nullptr;
CScreening::MessageHandler g_pfnScreeningNotice = nullptr;

void Message(const char* text)
{
  if (g_pfnScreeningMessage)
    g_pfnScreeningMessage(text);
}

// The texts are "%f" and strtod's in the C locale, whatever the desktop's:
// a profile written under a decimal comma reads back anywhere.
double ReadDouble(const char* key, const char* defaultText)
{
  const std::string text = GetProfileString(CScreening::SECTION, key, defaultText);
  return CLocaleStrtod(text.c_str());
}

void WriteDouble(const char* key, double value)
{
  WriteProfileString(CScreening::SECTION, key, CLocaleFormat("%f", value).c_str());
}

void WriteInt(const char* key, int value)
{
  WriteProfileString(CScreening::SECTION, key, std::to_string(value).c_str());
}

// Strips spaces and tabs at both ends and keeps those inside. Text of nothing else becomes empty,
// which Validate refuses for the pattern method.
std::string Trim(const std::string& s)
{
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos)
    return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// A NaN fails both comparisons and is refused as well. Cell divides by the ruling, so this has to
// pass first.
bool RulingOk(double lpi)
{
  return lpi >= 10.0 && lpi <= 250.0;
}

// Output pixels per screen cell, rounded to the nearest whole number for positive values: 600 dpi
// at 50 lpi gives 12 with factor 1.0, and 8.484, so 8, with 0.707.
int Cell(double dpi, double lpi, double factor)
{
  return static_cast<int>(dpi * factor / lpi + 0.5);
}

constexpr const char* kBadResolution = "Invalid\tDPI or LPI Resolution";

} // namespace

// Returns the handler it replaces so that a caller can put it back; null removes the current one.
CScreening::MessageHandler CScreening::SetMessageHandler(MessageHandler handler)
{
  MessageHandler old = g_pfnScreeningMessage;
  g_pfnScreeningMessage = handler;
  return old;
}

CScreening::FailureHandler CScreening::SetFailureHandler(FailureHandler handler)
{
  FailureHandler old = g_pfnScreeningFailure;
  g_pfnScreeningFailure = handler;
  return old;
}

CScreening::MessageHandler CScreening::SetNoticeHandler(MessageHandler handler)
{
  MessageHandler old = g_pfnScreeningNotice;
  g_pfnScreeningNotice = handler;
  return old;
}

void CScreening::ShowMessage(const char* text)
{
  Message(text);
}

void CScreening::Notice(const char* text) const
{
  if (g_pfnScreeningNotice)
    g_pfnScreeningNotice(text);
  else
    std::fprintf(stderr, "%s\n", text);
}

std::string ScreenCorrectionKey(int input)
{
  char key[32];
  if (input < 10)
    std::snprintf(key, sizeof key, "Correct%1d", input);
  else if (input >= 100)
    std::snprintf(key, sizeof key, "Correct%3d", input);
  else
    std::snprintf(key, sizeof key, "Correct%2d", input);
  return key;
}

// The caller fills in nInput beforehand, since it forms the key and doubles as the default; only
// nOutput is written.
void ReadScreenCorrection(SCREENCORRECTPOINT* points, int count)
{
  for (int i = 0; i < count; ++i)
    points[i].nOutput = static_cast<int>(
      GetProfileInt(CScreening::SECTION, ScreenCorrectionKey(points[i].nInput).c_str(), points[i].nInput));
}

void WriteScreenCorrection(const SCREENCORRECTPOINT* points, int count)
{
  for (int i = 0; i < count; ++i)
    WriteInt(ScreenCorrectionKey(points[i].nInput).c_str(), points[i].nOutput);
}

CScreening::CScreening()
{
  for (int i = 0; i < 256; ++i)
    m_abLevel[i] = static_cast<BYTE>(i);
}

CScreening::~CScreening()
{
  FreeMatrix();
}

// Values are stored unchecked, since Generate runs Validate before it builds. An existing matrix
// stays until then, and the raised flag lets that call build. m_nDpiIn has no key here and keeps
// its value.
void CScreening::LoadSettings()
{
  m_bAutoReverse = static_cast<int>(GetProfileInt(SECTION, "autoReverse", 1));
  m_dAngle = ReadDouble("angle", "45.0");
  m_dLpi = ReadDouble("lpi", "50.0");
  m_strPatternFile = Trim(GetProfileString(SECTION, "patternFile", ""));
  m_nDpiOut = static_cast<int>(GetProfileInt(SECTION, "dpiOut", 600));
  m_nSandSizeMax = static_cast<int>(GetProfileInt(SECTION, "sandSizeMax", 20));
  m_nSandSizeMin = static_cast<int>(GetProfileInt(SECTION, "sandSizeMin", 20));
  m_nMethod = static_cast<int>(GetProfileInt(SECTION, "screenNo", 1));
  m_dRatioX = ReadDouble("ratioX", "1.0");
  m_dRatioY = ReadDouble("ratioY", "1.0");
  m_nDotShape = static_cast<int>(GetProfileInt(SECTION, "DotShape", 0));
  m_bRegenerate = 1;
}

void CScreening::SaveSettings() const
{
  WriteInt("autoReverse", m_bAutoReverse);
  // The "%f" text keeps six decimals, so an angle of 22.12345678 reads back as 22.123457.
  WriteDouble("angle", m_dAngle);
  WriteDouble("lpi", m_dLpi);
  WriteProfileString(SECTION, "patternFile", m_strPatternFile.c_str());
  WriteInt("dpiOut", m_nDpiOut);
  WriteInt("sandSizeMax", m_nSandSizeMax);
  WriteInt("sandSizeMin", m_nSandSizeMin);
  WriteInt("screenNo", m_nMethod);
  WriteDouble("ratioX", m_dRatioX);
  WriteDouble("ratioY", m_dRatioY);
  WriteInt("DotShape", m_nDotShape);
}

int CScreening::Validate() const
{
  auto fail = [](const char* text) {
    Message(text);
    return 0;
  };
  if (m_nDpiOut < 50 || m_nDpiOut > 5000)
    return fail(kBadResolution);
  // Written so that a NaN angle fails too.
  if (!(m_dAngle >= 0.0 && m_dAngle <= 85.0))
    return fail("Invalid angle     ");
  const double dpi = m_nDpiOut;
  switch (m_nMethod)
  {
  case METHOD_SAND:
    if (m_nSandSizeMax < 1 || m_nSandSizeMax > 200 || m_nSandSizeMin < 1 || m_nSandSizeMin > 200 ||
        m_nSandSizeMax < m_nSandSizeMin)
      return fail("Invalid\tSand Size");
    return 1;
  case METHOD_STANDARD:
  {
    if (!RulingOk(m_dLpi))
      return fail(kBadResolution);
    // Within 0.01 degree of 45 the cell is measured with the smaller factor and has its own
    // limits: at 10 lpi, 600 dpi gives 42 and passes, 1000 dpi gives 71 and fails.
    if (std::fabs(m_dAngle - 45.0) < 0.01)
    {
      const int cell = Cell(dpi, m_dLpi, 0.707);
      if (cell < 4 || cell > 57)
        return fail(kBadResolution);
    }
    else
    {
      const int cell = Cell(dpi, m_dLpi, 1.0);
      if (cell < 5 || cell > 80)
        return fail(kBadResolution);
    }
    return 1;
  }
  case METHOD_NSERIES:
  {
    if (!RulingOk(m_dLpi))
      return fail(kBadResolution);
    const int cell = Cell(dpi, m_dLpi, 1.0);
    // The upper limit is far lower than for the other lined methods: 600 dpi at 20 lpi gives 30,
    // refused here but within the range of METHOD_BEENEST.
    if (cell < 5 || cell > 25)
      return fail(kBadResolution);
    return 1;
  }
  case METHOD_BEENEST:
  {
    if (!RulingOk(m_dLpi))
      return fail(kBadResolution);
    const int cell = Cell(dpi, m_dLpi, 1.0);
    if (cell < 5 || cell > 80)
      return fail(kBadResolution);
    if (m_bAutoReverse)
      return fail("BeeNest can't be Reverse");
    return 1;
  }
  case METHOD_PATTERN:
    if (m_strPatternFile.empty())
      return fail("Invalid\tPattern File");
    if (!(m_dRatioX >= 0.2 && m_dRatioX <= 5.0 && m_dRatioY >= 0.2 && m_dRatioY <= 5.0))
      return fail("Scale Ratio Invalid");
    return 1;
  // An unknown method is refused without a message.
  default:
    return 0;
  }
}

// Leaves the parameters and m_bRegenerate alone. The mapping tables are emptied along with the
// matrix, so a mapping set up earlier does not survive a rebuild.
void CScreening::FreeMatrix()
{
  m_bMatrixReady = 0;
  m_matrix.clear();
  // Clearing a vector keeps its storage; this asks for the memory back.
  m_matrix.shrink_to_fit();
  m_tile.Clear();
  m_nMatrixWidth = m_nMatrixHeight = 0;
  m_colTable.clear();
  m_widthTable.clear();
  m_rowFit.clear();
  m_colFit.clear();
}

void CScreening::AllocateMatrix(int width, int height, BYTE unset)
{
  m_nMatrixWidth = width;
  m_nMatrixHeight = height;
  // One factor is widened first so that the product is not computed in int.
  m_matrix.assign(static_cast<size_t>(width) * height, unset);
}

void CScreening::Generate(int mode)
{
  // Freed before the flag is tested, so a call with m_bRegenerate at 0 still discards the matrix.
  FreeMatrix();
  if (!m_bRegenerate)
    return;
  m_bMatrixReady = 0;
  // Lowered up front so that a refused or failed build leaves both flags at 0.
  m_bRegenerate = 0;
  if (!Validate())
    return;
  try
  {
    m_nShortLevels = 0;
    Build(mode);
    // Build returns no result, so the matrix itself tells whether a builder produced anything.
    if (!m_matrix.empty())
    {
      m_bMatrixReady = 1;
      m_bRegenerate = 1;
    }
    if (m_nShortLevels > 0)
    {
      char text[128];
      std::snprintf(text, sizeof text, "screening: %d levels ended before their share of cells", m_nShortLevels);
      Notice(text);
    }
  }
  catch (...)
  {
    // An exception from the build, such as a failed allocation, goes no further than this handler;
    // the caller of Generate sees the failure in the flags.
    if (g_pfnScreeningFailure)
      g_pfnScreeningFailure(std::current_exception());
  }
  // A build that threw may have left a partly filled matrix or a tile behind.
  if (!m_bMatrixReady)
    FreeMatrix();
}

void CScreening::Build(int mode)
{
  // Angles below 1 degree are built unrotated, so 0.9 takes the same builder as 0. The sand and
  // pattern branches do not use this choice.
  const bool rotated = m_dAngle >= 1.0;
  switch (m_nMethod)
  {
  case METHOD_SAND:
    BuildSand(mode);
    break;
  case METHOD_STANDARD:
    if (rotated)
      m_bAutoReverse ? BuildRotatedStandardReversed() : BuildRotatedStandard();
    else
      m_bAutoReverse ? BuildStandardReversed() : BuildStandard();
    break;
  case METHOD_NSERIES:
    rotated ? BuildRotatedNSeries() : BuildNSeries();
    break;
  case METHOD_BEENEST:
    rotated ? BuildRotatedBeeNest() : BuildBeeNest();
    break;
  case METHOD_PATTERN:
    BuildPattern();
    break;
  default:
    break;
  }
}
