#pragma once
// Calibration card files (.crd): a small text script naming patches printed
// with fixed amounts of the printer's inks. The tokenizer, the reader of the
// grammar with the list of a file's patches for measurement, and the texts
// of the default ink and colour cards. Printing the cards (and the default
// cards' writers, which offer to print) is the RIP's (rip/CardPrint.h).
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
#include "color/ColorData.h"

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
  static constexpr int MAX_INKS = CPrinterInks::MAX_CHANNELS;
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

// Receives what the reader finds: empty rows (NewLine) and whole cards.
struct CardSink
{
  std::function<void()> newLine;
  std::function<void(const CardSpec&)> card;
};
// Walks the grammar of the file with the channels of data's printer: 0 at
// the end of the file, -1 on any failure (what was handed over stays).
int ReadCards(const CColorData& data, const std::string& path, const CardSink& sink);

// The patches of every card of the file, descriptions appended to out when
// given; the number of patches, 0 after any error.
int ParseCardPatchList(const CColorData& data, const std::string& path, std::vector<std::string>* out);
// The patches of one card, numbered from first; the number after the last.
// A description is "%s %6.2f" of every channel with an amount above 0, in
// channel order, with nothing between the pieces.
int ListCardPatches(const CColorData& data, int first, std::vector<std::string>* out, const CardSpec& card);

// Asks where to save a card offered as name ("Ink.crd", "Color.crd") and
// saves text there whole: false when no file was chosen or it could not be
// written ("Open File Fail!").
bool SaveCard(const std::string& name, const std::string& text, std::string* path);

// The texts of the default cards ("" for the colour card when no card can
// be made). The ink card has one single card per used channel with an amount
// above 0 (levels 5 % .. 100 %); the colour card the primaries combination
// and, with an achromatic channel, one hue-pair card per chromatic ink.
std::string MakeDefaultInkCardText(const CColorData& data);
std::string MakeDefaultColorCardText(const CColorData& data, double grayLimit, double blackLimit);
