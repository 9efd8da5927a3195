// CColorData: the level conversions of the ink linearisation, light inks and
// their dark partners, the hue-based ink choices and same-ink pairing.
#include "color/ColorData.h"

#include "color/ColorDataText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using colortext::EqualsNoCase;

namespace {

constexpr double kFlat = 1e-12; // two curve points closer than this are one

// Lab of a channel's last (darkest) step.
const double* LastLab(const INKCHANNEL& ch)
{
  // A channel without steps gives step 0 instead of an index of -1.
  return ch.dLab[std::max(ch.nSteps, 1) - 1];
}

// The broken line through (0, 0) and the n points (from[k], to[k]), read
// from the from side: v falls on the first piece whose end is at or beyond
// it (past the last point, on the last point), and the piece gives the
// value on the to side. Both directions of the ink linearisation use it.
double Interpolate(const double* from, const double* to, int n, double v)
{
  // Needs n of at least 1 and rising points. With from {1, 2}, to {0.1, 0.3} and v = 1.5 the
  // second piece is taken and gives 0.1 + 0.2 * 0.5 = 0.2.
  int i = 0;
  while (i < n && !(from[i] >= v))
    ++i;
  if (i == n)
  {
    i = n - 1;
    v = from[n - 1];
  }
  const double f0 = i == 0 ? 0.0 : from[i - 1], t0 = i == 0 ? 0.0 : to[i - 1];
  const double f1 = from[i], t1 = to[i];
  // A piece without width has no slope to divide by and gives the value at its lower end.
  return std::fabs(f1 - f0) >= kFlat ? t0 + (t1 - t0) * (v - f0) / (f1 - f0) : t0;
}

double Hue(const INKCHANNEL& ch)
{
  const double* lab = LastLab(ch);
  // In radians from -pi to pi, at full ink. A nearly neutral ink has no steady hue, and both
  // callers leave gray inks out.
  return std::atan2(lab[2], lab[1]);
}

} // namespace

double CColorData::InkToLevel(int ch, double x) const
{
  const INKCHANNEL& c = m_aChannels[static_cast<std::size_t>(ch)];
  const int n = c.nSteps;
  if (n < 1)
    return 0.0;
  // Ink beyond the last step counts as the last step, but the level is not held to 1: density 75
  // on a limit of 60 gives 1.25.
  const double value = Interpolate(c.dInk, c.dCurve[m_nDensitySelector], n, std::min(x, c.dInk[n - 1]));
  // A channel without density reaches no level.
  const double limit = c.dLimit[m_nDensitySelector];
  return limit > 0.0 ? value / limit : 0.0;
}

double CColorData::LevelToInk(int ch, double level) const
{
  const INKCHANNEL& c = m_aChannels[static_cast<std::size_t>(ch)];
  const int n = c.nSteps;
  if (n < 1)
    return 0.0;
  // The inverse reads the same curve with its axes swapped: level 0.5 on a limit of 60 looks up
  // the ink that prints density 30.
  const double target = std::clamp(level, 0.0, 1.0) * c.dLimit[m_nDensitySelector];
  const double ink = Interpolate(c.dCurve[m_nDensitySelector], c.dInk, n, target);
  return std::clamp(ink, 0.0, std::max(0.0, c.dInk[n - 1]));
}

double CColorData::LevelToDensity(int ch, double level) const
{
  return std::clamp(level, 0.0, 1.0) * m_aChannels[static_cast<std::size_t>(ch)].dLimit[m_nDensitySelector];
}

double CColorData::DensityToLevel(int ch, double density) const
{
  // Unlike InkToLevel this stays within 0..1, as a density over the limit counts as the limit.
  const double limit = m_aChannels[static_cast<std::size_t>(ch)].dLimit[m_nDensitySelector];
  return limit > 0.0 ? std::clamp(density, 0.0, limit) / limit : 0.0;
}

void CColorData::FindLightInks()
{
  // Old marks are cleared before the printer is checked, so no partner of an earlier ink set stays
  // behind.
  for (INKCHANNEL& ch : m_aChannels)
  {
    ch.nGrayInk = 0;
    ch.nLightInk = -1;
    ch.nDarkInk = -1;
    ch.dDarkPerLight = -1.0;
  }
  if (!m_pPrinter)
    return;
  const int count = GetChannelCount();
  for (int c = 0; c < count; ++c)
  {
    if (!m_pPrinter->m_anInkUsed[c])
      continue;
    INKCHANNEL& light = m_aChannels[static_cast<std::size_t>(c)];
    const double* lab = LastLab(light);
    // A chroma below 20 counts as gray, compared as squares: a = 12 and b = 15 give 369.
    if (lab[1] * lab[1] + lab[2] * lab[2] < 400.0)
      light.nGrayInk = 1;

    // The step of another ink closest in colour to this ink at full.
    double best = 1000.0;
    int found = -1, foundStep = -1;
    for (int o = 0; o < count; ++o)
    {
      // A channel of the same ink name would match almost perfectly and hide the real dark
      // partner. LinkSameInkChannels handles such twins.
      if (o == c || !m_pPrinter->m_anInkUsed[o] ||
          EqualsNoCase(m_pPrinter->m_astrInkName[o], m_pPrinter->m_astrInkName[c]))
        continue;
      const INKCHANNEL& other = m_aChannels[static_cast<std::size_t>(o)];
      for (int k = 0; k < other.nSteps; ++k)
      {
        const double d = LabDistance(lab, other.dLab[k]);
        if (d * d < best)
        {
          best = d * d;
          found = o;
          foundStep = k;
        }
      }
    }
    // Distances are compared as squares, so the match must lie within 12: a step 10 away gives 100
    // and passes.
    if (found < 0 || best >= 144.0)
      continue;

    // Bracket this ink's full density v on the dark ink's curve 0.
    INKCHANNEL& dark = m_aChannels[static_cast<std::size_t>(found)];
    const double* curve = dark.dCurve[0];
    const double v = light.dCurve[0][std::max(light.nSteps, 1) - 1];
    // Walks down from the closest step to a density not above v, then up to one not below it.
    // Where either walk runs off the curve, the dark ink cannot be read at v and no pair is made.
    int lo = foundStep;
    while (lo >= 0 && curve[lo] > v)
      --lo;
    if (lo < 0)
      continue;
    int hi = lo + 1;
    while (hi < dark.nSteps && curve[hi] < v)
      ++hi;
    if (hi >= dark.nSteps)
      continue;
    // The upward walk may have passed several steps, so lo moves up behind hi for the narrowest
    // bracket.
    lo = hi - 1;
    while (lo >= 0 && curve[lo] > v)
      --lo;
    if (lo < 0)
      continue;
    // Equal curve values at both ends: the lower step already prints as dark.
    const double span = curve[hi] - curve[lo];
    light.nDarkInk = found;
    // When several light inks match one dark ink, each keeps its own link to it, while the dark
    // ink keeps the last one found.
    dark.nLightInk = c;
    // Read along the bracket: with ink 0.2 at density 20, ink 0.3 at density 30 and v = 25 the
    // result is 0.25, so four parts of light ink stand for one of dark.
    light.dDarkPerLight = dark.dInk[lo];
    if (span > 0.0)
      light.dDarkPerLight += (dark.dInk[hi] - dark.dInk[lo]) * (v - curve[lo]) / span;
  }
}

int CColorData::AdjustInkAmounts(double amounts[], int flags[], double idealTotal, double permittedTotal) const
{
  struct Candidate
  {
    int nDark, nLight;
    double dAmount, dRatio, dExtra;
  };
  std::vector<Candidate> candidates;
  double sum = 0.0;
  const int count = GetChannelCount();
  for (int d = 0; d < count; ++d)
  {
    if (!flags && !(amounts[d] > 0.0))
      continue;
    sum += amounts[d];
    const int p = m_aChannels[static_cast<std::size_t>(d)].nLightInk;
    if (p < 0 || p >= count)
      continue;
    // Only a partner lighter than its dark ink takes ink over; a ratio of 1
    // or less would divide by zero below.
    const double perLight = m_aChannels[static_cast<std::size_t>(p)].dDarkPerLight;
    if (!(perLight > 0.0 && perLight < 1.0))
      continue;
    const double r = 1.0 / perLight;
    // dExtra is the ink a full exchange adds to the sum: 0.2 of dark ink at ratio 4 becomes 0.8 of
    // light ink, 0.6 more.
    candidates.push_back({d, p, amounts[d], r, (r - 1.0) * amounts[d]});
  }

  const double room = idealTotal - sum;
  if (!candidates.empty() && room > 0.0)
  {
    // The room is shared out evenly, and the candidates that need least extra are satisfied first.
    // This order makes the running difference to prev non-negative.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& x, const Candidate& y) { return x.dExtra < y.dExtra; });
    const int m = static_cast<int>(candidates.size());
    double acc = 0.0, prev = 0.0;
    for (int i = 0; i < m; ++i)
    {
      const Candidate& cand = candidates[static_cast<std::size_t>(i)];
      const int remaining = m - i;
      // The room used if each remaining candidate got as much extra as this one. Extras of 0.1 and
      // 0.5 in a room of 0.4: the first needs 0.2 and is exchanged whole, the second would need
      // 0.6, so its share is (0.4 - 0.2) / 1 + 0.1 = 0.3.
      const double t = (cand.dExtra - prev) * remaining + acc;
      if (t <= room)
      {
        amounts[cand.nLight] = cand.dRatio * cand.dAmount;
        amounts[cand.nDark] = 0.0;
        if (flags)
        {
          flags[cand.nLight] = flags[cand.nDark];
          flags[cand.nDark] = 0;
        }
        acc = t;
        prev = cand.dExtra;
        continue;
      }
      const double share = (room - acc) / remaining + prev;
      for (int j = i; j < m; ++j)
      {
        const Candidate& rest = candidates[static_cast<std::size_t>(j)];
        // A partial exchange that adds exactly share to the sum: with share 0.3 and ratio 4 the
        // light ink gets 0.4 and the dark ink loses 0.1. Both inks print then, so the flag word is
        // copied and not moved.
        amounts[rest.nLight] = share * rest.dRatio / (rest.dRatio - 1.0);
        amounts[rest.nDark] -= share / (rest.dRatio - 1.0);
        if (flags)
          flags[rest.nLight] = flags[rest.nDark];
      }
      return 1;
    }
    return 1;
  }

  // Reached when there is no candidate or no room. A rejected patch loses its positive amounts,
  // or, when flags are given, keeps the amounts and loses the two flag bits. The result is 0 here
  // as well as for a patch left unchanged.
  if (sum > permittedTotal)
  {
    for (int c = 0; c < count; ++c)
    {
      if (!flags)
      {
        if (amounts[c] > 0.0)
          amounts[c] = 0.0;
      }
      else
        flags[c] &= ~(0x04 | 0x10);
    }
  }
  return 0;
}

int CColorData::FindPrimaryInks(int out[3]) const
{
  const int count = GetChannelCount();
  auto used = [&](int c) { return m_pPrinter && m_pPrinter->m_anInkUsed[c]; };
  for (int c = 0; c < count; ++c)
  {
    const INKCHANNEL& ch = m_aChannels[static_cast<std::size_t>(c)];
    // Relies on the marks of FindLightInks, which has to run first. A used gray ink that belongs
    // to a light and dark pair ends the search.
    if (used(c) && ch.nGrayInk && (ch.nLightInk >= 0 || ch.nDarkInk >= 0))
    {
      Report("Having Light Gray Ink.");
      return -1;
    }
  }

  std::vector<int> inks;
  for (int c = 0; c < count; ++c)
  {
    const INKCHANNEL& ch = m_aChannels[static_cast<std::size_t>(c)];
    if (used(c) && !ch.nGrayInk && ch.nDarkInk < 0)
      inks.push_back(c);
  }
  constexpr double pi = std::numbers::pi, third = 2.0 * pi / 3.0;
  // The hue difference is folded into 0..pi and compared with 120 degrees. Hues of 170 and -80
  // differ by 250, which folds to 110 and scores 10 degrees.
  auto pairScore = [&](int p, int q) {
    double d = Hue(m_aChannels[static_cast<std::size_t>(p)]) - Hue(m_aChannels[static_cast<std::size_t>(q)]);
    if (d > pi)
      d = 2.0 * pi - d;
    else if (d < -pi)
      d += 2.0 * pi;
    if (d < 0.0)
      d = -d;
    return std::fabs(d - third);
  };
  // Above the greatest possible score of 2 pi, so the first triple is always taken and later ones
  // must beat it.
  double best = 3.0 * pi;
  int bi = -1, bj = -1, bk = -1;
  const int n = static_cast<int>(inks.size());
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int k = j + 1; k < n; ++k)
      {
        const double score = pairScore(inks[i], inks[j]) + pairScore(inks[j], inks[k]) + pairScore(inks[i], inks[k]);
        if (score < best)
        {
          best = score;
          bi = inks[i];
          bj = inks[j];
          bk = inks[k];
        }
      }
  // Fewer than three inks leave bi at -1. Otherwise the three errors together may reach 120
  // degrees: evenly spread hues score 0, three equal hues 360. On failure out is left untouched.
  if (bi < 0 || best > third)
  {
    Report("Light Gray Can't Be Mix.");
    return -1;
  }
  out[0] = bi;
  out[1] = bj;
  out[2] = bk;
  return 0;
}

void CColorData::SortInksByHue(int out[], int* count) const
{
  *count = 0;
  std::vector<std::pair<double, int>> inks;
  for (int c = 0; c < GetChannelCount(); ++c)
  {
    const INKCHANNEL& ch = m_aChannels[static_cast<std::size_t>(c)];
    if (!m_pPrinter || !m_pPrinter->m_anInkUsed[c] || ch.nDarkInk >= 0)
      continue;
    // Written only when a gray ink is found, and the last one wins, so the caller must set out[0]
    // beforehand to tell that there is none.
    if (ch.nGrayInk)
      out[0] = c;
    else
      inks.emplace_back(Hue(ch), c);
  }
  std::stable_sort(inks.begin(), inks.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (const auto& ink : inks)
    out[++*count] = ink.second;
}

void CColorData::LinkSameInkChannels()
{
  const int count = GetChannelCount();
  for (INKCHANNEL& ch : m_aChannels)
    ch.nSameInk = -1;
  if (!m_pPrinter)
    return;
  for (int a = 0; a < count; ++a)
  {
    const std::string& name = m_pPrinter->m_astrInkName[a];
    if (name.empty())
      continue;
    // Two twins meet once from each side; the second meeting finds their partners equal and only
    // sets the links again. With three or more channels of one name, each keeps the link set last.
    for (int b = 0; b < count; ++b)
    {
      if (b == a || !EqualsNoCase(m_pPrinter->m_astrInkName[b], name))
        continue;
      INKCHANNEL& ca = m_aChannels[static_cast<std::size_t>(a)];
      INKCHANNEL& cb = m_aChannels[static_cast<std::size_t>(b)];
      // The twin that prints with a partner lends it, and its table, to the
      // other.
      auto lend = [](INKCHANNEL& from, INKCHANNEL& to, int INKCHANNEL::*partner) {
        to.*partner = from.*partner;
        std::copy(std::begin(from.nHalftone), std::end(from.nHalftone), std::begin(to.nHalftone));
      };
      // Light partners are compared first, dark ones only when those agree. Since the halftone
      // table is copied along, the partner marks and the tables must be complete before this runs.
      if (ca.nLightInk != cb.nLightInk)
      {
        if (ca.nLightInk >= 0)
          lend(ca, cb, &INKCHANNEL::nLightInk);
        else
          lend(cb, ca, &INKCHANNEL::nLightInk);
      }
      else if (ca.nDarkInk != cb.nDarkInk)
      {
        if (ca.nDarkInk >= 0)
          lend(ca, cb, &INKCHANNEL::nDarkInk);
        else
          lend(cb, ca, &INKCHANNEL::nDarkInk);
      }
      ca.nSameInk = b;
      cb.nSameInk = a;
    }
  }

  // The first flag needs a twin for every channel and is false without channels. The second needs
  // one paired channel with a real name: Cyan, Cyan, none, none sets both, while four times "none"
  // sets only the first.
  bool all = count > 0, named = false;
  for (int c = 0; c < count; ++c)
  {
    if (m_aChannels[static_cast<std::size_t>(c)].nSameInk < 0)
    {
      all = false;
      continue;
    }
    const std::string& name = m_pPrinter->m_astrInkName[c];
    if (!EqualsNoCase(name, "n") && !EqualsNoCase(name, "none"))
      named = true;
  }
  m_pPrinter->m_bAllInksPaired = all ? 1 : 0;
  m_pPrinter->m_bPairedInkNamed = named ? 1 : 0;
}
