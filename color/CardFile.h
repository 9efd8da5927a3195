#pragma once
// Calibration card files (.crd): a small text script naming patches printed
// with fixed amounts of the printer's inks. The tokenizer and the two readers
// (one prints the cards, one lists their patches for measurement), and the
// writers of the default ink and colour cards.
//
// Grammar (keywords and ink names in any case):
//   INPUT INK | INPUT COLOR     values are ink percent, or percent of the
//                               channel's density range (LevelToInk)
//   NewLine*
//   (SingleCard | CombineCard) entry+ , then repeatedly NewLine, a further
//   card keyword or a further entry, to the end of the file
//   entry = ink value ("," value)*    ink: channel number 1.. or ink name
// Nothing separates the entries of one card. Entries after a NewLine and
// before the next card keyword are checked (no channel twice since the last
// card keyword) and dropped.
//
// Used on the user-interface thread.
#include "color/PrinterSession.h"

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Token codes of CCardTokenizer::NextToken.
enum : int
{
  CARDTOKEN_NOFILE = -1,   // the file could not be opened
  CARDTOKEN_BADNUMBER = -2, // digits and two or more points
  CARDTOKEN_END = 0,
  CARDTOKEN_IDENT = 1,     // letter, then letters, digits, '_'
  CARDTOKEN_INTEGER = 2,
  CARDTOKEN_REAL = 3,      // digits and exactly one point, anywhere
  CARDTOKEN_CHAR = 4,      // any other printable character
};

// Reads a card file token by token. Only printable ASCII, tab, CR and LF are
// read; every other byte is dropped. Blanks separate tokens, "//" starts a
// comment to the end of the line. A read error ends the input like the end of
// the file.
class CCardTokenizer
{
public:
  explicit CCardTokenizer(const std::string& path);
  ~CCardTokenizer();
  CCardTokenizer(const CCardTokenizer&) = delete;
  CCardTokenizer& operator=(const CCardTokenizer&) = delete;

  int ReadChar();
  int NextToken(std::string& text);
  // 2 when the next token is keyword (any case; consumed); otherwise the
  // token is pushed back and the result is its code when 0 or negative, else 1.
  int Expect(const char* keyword);
  void PushBack() { m_bPushedBack = true; }

private:
  std::FILE* m_pFile = nullptr;
  int m_nLook = ' ';
  bool m_bPushedBack = false;
  int m_nLastCode = CARDTOKEN_END;
  std::string m_strLast;
};

// One card while it is read.
struct CardSpec
{
  static constexpr int MAX_INKS = CPrinterDevice::MAX_CHANNELS;
  static constexpr int MAX_VALUES = 1000;

  int kind = 0;     // 1 single card, 2 combination card
  int inkCount = 0; // 1..MAX_INKS, one entry per distinct channel
  std::array<int, MAX_INKS> channel{};       // 0-based
  std::array<int, MAX_INKS> valueCount{};    // 1..MAX_VALUES
  std::array<std::vector<double>, MAX_INKS> amount; // ink fractions, as read
};

// The card with its varying inks (more than one value) first, each group in
// written order.
CardSpec ReorderCardInks(const CardSpec& card);
int CountVaryingInks(const CardSpec& reordered);

// What the card code asks the user and tells them; the GUI installs the
// answers. Without them: no file is chosen, questions are answered No and
// messages go to stderr.
struct CARDPROMPTS
{
  // A save dialog (card filter, overwrite prompt) starting in the program
  // folder with name ("Ink.crd", "Color.crd"); false on cancel.
  std::function<bool(const std::string& name, std::string* path)> chooseSaveFile;
  // A Yes/No question; true for Yes.
  std::function<bool(const std::string& question)> ask;
  std::function<void(const std::string& text)> message;
};
CARDPROMPTS SetCardPrompts(CARDPROMPTS prompts);
// Used by the card code itself.
void CardMessage(const std::string& text);
bool CardQuestion(const std::string& question);

// A card of more patches fails its file: no page or list could hold it, and
// a few combination inks of many values would multiply past any bound.
constexpr long long CARD_MAX_PATCHES = 100000;

constexpr const char* CARD_FILE_FILTER = "Card File(*.crd)|*.crd|All Files(*.*)|*.*||";

// Reads the file and prints its cards: 0 when it was read to its end and
// printed, -1 otherwise (no message, nothing printed), except a page too narrow
// for two columns, which shows "Page width is too short!".
int ParseCardFile(CPrinterSession& session, const std::string& path, const std::string& halftone, int pageMm,
                  int mirror, int adjust, double idealTotal, double permittedTotal);
// The patches of every card of the file, descriptions appended to out when
// given; the number of patches, 0 after any error.
int ParseCardPatchList(CPrinterSession& session, const std::string& path, std::vector<std::string>* out);
// The patches of one card, numbered from first; the number after the last.
// A description is "%s %6.2f" of every channel with an amount above 0, in
// channel order, with nothing between the pieces.
int ListCardPatches(const CColorData& data, int first, std::vector<std::string>* out, const CardSpec& card);

// The default cards. The ink card has one single card per used channel with
// an amount above 0 (levels 5 % .. 100 %); the colour card the primaries
// combination and, with an achromatic channel, one hue-pair card per
// chromatic ink. Each asks "Output to Printer?" and prints through
// ParseCardFile on Yes. The text is built first and saved whole.
void WriteDefaultInkCard(CPrinterSession& session, const std::string& halftone, int pageMm, int mirror);
void WriteDefaultColorCard(CPrinterSession& session, const std::string& halftone, int pageMm, int mirror,
                           double grayLimit, double blackLimit, int adjust, double idealTotal,
                           double permittedTotal);
// The texts the writers save ("" for the colour card when no card can be
// made).
std::string MakeDefaultInkCardText(const CColorData& data);
std::string MakeDefaultColorCardText(const CColorData& data, double grayLimit, double blackLimit);
