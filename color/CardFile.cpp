/*
 * Turns card scripts into numbered, described patches and builds the default scripts in the same
 * grammar. CCardTokenizer splits a file into tokens, ReadCards checks their order and hands
 * finished cards to a CardSink, and ParseCardPatchList makes that sink call ListCardPatches card
 * after card, carrying the patch number along. A CardSpec holds ink fractions for either INPUT
 * kind, because density levels are converted while reading. The default text builders only return
 * strings; SaveCard asks for a path and writes one. User dialogs and messages go through one
 * process-wide CARDPROMPTS, which has no lock.
 */
#include "color/CardFile.h"

#include "color/ColorDataText.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/SafeSave.h"
#include "platform/core/SystemInfo.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

// --- Tokenizer ---------------------------------------------------------------

CCardTokenizer::CCardTokenizer(const std::string& path)
{
  // An empty path and a failed fopen both leave m_pFile null, which NextToken reports as
  // CARDTOKEN_NOFILE.
  if (!path.empty())
    m_pFile = std::fopen(path.c_str(), "rb");
}

CCardTokenizer::~CCardTokenizer()
{
  if (m_pFile)
    std::fclose(m_pFile);
}

int CCardTokenizer::ReadChar()
{
  if (!m_pFile)
    return -1;
  for (;;)
  {
    const int c = std::fgetc(m_pFile);
    if (c == EOF)
      return -1; // a read error ends the input as the end of the file does
    // A dropped byte does not end a token: letters on either side of a non-ASCII character join
    // into one identifier.
    if ((c >= 32 && c <= 126) || c == '\t' || c == '\n' || c == '\r')
      return c;
  }
}

namespace {

// These tests take an int so that ReadChar's -1 fits none of them; loops built on them therefore
// stop at the end of the input.
bool IsBlank(int c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsLetter(int c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(int c)
{
  return c >= '0' && c <= '9';
}

} // namespace

// On return m_nLook holds the first character after the token, and the next call starts from it.
// It begins as a blank, so the first call skips it and reads the file's first character.
int CCardTokenizer::NextToken(std::string& text)
{
  // Replays the last token with its code. The flag is cleared here, but the token stays stored, so
  // it can be pushed back any number of times; only the latest token is kept.
  if (m_bPushedBack)
  {
    m_bPushedBack = false;
    text = m_strLast;
    return m_nLastCode;
  }
  text.clear();
  if (!m_pFile)
    return m_nLastCode = CARDTOKEN_NOFILE;
  int code = CARDTOKEN_END;
  for (;;)
  {
    while (IsBlank(m_nLook))
      m_nLook = ReadChar();
    if (m_nLook < 0)
      break;
    if (m_nLook == '/')
    {
      // One more character decides between a comment and a lone slash. For a lone slash that
      // character stays in m_nLook and opens the next token.
      m_nLook = ReadChar();
      if (m_nLook != '/')
      {
        text = "/";
        code = CARDTOKEN_CHAR;
        break;
      }
      while (m_nLook >= 0 && m_nLook != '\r' && m_nLook != '\n')
        m_nLook = ReadChar();
      continue;
    }
    if (IsLetter(m_nLook))
    {
      while (IsLetter(m_nLook) || IsDigit(m_nLook) || m_nLook == '_')
      {
        text += static_cast<char>(m_nLook);
        m_nLook = ReadChar();
      }
      code = CARDTOKEN_IDENT;
      break;
    }
    // A sign is not part of a number: "-5" arrives as the character "-" and then 5, so ReadCards
    // refuses negative values.
    if (IsDigit(m_nLook) || m_nLook == '.')
    {
      int points = 0;
      while (IsDigit(m_nLook) || m_nLook == '.')
      {
        points += m_nLook == '.';
        text += static_cast<char>(m_nLook);
        m_nLook = ReadChar();
      }
      // "50" is an integer, "5." and ".5" are reals, "1.2.3" is a bad number, taken whole as one
      // token.
      code = points == 0 ? CARDTOKEN_INTEGER : points == 1 ? CARDTOKEN_REAL : CARDTOKEN_BADNUMBER;
      break;
    }
    text = static_cast<char>(m_nLook);
    m_nLook = ReadChar();
    code = CARDTOKEN_CHAR;
    break;
  }
  m_strLast = text;
  return m_nLastCode = code;
}

int CCardTokenizer::Expect(const char* keyword)
{
  std::string text;
  const int code = NextToken(text);
  if (code > 0 && colortext::EqualsNoCase(text, keyword))
    return 2;
  // Pushing the token back lets a caller try several keywords in a row against the same token.
  PushBack();
  return code <= 0 ? code : 1;
}

// --- Cards --------------------------------------------------------------------

CardSpec ReorderCardInks(const CardSpec& card)
{
  // The first pass takes the inks with several values, the second the rest: value counts 1, 5, 1,
  // 3 become 5, 3, 1, 1.
  CardSpec out;
  out.kind = card.kind;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < card.inkCount; ++i)
      if ((card.valueCount[i] > 1) == (pass == 0))
      {
        out.channel[out.inkCount] = card.channel[i];
        out.valueCount[out.inkCount] = card.valueCount[i];
        out.amount[out.inkCount] = card.amount[i];
        ++out.inkCount;
      }
  return out;
}

int CountVaryingInks(const CardSpec& reordered)
{
  // Stops at the first ink with a single value, so the card must come from ReorderCardInks: counts
  // 5, 1, 3 would give 1, not 2.
  int n = 0;
  while (n < reordered.inkCount && reordered.valueCount[n] > 1)
    ++n;
  return n;
}

namespace {

CARDPROMPTS& Prompts()
{
  static CARDPROMPTS prompts;
  return prompts;
}

double ParseNumber(const std::string& text)
{
  // Digits and one point only: from_chars reads them whatever the locale.
  std::string t = text;
  // Pads a bare point on either side: ".5" becomes "0.5", "5." becomes "5.0" and "." becomes
  // "0.0". The text must not be empty.
  if (t.front() == '.')
    t.insert(t.begin(), '0');
  if (t.back() == '.')
    t.push_back('0');
  double v = 0;
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

// The 0-based channel for a number or an ink name, -1 when there is none. Names are compared with
// a single identifier token, so an ink whose name contains a space can be given by number only.
int ChannelOf(const CColorData& data, int code, const std::string& text)
{
  const int count = data.m_pPrinter ? data.m_pPrinter->GetChannelCount() : 0;
  if (code == CARDTOKEN_INTEGER)
  {
    // Long digit runs stay out of range rather than overflow.
    const long n = text.size() > 3 ? 0 : std::strtol(text.c_str(), nullptr, 10);
    return n >= 1 && n <= count ? static_cast<int>(n - 1) : -1;
  }
  if (code == CARDTOKEN_IDENT)
  {
    for (int c = 0; c < count; ++c)
      if (colortext::EqualsNoCase(text, data.m_pPrinter->m_astrInkName[c].c_str()))
        return c;
  }
  return -1;
}

// The patches a card makes; the product of a combination card's counts
// grows past any page and any list long before it overflows.
long long CountCardPatches(const CardSpec& card)
{
  // A single card has as many patches as its longest value list. For a combination the product is
  // cut to 100001 at each step, so with at most 1000 values an ink the next multiplication stays
  // near 10^8, and the result still shows that the limit was passed.
  long long n = card.kind == 1 ? 0 : 1;
  for (int i = 0; i < card.inkCount; ++i)
    n = card.kind == 1 ? std::max<long long>(n, card.valueCount[i]) : std::min(n * card.valueCount[i], CARD_MAX_PATCHES + 1LL);
  return n;
}

} // namespace

int ReadCards(const CColorData& data, const std::string& path, const CardSink& sink)
{
  CCardTokenizer t(path);
  if (t.Expect("INPUT") != 2)
    return -1;
  std::string text;
  if (t.NextToken(text) != CARDTOKEN_IDENT)
    return -1;
  bool color = false;
  if (colortext::EqualsNoCase(text, "COLOR"))
    color = true;
  else if (!colortext::EqualsNoCase(text, "INK"))
    return -1;
  while (t.Expect("NewLine") == 2)
    sink.newLine();

  // 0 leaves the token pushed back, to be read as an ink or as the end of the file.
  auto cardKeyword = [&t]() {
    if (t.Expect("SingleCard") == 2)
      return 1;
    if (t.Expect("CombineCard") == 2)
      return 2;
    return 0;
  };
  // Every card goes through here on its way to the sink.
  bool tooLarge = false;
  auto handOver = [&](const CardSpec& card) {
    // An oversized card is withheld from the sink and only flagged; the failure is returned at the
    // next entry or at the end of the file.
    if (CountCardPatches(card) > CARD_MAX_PATCHES)
      tooLarge = true;
    else
      sink.card(card);
  };
  CardSpec card;
  card.kind = cardKeyword();
  if (!card.kind)
    return -1;
  bool seen[CardSpec::MAX_INKS] = {};
  int code = t.NextToken(text);
  for (;;)
  {
    const int ch = ChannelOf(data, code, text);
    // Refusing a repeated channel also keeps inkCount within the printer's channel count, so the
    // arrays of CardSpec are not overrun.
    if (tooLarge || ch < 0 || seen[ch])
      return -1;
    seen[ch] = true;
    std::vector<double> values;
    int read = 0;
    do
    {
      const int v = t.NextToken(text);
      if (v != CARDTOKEN_INTEGER && v != CARDTOKEN_REAL)
        return -1;
      // Values past MAX_VALUES must still be valid numbers, but are dropped.
      if (read++ < CardSpec::MAX_VALUES)
      {
        double amount = ParseNumber(text) * 0.01;
        if (color)
          amount = data.LevelToInk(ch, amount);
        values.push_back(amount);
      }
    } while (t.Expect(",") == 2);
    if (card.kind)
    {
      const int i = card.inkCount++;
      card.channel[i] = ch;
      card.valueCount[i] = static_cast<int>(values.size());
      card.amount[i] = std::move(values);
    }

    // The first NewLine closes the card. The blank card left behind has kind 0, which makes later
    // entries be checked but not stored, and keeps further NewLines from handing the card over
    // twice.
    while (t.Expect("NewLine") == 2)
    {
      if (card.kind)
        handOver(card);
      card = CardSpec();
      sink.newLine();
    }
    if (const int kind = cardKeyword())
    {
      if (card.kind)
        handOver(card);
      card = CardSpec();
      card.kind = kind;
      // Only a card keyword clears the channels seen. After "SingleCard 1 50 NewLine", another
      // entry for channel 1 still fails the file.
      std::fill(std::begin(seen), std::end(seen), false);
      code = t.NextToken(text);
      continue;
    }
    code = t.NextToken(text);
    // The end of the file is accepted only after a complete entry; a card keyword with nothing
    // behind it fails in ChannelOf.
    if (code == CARDTOKEN_END)
    {
      if (card.kind)
        handOver(card);
      return tooLarge ? -1 : 0;
    }
  }
}

CARDPROMPTS SetCardPrompts(CARDPROMPTS prompts)
{
  // Returns the previous prompts, so a caller can put them back later.
  return std::exchange(Prompts(), std::move(prompts));
}

void CardMessage(const std::string& text)
{
  if (Prompts().message)
    Prompts().message(text);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

bool CardQuestion(const std::string& question)
{
  return Prompts().ask && Prompts().ask(question);
}

int ParseCardPatchList(const CColorData& data, const std::string& path, std::vector<std::string>* out)
{
  int next = 0;
  const std::size_t before = out ? out->size() : 0;
  CardSink sink{[] {}, [&](const CardSpec& card) { next = ListCardPatches(data, next, out, card); }};
  if (ReadCards(data, path, sink) != 0)
  {
    // Cards read before the error have already added their descriptions; only those are removed,
    // and what the caller had in out stays.
    if (out)
      out->resize(before);
    return 0;
  }
  return next;
}

int ListCardPatches(const CColorData& data, int first, std::vector<std::string>* out, const CardSpec& given)
{
  // The loops below need the varying inks first, since they address them by position.
  const CardSpec card = ReorderCardInks(given);
  const int n = CountVaryingInks(card);
  double amounts[CardSpec::MAX_INKS] = {};
  int index = first;
  auto emit = [&]() {
    // Without out the patches are only counted. A patch with no ink gets an empty description but
    // still takes a number.
    if (out)
    {
      std::string text;
      char piece[64];
      const int channels = data.m_pPrinter ? data.m_pPrinter->GetChannelCount() : 0;
      for (int c = 0; c < channels; ++c)
        if (amounts[c] > 0)
        {
          CLocaleSnprintf(piece, sizeof piece, "%s %6.2f", data.GetChannelName(c).c_str(), amounts[c] * 100);
          text += piece;
        }
      out->push_back(text);
    }
    ++index;
  };
  auto value = [&](int i, int v) { return card.amount[i][static_cast<std::size_t>(v)]; };

  if (card.kind == 1)
  {
    int m = 0;
    for (int i = 0; i < card.inkCount; ++i)
      m = std::max(m, card.valueCount[i]);
    // An ink whose list has run out keeps its last amount: lists of 3 and 1 values give three
    // patches, all with the second ink's one value.
    for (int c = 0; c < m; ++c)
    {
      for (int i = 0; i < card.inkCount; ++i)
        if (c < card.valueCount[i])
          amounts[card.channel[i]] = value(i, c);
      emit();
    }
    return index;
  }

  // Combination: ink 0 along the columns, ink 1 along the lines, inks
  // 2..n-1 as an odometer with ink 2 turning fastest.
  for (int i = 0; i < card.inkCount; ++i)
    amounts[card.channel[i]] = value(i, 0);
  // With 3, 2 and 2 values this gives 2 x 3 patches for each of the two positions of ink 2, 12 in
  // all. If no ink varies, the first still has one value and gives one patch.
  const int cols = card.inkCount > 0 ? card.valueCount[0] : 0;
  const int lines = n >= 2 ? card.valueCount[1] : 1;
  std::vector<int> wheel(static_cast<std::size_t>(std::max(n, 2)), 0);
  for (;;)
  {
    for (int k = 2; k < n; ++k)
      amounts[card.channel[k]] = value(k, wheel[static_cast<std::size_t>(k)]);
    for (int r = 0; r < lines; ++r)
    {
      if (n >= 2)
        amounts[card.channel[1]] = value(1, r);
      for (int j = 0; j < cols; ++j)
      {
        amounts[card.channel[0]] = value(0, j);
        emit();
      }
    }
    // Advances the first wheel that has values left and resets those before it. When all have
    // wrapped, or there are fewer than three varying inks, k reaches n and the card is done.
    int k = 2;
    for (; k < n; ++k)
    {
      if (++wheel[static_cast<std::size_t>(k)] < card.valueCount[k])
        break;
      wheel[static_cast<std::size_t>(k)] = 0;
    }
    if (k >= n)
      break;
  }
  return index;
}

// --- Default cards ----------------------------------------------------------------

namespace {

// "%2d    " of the channel number and the values, the last ended by a line
// break; nothing when there are no values.
std::string InkLine(int channel, const std::vector<double>& percents)
{
  if (percents.empty())
    return std::string();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%2d    ", channel + 1);
  std::string line = buf;
  for (std::size_t k = 0; k < percents.size(); ++k)
  {
    // The decimal mark must be a point whatever the locale, because the reader takes a comma as
    // the separator between values.
    CLocaleSnprintf(buf, sizeof buf, k + 1 < percents.size() ? "%5.2f, " : "%5.2f\n", percents[k]);
    line += buf;
  }
  return line;
}

// Seven levels from lo to hi in equal steps, those whose ink amount (in
// 1/2550) differs from the previous one, as percents.
std::vector<double> LevelSteps(const CColorData& data, int ch, double lo, double hi)
{
  std::vector<double> out;
  // Starting from 0 also drops levels whose ink rounds to no unit at all. Ink amounts 0.5 and
  // 0.5001 both give 1275 units, so the second is left out.
  int previous = 0;
  for (int t = 0; t <= 6; ++t)
  {
    const double level = lo + t * (hi - lo) / 6;
    const int units = static_cast<int>(data.LevelToInk(ch, level) * 2550 + 0.5);
    if (units == previous)
      continue;
    previous = units;
    out.push_back(level * 100);
  }
  return out;
}

} // namespace

bool SaveCard(const std::string& name, const std::string& text, std::string* path)
{
  const CARDPROMPTS& p = Prompts();
  // A cancelled dialog returns quietly, while a failed write is reported. The path is read back
  // here, so it must not be null.
  if (!p.chooseSaveFile || !p.chooseSaveFile(name, path) || path->empty())
    return false;
  try
  {
    SaveFileSafely(*path, text);
  }
  catch (...)
  {
    CardMessage("Open File Fail!");
    return false;
  }
  return true;
}

std::string MakeDefaultInkCardText(const CColorData& data)
{
  std::string text = "INPUT INK\n";
  const CPrinterInks* device = data.m_pPrinter.get();
  const int channels = device ? std::min(device->GetChannelCount(), data.GetChannelCount()) : 0;
  for (int c = 0; c < channels; ++c)
  {
    if (!device->m_anInkUsed[c])
      continue;
    std::vector<double> values;
    // Starting from 0 skips levels that print no ink, and a level repeating the amount before it
    // is skipped too.
    double last = 0.0;
    for (int k = 1; k <= 20; ++k)
    {
      const double a = data.LevelToInk(c, k * 0.05);
      if (a == last)
        continue;
      last = a;
      values.push_back(a * 100);
    }
    // A channel that never prints ink would leave a card without values,
    // which no reader accepts: it is left out.
    if (values.empty())
      continue;
    text += "SingleCard\n" + InkLine(c, values);
  }
  return text;
}

std::string MakeDefaultColorCardText(const CColorData& data, double grayLimit, double blackLimit)
{
  std::string text = "INPUT COLOR\n";
  bool wrote = false;
  int primaries[3];
  if (data.FindPrimaryInks(primaries) == 0)
  {
    std::string card = "CombineCard\n";
    bool whole = true;
    for (int ch : primaries)
    {
      const std::vector<double> steps =
        LevelSteps(data, ch, data.InkToLevel(ch, 1.0 / 2550), data.InkToLevel(ch, grayLimit));
      // One primary without steps spoils the whole card, since its ink line would be missing.
      whole = whole && !steps.empty();
      card += InkLine(ch, steps);
    }
    if (whole)
    {
      text += card;
      wrote = true;
    }
  }

  const int channels = data.GetChannelCount();
  // Slot 0 is for the achromatic ink and the chromatic inks follow from 1, hence one element more
  // than there are channels.
  std::vector<int> sorted(static_cast<std::size_t>(channels) + 1, -1);
  int k = 0;
  data.SortInksByHue(sorted.data(), &k);
  // Hue-pair cards print each pair over the achromatic ink: without one
  // there is no third ink to name.
  if (k > 2 && sorted[0] >= 0)
  {
    for (int w = 1; w <= k; ++w)
    {
      // Neighbours in hue order, closing the circle: four inks give the pairs 1-2, 2-3, 3-4 and
      // 4-1. With only two inks the same pair would come twice, which is why k must exceed 2.
      const int inks[3] = {sorted[static_cast<std::size_t>(w)], sorted[static_cast<std::size_t>(w == k ? 1 : w + 1)],
                           sorted[0]};
      std::string card;
      if (w > 1 || wrote)
        card += "NewLine\n";
      card += "CombineCard\n";
      bool empty = false;
      for (int i = 0; i < 3; ++i)
      {
        const int ch = inks[i];
        const double lo = data.InkToLevel(ch, 1.0 / 2550);
        // The range is in levels, as INPUT COLOR expects; the achromatic ink stops at blackLimit,
        // the pair goes up to full ink.
        const double hi = data.InkToLevel(ch, i == 2 ? blackLimit : 1.0);
        const std::vector<double> steps = hi > lo ? LevelSteps(data, ch, lo, hi) : std::vector<double>();
        if (steps.empty())
        {
          empty = true;
          break;
        }
        card += InkLine(ch, steps);
      }
      // A card cut short would leave a file no reader accepts: the cards
      // written so far stand, and the rest are left out.
      if (empty)
        return wrote ? text : std::string();
      text += card;
      wrote = true;
    }
  }
  // The heading alone is no valid file, so without a card the result is empty.
  return wrote ? text : std::string();
}
