/*
 * Turns a printer's ink steps into text rows for measuring, and measured rows back into steps,
 * limits and paper values. Either row builder fills an INKMEASUREDATA; once its texts and limits
 * are updated, ApplyMeasuredRows parses them into CColorData. Densities in the rows include the
 * paper's, while the steps written back are held relative to it, and HeldBase bridges the two
 * forms. FillManualModel and TakeManualResults form a pair for the manual route, joined by the
 * returned channel list. KeepMeasurements and RestoreMeasurements copy the measurement fields out
 * and back.
 */
#include "color/InkCardMeasure.h"

#include "color/ColorDataText.h"
#include "color/ManualInkModel.h"
#include "platform/core/CLocaleText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

using colortext::EqualsNoCase;

namespace {

// RowNumber reads these texts back with from_chars, which expects a decimal point whatever the
// locale, so they must be written with a point too.
std::string Printf(const char* format, double v)
{
  char buf[64];
  CLocaleSnprintf(buf, sizeof buf, format, v);
  return buf;
}

// A number typed in a row, as the C library reads one: leading blanks, then
// the longest number; 0 when there is none.
double RowNumber(const std::string& text)
{
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end && (*p == ' ' || *p == '\t'))
    ++p;
  // from_chars takes a minus sign but no plus, so a plus is stepped over here.
  if (p < end && *p == '+')
    ++p;
  double v = 0.0;
  // An error means no number or one outside double's range, and both give 0. Text after the number
  // is no error.
  if (std::from_chars(p, end, v).ec != std::errc())
    return 0.0;
  return v;
}

// The density the rows show: in memory a Ver3 file's densities are held
// relative to its base.
double HeldBase(const CColorData& data)
{
  return data.m_bBaseSubtracted ? data.m_dPaperBase : 0.0;
}

// Fills dCurve[1] with the length of the path through Lab from the paper colour over the steps in
// order: distances of 10, 8 and 5 give 10, 18 and 23. The steps' dLab must be final before the
// call.
void CumulativeLabPath(INKCHANNEL& ch, double L, double a, double b)
{
  double sum = 0.0;
  for (int k = 0; k < ch.nSteps; ++k)
  {
    sum += k == 0 ? DeltaE(L, a, b, ch.dLab[0][0], ch.dLab[0][1], ch.dLab[0][2]) : LabDistance(ch.dLab[k - 1], ch.dLab[k]);
    ch.dCurve[1][k] = sum;
  }
}

} // namespace

std::string InkNameOfRow(const std::string& text)
{
  return text.substr(0, text.find(' '));
}

INKMEASUREDATA RowsFromCardPatches(const CColorData& data, const std::vector<std::string>& descriptions)
{
  INKMEASUREDATA set;
  // The rows below start empty, so the paper has to be measured too; RowsFromColorData leaves this
  // at 0 because it writes the paper values already held.
  set.bPaperRequired = 1;
  set.dPaperDensity = data.m_dPaperBase;
  set.rows.push_back({"Paper", "", "", "", "", ""});
  std::vector<std::string> kept;
  for (const std::string& d : descriptions)
  {
    if (std::any_of(kept.begin(), kept.end(), [&](const std::string& k) { return EqualsNoCase(k, d); }))
      continue;
    kept.push_back(d);
    set.rows.push_back({d, "", "", "", "", ""});
    const std::string ink = InkNameOfRow(d);
    const bool known =
      std::any_of(set.inks.begin(), set.inks.end(), [&](const INKRECORD& r) { return EqualsNoCase(r.name, ink); });
    // Past the limit only the ink record is left out; the patch already has its row.
    if (!known && static_cast<int>(set.inks.size()) < INKMEASURE_MAX_INKS)
    {
      const int ch = data.FindChannel(ink);
      // The limit handed over includes the paper, like the densities in the rows: 1.40 held on a
      // base of 0.08 gives 1.48. An ink without a channel starts at 0.
      const double limit = ch >= 0 && ch < data.GetChannelCount() ? data.m_aChannels[ch].dLimit[0] + HeldBase(data) : 0.0;
      set.inks.push_back({ink, limit, 0.0});
    }
  }
  return set;
}

// Without a printer the result is the paper row alone, since the ink names and used flags come
// from m_pPrinter.
INKMEASUREDATA RowsFromColorData(const CColorData& data)
{
  INKMEASUREDATA set;
  const double paper = data.m_dPaperBase;
  const double base = HeldBase(data);
  set.dPaperDensity = paper;
  set.rows.push_back({"Paper", "", Printf("%7.4f", paper), Printf("%7.2f", data.m_dPaperL),
                      Printf("%7.2f", data.m_dPaperA), Printf("%7.2f", data.m_dPaperB)});
  if (!data.m_pPrinter)
    return set;
  const CPrinterInks& dev = *data.m_pPrinter;
  const int count = std::min(dev.GetChannelCount(), data.GetChannelCount());
  for (int c = 0; c < count; ++c)
  {
    if (!dev.m_anInkUsed[c])
      continue;
    const std::string& name = dev.m_astrInkName[c];
    bool earlier = false;
    for (int e = 0; e < c && !earlier; ++e)
      earlier = EqualsNoCase(dev.m_astrInkName[e], name);
    if (earlier || static_cast<int>(set.inks.size()) >= INKMEASURE_MAX_INKS)
      continue;
    const INKCHANNEL& ch = data.m_aChannels[c];
    // The limit as the file holds it, the paper's density included.
    set.inks.push_back({name, ch.dLimit[0] + base, 0.0});
    for (int k = 0; k < ch.nSteps; ++k)
    {
      char label[160];
      // An ink amount of 0.5 is written as 50.000 after the name; ApplyMeasuredRows cuts the name
      // off and multiplies by 0.01 to get 0.5 again.
      CLocaleSnprintf(label, sizeof label, "%s %7.3f", name.c_str(), ch.dInk[k] * 100.0);
      set.rows.push_back({label, "", Printf("%8.4f", ch.dCurve[0][k] + base), Printf("%7.2f", ch.dLab[k][0]),
                          Printf("%7.2f", ch.dLab[k][1]), Printf("%7.2f", ch.dLab[k][2])});
    }
  }
  return set;
}

// Builds the new channels in a copy and stores them only when the last is done, because a channel
// without rows still takes its old steps from data. With no rows or no printer nothing changes.
std::vector<std::string> ApplyMeasuredRows(CColorData& data, const std::vector<INKMEASUREROW>& rows,
                                           const std::vector<INKRECORD>& inks)
{
  std::vector<std::string> leftOut;
  if (rows.empty() || !data.m_pPrinter)
    return leftOut;
  const INKMEASUREROW& paper = rows[0];
  const double base = RowNumber(paper[2]);
  data.m_dPaperL = RowNumber(paper[3]);
  data.m_dPaperA = RowNumber(paper[4]);
  data.m_dPaperB = RowNumber(paper[5]);

  const CPrinterInks& dev = *data.m_pPrinter;
  const int count = std::min(dev.GetChannelCount(), data.GetChannelCount());
  // The held densities become relative to the new base, as a Ver3 file's are.
  const double oldBase = HeldBase(data);
  // The copies keep the channels' other fields; only nSteps is reset, so that rows fill from step
  // 0. oldBase must be read before the base fields are overwritten at the end.
  std::vector<INKCHANNEL> fresh(data.m_aChannels.begin(), data.m_aChannels.begin() + count);
  std::vector<bool> named(static_cast<std::size_t>(count), false);
  for (INKCHANNEL& ch : fresh)
    ch.nSteps = 0;
  for (std::size_t r = 1; r < rows.size(); ++r)
  {
    const INKMEASUREROW& row = rows[r];
    const std::string ink = InkNameOfRow(row[0]);
    bool dropped = false;
    // There is no break after a match, so channels sharing an ink name each receive the row. A row
    // refused by several full channels is still reported once.
    for (int c = 0; c < count; ++c)
    {
      if (!EqualsNoCase(dev.m_astrInkName[c], ink))
        continue;
      named[static_cast<std::size_t>(c)] = true;
      INKCHANNEL& ch = fresh[static_cast<std::size_t>(c)];
      if (ch.nSteps >= INKCHANNEL::MAX_STEPS)
      {
        dropped = true;
        continue;
      }
      const int k = ch.nSteps++;
      // For "Cyan 50" the text after the name is " 50", stored as 0.5. A density text of 1.48 on a
      // base of 0.08 is stored as 1.40.
      ch.dInk[k] = RowNumber(row[0].substr(ink.size())) * 0.01;
      ch.dCurve[0][k] = RowNumber(row[2]) - base;
      ch.dLab[k][0] = RowNumber(row[3]);
      ch.dLab[k][1] = RowNumber(row[4]);
      ch.dLab[k][2] = RowNumber(row[5]);
    }
    if (dropped)
      leftOut.push_back(row[0]);
  }

  for (int c = 0; c < count; ++c)
  {
    INKCHANNEL& ch = fresh[static_cast<std::size_t>(c)];
    if (!named[static_cast<std::size_t>(c)] || ch.nSteps == 0)
    {
      // Nothing measured for it: keep what it had, shifted to the new base.
      ch = data.m_aChannels[static_cast<std::size_t>(c)];
      // Base plus held density must stay the same: 1.00 held on 0.10 becomes 1.02 on a new base of
      // 0.08.
      for (int k = 0; k < ch.nSteps; ++k)
        ch.dCurve[0][k] += oldBase - base;
      ch.dLimit[0] = std::max(0.0, ch.dLimit[0] + oldBase - base);
    }
    else
    {
      // Without an ink record the last step's density is the limit. A record's limit includes the
      // paper, so the base comes off it.
      double limit = ch.dCurve[0][ch.nSteps - 1];
      for (const INKRECORD& r : inks)
        if (EqualsNoCase(r.name, dev.m_astrInkName[c]))
        {
          limit = r.dDensityLimit - base;
          break;
        }
      // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
      // requires: a last density of -0.02 gives a limit of 0.
      ch.dLimit[0] = std::clamp(limit, 0.0, std::max(0.0, ch.dCurve[0][ch.nSteps - 1]));
    }
    // Kept channels need this as well, because their path now starts at the new paper colour.
    CumulativeLabPath(ch, data.m_dPaperL, data.m_dPaperA, data.m_dPaperB);
    const int last = ch.nSteps - 1;
    // Scales the path length in proportion to the density limit: a path of 60 at density 1.50 with
    // a limit of 1.20 gives 48. No steps or a last density of 0 give 0 instead of a division by
    // zero.
    ch.dLimit[1] = last >= 0 && ch.dCurve[0][last] != 0.0 ? ch.dCurve[1][last] * ch.dLimit[0] / ch.dCurve[0][last] : 0.0;
  }
  std::copy(fresh.begin(), fresh.end(), data.m_aChannels.begin());
  data.m_dPaperBase = base;
  // From here on HeldBase returns the new base, matching the densities just stored.
  data.m_bBaseSubtracted = true;
  data.m_nVersion = 3;
  return leftOut;
}

// The ink in slot s has its amounts in row s + 1 of the model, and TakeManualResults reads with
// the same shift. The returned list maps slots to channels.
std::vector<int> FillManualModel(const CColorData& data, CManualInkModel& model, std::vector<std::string>* leftOut)
{
  std::vector<int> channels;
  if (!data.m_pPrinter)
    return channels;
  const CPrinterInks& dev = *data.m_pPrinter;
  model.m_strPrinter = dev.m_strPrinterName;
  const int count = std::min(dev.GetChannelCount(), data.GetChannelCount());
  for (int c = 0; c < count; ++c)
  {
    if (!dev.m_anInkUsed[c])
      continue;
    // The loop runs on past the last slot so that every further used channel is named in leftOut,
    // which may be null.
    if (static_cast<int>(channels.size()) >= MANUAL_MAX_INKS)
    {
      if (leftOut)
        leftOut->push_back(dev.m_astrInkName[c]);
      continue;
    }
    const int slot = static_cast<int>(channels.size());
    model.m_astrInkNames[slot] = dev.m_astrInkName[c];
    const INKCHANNEL& ch = data.m_aChannels[static_cast<std::size_t>(c)];
    for (int k = 0; k < ch.nSteps && k < CManualInkModel::MAX_STEPS; ++k)
      model.m_adInkAmount[slot + 1][k] = ch.dInk[k];
    channels.push_back(c);
  }
  return channels;
}

// Expects the list FillManualModel returned for this model: entry i names the channel whose
// results stand in row i + 1.
void TakeManualResults(CColorData& data, const CManualInkModel& model, const std::vector<int>& channels)
{
  const LabColor& paper = model.m_aPoints[0][0];
  data.m_dPaperL = paper.L;
  data.m_dPaperA = paper.a;
  data.m_dPaperB = paper.b;
  for (std::size_t i = 0; i < channels.size() && i < static_cast<std::size_t>(MANUAL_MAX_INKS); ++i)
  {
    const int c = channels[i];
    // A skipped entry still counts as a place, so later entries keep their model rows.
    if (c < 0 || c >= data.GetChannelCount())
      continue;
    INKCHANNEL& ch = data.m_aChannels[static_cast<std::size_t>(c)];
    const int e = static_cast<int>(i) + 1;
    for (int k = 0; k < ch.nSteps && k < CManualInkModel::MAX_STEPS; ++k)
    {
      ch.dInk[k] = model.m_adInkAmount[e][k];
      ch.dLab[k][0] = model.m_aInkTable[e][k].L;
      ch.dLab[k][1] = model.m_aInkTable[e][k].a;
      ch.dLab[k][2] = model.m_aInkTable[e][k].b;
    }
  }
}

MEASUREDCOLORDATA KeepMeasurements(const CColorData& data)
{
  MEASUREDCOLORDATA kept;
  kept.channels = data.m_aChannels;
  kept.base = data.m_dPaperBase;
  kept.L = data.m_dPaperL;
  kept.a = data.m_dPaperA;
  kept.b = data.m_dPaperB;
  kept.baseSubtracted = data.m_bBaseSubtracted;
  kept.version = data.m_nVersion;
  kept.densitySelector = data.m_nDensitySelector;
  return kept;
}

// With a different channel count nothing is restored, not even the paper values, as the kept
// densities and base belong together.
void RestoreMeasurements(CColorData& data, const MEASUREDCOLORDATA& kept)
{
  if (data.m_aChannels.size() != kept.channels.size())
    return;
  data.m_aChannels = kept.channels;
  data.m_dPaperBase = kept.base;
  data.m_dPaperL = kept.L;
  data.m_dPaperA = kept.a;
  data.m_dPaperB = kept.b;
  data.m_bBaseSubtracted = kept.baseSubtracted;
  data.m_nVersion = kept.version;
  data.m_nDensitySelector = kept.densitySelector;
}
