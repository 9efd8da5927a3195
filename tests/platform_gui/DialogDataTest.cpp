// The dialog data exchange: the checked exchanges of a field and their
// refusals, the reads of a dialog that holds its edits, the range checks that
// put a default back, and the digit filter.
#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keeps the field texts in a map, so the exchange rules run without any widget. TRUE moves texts
// into variables, FALSE variables into texts.
class CMapExchange : public CDataExchange
{
public:
  explicit CMapExchange(BOOL bSave) : CDataExchange(bSave) {}
  std::string GetDlgItemText(int nIDC) const override
  {
    // A lookup with find leaves the map unchanged, so an entry exists only if a test or a write
    // put it there.
    auto it = texts.find(nIDC);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetDlgItemText(int nIDC, const std::string& text) override { texts[nIDC] = text; }
  std::map<int, std::string> texts;
};

TEST(DialogDataTest, RangeChecksPutTheDefaultBackInBothDirections)
{
  for (BOOL save : {TRUE, FALSE})
  {
    // Both bounds belong to the range: 0 and 359 stay, while -1 and 360 become 255.
    const std::pair<int, int> cases[] = {{359, 359}, {0, 0}, {360, 255}, {-1, 255}, {400, 255}};
    for (auto [value, expected] : cases)
    {
      CMapExchange dx(save);
      // This text is no number, so it survives only if the check leaves the field alone.
      dx.texts[1007] = "typed";
      int v = value;
      DDV_IntRangeOrDefault(&dx, &v, 0, 359, 1007, 255);
      EXPECT_EQ(v, expected) << value;
      EXPECT_EQ(dx.texts[1007], value == expected ? "typed" : "255") << value;
    }
  }
  // Unsigned: a "negative" value is a huge one.
  CMapExchange dx(TRUE);
  // This is the largest UINT, far above 100, so the upper bound catches it.
  UINT u = static_cast<UINT>(-1);
  DDV_UIntRangeOrDefault(&dx, &u, 0, 100, 5, 7);
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(dx.texts[5], "7");
  u = 100;
  DDV_UIntRangeOrDefault(&dx, &u, 0, 100, 6, 7);
  EXPECT_EQ(u, 100u);
  // count is used because operator[] would create the very entry whose absence is tested.
  EXPECT_EQ(dx.texts.count(6), 0u);
}

TEST(DialogDataTest, ADigitFieldDropsStrayCharactersBeforeItIsRead)
{
  std::vector<MessageBoxCall> boxes;
  // The hook records each box and answers OK in its place. It refers to the local list, so the old
  // hook must be put back before the test returns.
  MessageBoxHook old = SetMessageBoxHook([&](const MessageBoxCall& c) {
    boxes.push_back(c);
    return IDOK;
  });
  struct Case
  {
    const char* text;
    const char* shown;
    int value;
    bool ok;
  };
  // Digits stay, and a sign only as the first character kept: "+-3" becomes "+3" and "-5-" becomes
  // "-5". When nothing is left, or the number exceeds an int, the exchange fails and the value
  // stays 99.
  const Case cases[] = {
    {"1a2b", "12", 12, true}, {"-5-", "-5", -5, true},  {"5+", "5", 5, true},    {"+-3", "+3", 3, true},
    {"42", "42", 42, true},   {"x", "", 99, false},     {" 7 ", "7", 7, true},   {"99999999999", "99999999999", 99, false},
  };
  for (const Case& c : cases)
  {
    CMapExchange dx(TRUE);
    dx.texts[1] = c.text;
    int value = 99;
    DDX_TextDigits(&dx, 1, value);
    EXPECT_EQ(dx.texts[1], c.shown) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(dx.m_bFailed != FALSE, !c.ok) << c.text;
  }
  EXPECT_EQ(boxes.size(), 2u); // "Please enter an integer." for the two that are no int
  // Loading writes the number.
  CMapExchange load(FALSE);
  int value = -17;
  DDX_TextDigits(&load, 3, value);
  EXPECT_EQ(load.texts[3], "-17");
  SetMessageBoxHook(old);
}

TEST(DialogDataTest, TheWidgetExchangeFindsControlsByTheirIds)
{
  QWidget dialog;
  auto* edit = new QLineEdit(&dialog);
  SetDlgItemID(edit, 1011);
  EXPECT_EQ(GetDlgItem(&dialog, 1011), edit);
  // An id that no control carries gives a null pointer.
  EXPECT_EQ(GetDlgItem(&dialog, 1012), nullptr);
  edit->setText("3x1");
  CWidgetDataExchange dx(&dialog, TRUE);
  int value = 0;
  DDX_TextDigits(&dx, 1011, value);
  EXPECT_EQ(value, 31);
  // The filtered text is also written back to the edit, so the user sees the number that was read.
  EXPECT_EQ(edit->text().toStdString(), "31");
}

// Collects the texts of the message boxes shown while it lives.
class CBoxTexts
{
public:
  CBoxTexts()
  {
    // The hook holds this object's address, so it must not outlive the object. The destructor puts
    // the previous hook back, and copying is ruled out because a copy would restore it a second
    // time.
    m_old = SetMessageBoxHook([this](const MessageBoxCall& c) {
      texts.push_back(c.text);
      return IDOK;
    });
  }
  ~CBoxTexts() { SetMessageBoxHook(m_old); }
  CBoxTexts(const CBoxTexts&) = delete;
  CBoxTexts& operator=(const CBoxTexts&) = delete;
  std::vector<std::string> texts;

private:
  MessageBoxHook m_old;
};

TEST(DialogDataTest, CheckedExchangesRefuseWhatDoesNotReadOrLiesOutsideTheRangeAndKeepTheMember)
{
  struct Case
  {
    bool real;
    const char* text;
    double min, max; // min > max: no range
    double value;    // after the exchange; 99 is the member kept
    const char* box; // "" when taken
  };
  // Unlike the digit filter, these exchanges refuse stray characters: "4x" is an error here, not
  // 4. Blanks around the number are accepted, and the range text appears only for a number that
  // reads but lies outside.
  const Case cases[] = {
    {false, "42", 1, 0, 42, ""},
    {false, " -7\t", 1, 0, -7, ""},
    {false, "8", 1, 8, 8, ""},
    {false, "4x", 1, 0, 99, "Please enter an integer."},
    {false, "", 1, 0, 99, "Please enter an integer."},
    {false, "99999999999", 1, 0, 99, "Please enter an integer."},
    {false, "0", 1, 8, 99, "Please enter an integer between 1 and 8."},
    {false, "2.5", 1, 0, 99, "Please enter an integer."},
    {true, " 0.25 ", 0.2, 5, 0.25, ""},
    {true, "-1e3", 1, 0, -1000, ""},
    {true, "0.1", 0.2, 5, 99, "Please enter a number between 0.2 and 5."},
    {true, "1,5", 1, 0, 99, "Please enter a number."},
    {true, "", 1, 0, 99, "Please enter a number."},
    // Not finite: nothing a dialog could keep.
    {true, "inf", 1, 0, 99, "Please enter a number."},
    {true, "nan", 1, 0, 99, "Please enter a number."},
    {true, "1e999", 1, 0, 99, "Please enter a number."},
  };
  for (const Case& c : cases)
  {
    CBoxTexts boxes;
    CMapExchange dx(TRUE);
    dx.texts[7] = c.text;
    double got = 99;
    bool taken = false;
    if (c.real)
      taken = dx.Real(7, got, c.min, c.max);
    else
    {
      // Int needs an int to write to; the result is copied to got so that one comparison serves
      // both kinds.
      int v = 99;
      taken = dx.Int(7, v, static_cast<int>(c.min), static_cast<int>(c.max));
      got = v;
    }
    const bool refused = *c.box != '\0';
    EXPECT_EQ(taken, !refused) << c.text;
    EXPECT_EQ(dx.m_bFailed != FALSE, refused) << c.text;
    // The failed field's id stays 0 as long as nothing was refused.
    EXPECT_EQ(dx.m_nFailedIDC, refused ? 7 : 0) << c.text;
    EXPECT_DOUBLE_EQ(got, c.value) << c.text;
    EXPECT_EQ(boxes.texts, refused ? std::vector<std::string>{c.box} : std::vector<std::string>{}) << c.text;
  }
}

TEST(DialogDataTest, LoadingWritesIntegersAndRealsWithoutTrailingZerosAndStringsAsTheyAre)
{
  CMapExchange dx(FALSE);
  int i = -17;
  // The values probe the number format: 15 significant digits hide the binary tail of 0.1 and cut
  // a third after fifteen threes, and a very small value takes the exponent form.
  double reals[] = {0.1, 2.5, 1e-7, 1234567.125, 1.0 / 3};
  std::string s = "  a path ";
  ASSERT_TRUE(dx.Int(1, i, 0, 10)); // loading checks no range
  for (int k = 0; k < 5; ++k)
    ASSERT_TRUE(dx.Real(10 + k, reals[k]));
  ASSERT_TRUE(dx.String(2, s));
  EXPECT_EQ(dx.texts[1], "-17");
  EXPECT_EQ(dx.texts[10], "0.1");
  EXPECT_EQ(dx.texts[11], "2.5");
  EXPECT_EQ(dx.texts[12], "1e-07");
  EXPECT_EQ(dx.texts[13], "1234567.125");
  EXPECT_EQ(dx.texts[14], "0.333333333333333");
  EXPECT_EQ(dx.texts[2], "  a path ");
  // What loading wrote reads back, strings without their blanks.
  CMapExchange save(TRUE);
  // The loaded texts become the input of a saving exchange, which closes the round trip.
  save.texts = dx.texts;
  double back = 0;
  ASSERT_TRUE(save.Real(13, back));
  EXPECT_EQ(back, 1234567.125);
  ASSERT_TRUE(save.String(2, s));
  EXPECT_EQ(s, "a path");
}

TEST(DialogDataTest, ARefusedFieldTakesTheFocusWithItsTextSelectedAndStopsTheRow)
{
  CBoxTexts boxes;
  QWidget dialog;
  QLineEdit* first = MakeIdEdit(&dialog, 1);
  QLineEdit* second = MakeIdEdit(&dialog, 2);
  QLineEdit* third = MakeIdEdit(&dialog, 3);
  first->setText("5");
  second->setText("12x");
  third->setText("also wrong");
  CWidgetDataExchange dx(&dialog, TRUE);
  int a = 0, b = 0, c = 0;
  // The && chain stops at the first refusal, so the third field is never read: its wrong text
  // brings no second box.
  EXPECT_FALSE(dx.Int(1, a, 1, 10) && dx.Int(2, b, 1, 10) && dx.Int(3, c, 1, 10));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"Please enter an integer."});
  // Qt remembers the child that last asked for focus even in a window that was not shown, so the
  // dialog can stay hidden.
  EXPECT_EQ(dialog.focusWidget(), second);
  EXPECT_EQ(second->selectedText(), "12x");

  // The reads of a dialog that holds its edits refuse the same way.
  boxes.texts.clear();
  third->setText("7.5");
  double v = 0;
  EXPECT_FALSE(ReadRealField(third, &v, 0, 5));
  EXPECT_EQ(v, 0);
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"Please enter a number between 0 and 5."});
  EXPECT_EQ(dialog.focusWidget(), third);
  EXPECT_EQ(third->selectedText(), "7.5");
  // Without bounds the same text is accepted, so the refusal above came from the range alone.
  EXPECT_TRUE(ReadRealField(third, &v));
  EXPECT_EQ(v, 7.5);
  int n = 0;
  EXPECT_FALSE(ReadIntField(third, &n));
  EXPECT_EQ(boxes.texts.back(), "Please enter an integer.");
}

// This read is lenient: leading blanks and anything after the number are ignored, and text without
// a leading number gives 0. A caller cannot tell that 0 from a typed one.
TEST(DialogDataTest, ATypedFieldShowsItsLeadingNumber)
{
  const std::pair<const char*, double> cases[] = {{"12.5", 12.5}, {" 3.25cm", 3.25}, {"-", 0}, {"", 0}, {"x1", 0}};
  QLineEdit edit;
  for (auto [text, expected] : cases)
  {
    edit.setText(text);
    EXPECT_EQ(TypedRealField(&edit), expected) << text;
  }
}

} // namespace
