/*
 * Builds, reads and writes the measured ink data of one printer. A read needs a printer object and
 * a channel vector of matching size beforehand; InitDefault makes both. Load and LoadWithNames
 * share Read, which parses into local copies, derives the Lab-based density curves and the limits
 * through LabPath, and then moves the result into the members. Save turns the members back into
 * text and adds the paper base again where Read took it off. Messages go through Report to one
 * handler shared by all objects.
 */
#include "color/ColorData.h"

#include "color/ColorDataText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using colortext::CTokenReader;
using colortext::EqualsNoCase;
using colortext::FormatFixed;

namespace {

CColorData::MessageHandler g_pfnMessage = nullptr;

// The default measurement every channel gets from InitDefault: ink fraction
// (in 256ths, the last step full ink) and L, with a = b = 0.
struct DefaultStep
{
  int nInk256;
  double L;
};
// Ink rises and L falls from row to row, so the curve LabPath builds from these steps rises
// strictly and can be read in both directions.
constexpr DefaultStep kDefaultSteps[] = {
  {1, 88.1},  {2, 88.0},  {3, 87.8},  {4, 87.5},   {5, 87.1},   {6, 86.6},   {8, 86.0},
  {10, 85.5}, {14, 84.4}, {19, 82.9}, {25, 81.2},  {33, 79.2},  {44, 76.8},  {59, 73.4},
  {80, 70.6}, {107, 66.4}, {143, 61.5}, {191, 56.5}, {256, 51.2},
};
constexpr int kDefaultStepCount = static_cast<int>(std::size(kDefaultSteps));

// The colour-difference path from paper white through the steps: the
// cumulative density the readers and the default data use.
void LabPath(const INKCHANNEL& ch, double L, double a, double b, double* curve)
{
  // Adds the distances between neighbouring steps instead of measuring each step from the paper,
  // so the curve never falls even where the colour turns back. Paper at L 90 and steps at L 88.1
  // and 88.0 give 1.9 and 2.0.
  double sum = 0.0;
  for (int k = 0; k < ch.nSteps; ++k)
  {
    const double* from = k == 0 ? nullptr : ch.dLab[k - 1];
    sum += from ? LabDistance(from, ch.dLab[k]) : DeltaE(L, a, b, ch.dLab[k][0], ch.dLab[k][1], ch.dLab[k][2]);
    curve[k] = sum;
  }
}

// A text as one token of the file: never empty, no white space inside.
std::string AsToken(std::string text, const std::string& fallback)
{
  // An empty text would vanish between the separators and shift every token after it. A blank
  // inside would do the reverse and make two tokens of one, so "Light Cyan" becomes "Light_Cyan".
  if (text.empty())
    text = fallback.empty() ? "n" : fallback;
  for (char& c : text)
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f')
      c = '_';
  return text;
}

} // namespace

double DeltaE(double L1, double a1, double b1, double L2, double a2, double b2)
{
  return std::sqrt((L1 - L2) * (L1 - L2) + (a1 - a2) * (a1 - a2) + (b1 - b2) * (b1 - b2));
}

double LabDistance(const double lab1[3], const double lab2[3])
{
  return DeltaE(lab1[0], lab1[1], lab1[2], lab2[0], lab2[1], lab2[2]);
}

CColorData::~CColorData() = default;

CColorData::MessageHandler CColorData::SetMessageHandler(MessageHandler handler)
{
  MessageHandler old = g_pfnMessage;
  g_pfnMessage = handler;
  return old;
}

void CColorData::Report(const char* text)
{
  if (g_pfnMessage)
    g_pfnMessage(text);
  else
    std::fprintf(stderr, "%s\n", text);
}

int CColorData::InitDefault()
{
  // The old printer object is released before the new one is made, so the two never exist side by
  // side.
  m_pPrinter.reset();
  m_pPrinter = CreatePrinterInks();
  if (!m_pPrinter)
    return -1;
  m_dPaperL = 90.0;
  m_dPaperA = 0.0;
  m_dPaperB = 0.0;
  m_bBaseSubtracted = false;

  // One channel is filled in and copied to every ink. Fields not set here keep their defaults: no
  // partners, and halftone tables of zeros until they are computed.
  INKCHANNEL def;
  def.nSteps = kDefaultStepCount;
  for (int k = 0; k < kDefaultStepCount; ++k)
  {
    def.dInk[k] = kDefaultSteps[k].nInk256 / 256.0;
    def.dLab[k][0] = kDefaultSteps[k].L;
  }
  for (int j = 0; j < 256; ++j)
    def.dLevelCurve[j] = j;
  LabPath(def, m_dPaperL, m_dPaperA, m_dPaperB, def.dCurve[0]);
  LabPath(def, m_dPaperL, m_dPaperA, m_dPaperB, def.dCurve[1]);
  // With a = b = 0 the path is the plain fall in L, 90 - 51.2 = 38.8, and the whole of it is
  // allowed as the limit.
  def.dLimit[0] = def.dCurve[0][kDefaultStepCount - 1];
  def.dLimit[1] = def.dCurve[1][kDefaultStepCount - 1];
  m_aChannels.assign(static_cast<std::size_t>(m_pPrinter->GetChannelCount()), def);
  return 0;
}

int CColorData::LoadWithNames(const std::string& path, std::string* halftone, std::vector<std::string>* texts)
{
  return Read(path, halftone, texts, true);
}

int CColorData::Load(const std::string& path)
{
  return Read(path, nullptr, nullptr, false);
}

// Reads into copies and takes them over only when the whole file was read, so
// a damaged file leaves the data as they were.
int CColorData::Read(const std::string& path, std::string* halftone, std::vector<std::string>* texts,
                     bool namesRule)
{
  std::string text;
  if (const int got = colortext::ReadWholeFile(path, text); got != 0)
    return got;

  CTokenReader in(text);
  std::string_view token;
  // Without a version word the token just taken is already the printer name, so reading restarts
  // to deliver it again.
  int version = 1;
  if (in.Next(token) && EqualsNoCase(token, "Ver3"))
    version = 3;
  else if (EqualsNoCase(token, "Ver2"))
    version = 2;
  else
    in.Restart();
  m_nVersion = version;

  std::string_view printer;
  int count = 0;
  // The name is compared with its case, unlike the version word. The count must match because the
  // measurements are read over a copy of the present channels, one block for each.
  if (!m_pPrinter || !in.Next(printer) || !in.NextInt(count) || printer != m_pPrinter->m_strPrinterName ||
      count != GetChannelCount())
    return -2;

  std::string_view halftoneName;
  if (!in.Next(halftoneName))
    return -2;
  std::vector<std::string> names(static_cast<std::size_t>(count) * 3);
  for (std::string& name : names)
  {
    if (!in.Next(token))
      return -2;
    name.assign(token);
  }

  double base = 0.0, L = 0.0, a = 0.0, b = 0.0;
  if ((version == 3 && !in.NextNumber(base)) || !in.NextNumber(L) || !in.NextNumber(a) || !in.NextNumber(b))
    return -2;

  // A copy rather than fresh channels, so partner links and halftone tables, which the file does
  // not hold, survive the read.
  std::vector<INKCHANNEL> channels = m_aChannels;
  for (INKCHANNEL& ch : channels)
  {
    int n = 0;
    if (!in.NextInt(n) || n < 1 || n > INKCHANNEL::MAX_STEPS)
      return -2;
    ch.nSteps = n;
    double limit = 0.0;
    if (version >= 2 && !in.NextNumber(limit))
      return -2;
    // A limit below nothing is none (for Ver3: below the base).
    limit = std::max(0.0, limit - base);
    for (int k = 0; k < n; ++k)
    {
      // An unversioned file has no density column. Curve 0 then holds 0 until the last loop
      // derives it from the Lab values.
      double density = 0.0;
      if (!in.NextNumber(ch.dInk[k]) || (version >= 2 && !in.NextNumber(density)) ||
          !in.NextNumber(ch.dLab[k][0]) || !in.NextNumber(ch.dLab[k][1]) || !in.NextNumber(ch.dLab[k][2]))
        return -2;
      ch.dCurve[0][k] = density - base;
    }
    // No limit may pass the last measured density, since there is no ink amount to read beyond it.
    // The value for curve 1 is provisional and replaced below.
    if (version >= 2)
      ch.dLimit[0] = ch.dLimit[1] = std::min(limit, ch.dCurve[0][n - 1]);
  }

  // A paper white below L 20 is no paper: take the lightest first step, a
  // little lighter.
  if (version >= 2 && L < 20.0 && !channels.empty())
  {
    const INKCHANNEL* lightest = &channels[0];
    for (const INKCHANNEL& ch : channels)
      if (ch.dLab[0][0] > lightest->dLab[0][0])
        lightest = &ch;
    const double L0 = lightest->dLab[0][0];
    // The two readers lighten differently: from a first step of L 80, LoadWithNames gets 80 + 0.3
    // * 20 = 86 and Load gets 96.
    L = namesRule ? L0 + 0.3 * (100.0 - L0) : 1.2 * L0;
    a = lightest->dLab[0][1];
    b = lightest->dLab[0][2];
  }

  for (INKCHANNEL& ch : channels)
  {
    const int last = ch.nSteps - 1;
    if (version >= 2)
    {
      // Has to follow the paper correction, because the path starts at the paper white. The limit
      // is carried over in proportion: 1.2 on a curve 0 ending at 1.6 is 75 %, so a curve 1 ending
      // at 80 gets the limit 60.
      LabPath(ch, L, a, b, ch.dCurve[1]);
      // A curve that ends at 0 density leaves nothing to scale by: limit 0.
      ch.dLimit[1] = ch.dCurve[0][last] != 0.0 ? ch.dCurve[1][last] * ch.dLimit[0] / ch.dCurve[0][last] : 0.0;
    }
    else
    {
      LabPath(ch, L, a, b, ch.dCurve[0]);
      LabPath(ch, L, a, b, ch.dCurve[1]);
      ch.dLimit[0] = ch.dCurve[0][last];
      ch.dLimit[1] = ch.dCurve[1][last];
    }
  }

  m_aChannels = std::move(channels);
  m_dPaperBase = base;
  m_dPaperL = L;
  m_dPaperA = a;
  m_dPaperB = b;
  m_bBaseSubtracted = version == 3;
  if (halftone)
    halftone->assign(halftoneName);
  if (texts)
  {
    // The file holds three texts per channel, the caller's vector rows of four with the first row
    // left alone. Channel 1 therefore moves from 3..5 to 9..11. The vector only grows.
    texts->resize(std::max(texts->size(), static_cast<std::size_t>(count + 1) * 4));
    for (int c = 0; c < count; ++c)
      for (int i = 0; i < 3; ++i)
        (*texts)[static_cast<std::size_t>(4 * (c + 1) + 1 + i)] = names[static_cast<std::size_t>(3 * c + i)];
  }
  return 0;
}

int CColorData::Save(const std::string& path, const std::string& halftone,
                     const std::vector<std::string>* texts) const
{
  if (path.empty() || !m_pPrinter)
    return -1;
  const int count = GetChannelCount();
  // Densities that include the paper's are written as they stand. The base line is written in both
  // cases, so the next read subtracts it from either kind.
  const double base = m_bBaseSubtracted ? m_dPaperBase : 0.0;
  // Within the readers' bound, so that whatever the data hold reads back.
  auto num = [](double v) {
    return FormatFixed(std::clamp(v, -colortext::kMaxNumber, colortext::kMaxNumber), 12, 4);
  };

  std::string out = "Ver3\n";
  out += m_pPrinter->m_strPrinterName + " " + std::to_string(count) + "\n";
  out += AsToken(halftone, "ErrorDiffusion") + "\n";
  for (int c = 0; c < count; ++c)
  {
    const std::string fallback[3] = {m_pPrinter->m_astrInkName[c], m_pPrinter->m_anInkUsed[c] ? "y" : "n",
                                     m_pPrinter->m_nTextColorInk == c ? "y" : "n"};
    for (int i = 0; i < 3; ++i)
    {
      const std::size_t at = static_cast<std::size_t>(4 * (c + 1) + 1 + i);
      out += AsToken(texts && at < texts->size() ? (*texts)[at] : std::string(), fallback[i]);
      out += i < 2 ? " " : "\n";
    }
  }
  out += num(m_dPaperBase) + " " + num(m_dPaperL) + " " + num(m_dPaperA) + " " + num(m_dPaperB) + "\n\n";
  // Only curve 0 and its limit are stored; a read derives curve 1 and its limit again from the Lab
  // values.
  for (const INKCHANNEL& ch : m_aChannels)
  {
    out += std::to_string(ch.nSteps) + "\n" + num(ch.dLimit[0] + base) + "\n";
    for (int k = 0; k < ch.nSteps; ++k)
      out += num(ch.dInk[k]) + " " + num(ch.dCurve[0][k] + base) + " " + num(ch.dLab[k][0]) + " " +
             num(ch.dLab[k][1]) + " " + num(ch.dLab[k][2]) + "\n";
    out += "\n";
  }
  return colortext::ReplaceFile(path, out) ? 0 : -1;
}

int CColorData::FindChannel(const std::string& ink) const
{
  if (!m_pPrinter)
    return -1;
  // Runs over the printer's channels, so the index fits m_aChannels only while both have the same
  // size, as InitDefault leaves them.
  for (int c = 0; c < m_pPrinter->GetChannelCount(); ++c)
    if (EqualsNoCase(m_pPrinter->m_astrInkName[c], ink))
      return c;
  return -1;
}

std::string CColorData::GetChannelName(int channel) const
{
  if (!m_pPrinter || channel < 0 || channel >= m_pPrinter->GetChannelCount())
    return std::string();
  return m_pPrinter->m_astrInkName[channel];
}
