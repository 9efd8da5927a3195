#pragma once
// What the colour dialog tests share: a profile file of their own, the
// message boxes collected (answered OK, or Yes to a question unless told
// otherwise), the file dialogs answered from a script, and screenshots in the
// three languages to the folder ORVO_SHOT_DIR names, when it is set.
#include "color/gui/ColorFileChoice.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"
#include "tests/support/TempDir.h"
#include "tests/support/LanguagePictures.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

class ColorGuiTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    SetProfilePath(m_dir.File("Orvo.ini"));
    m_oldBox = SetMessageBoxHook([this](const MessageBoxCall& call) {
      boxes.push_back(call.text);
      return (call.nType & 0xF) == MB_YESNO ? (m_bAnswerNo ? IDNO : IDYES) : IDOK;
    });
    m_oldFile = SetColorFileChoiceHook([this](const COLORFILECHOICE& choice) {
      choices.push_back(choice);
      if (answers.empty())
        return std::string();
      std::string path = answers.front();
      answers.pop_front();
      return path;
    });
  }
  void TearDown() override
  {
    SetColorFileChoiceHook(m_oldFile);
    SetMessageBoxHook(m_oldBox);
    SetProfilePath("");
  }

  TempDir m_dir;
  std::vector<std::string> boxes;
  std::vector<COLORFILECHOICE> choices;
  std::deque<std::string> answers; // "" cancels
  bool m_bAnswerNo = false;

private:
  MessageBoxHook m_oldBox;
  ColorFileChoiceHook m_oldFile;
};

// Runs make() in each language of the program and saves what it gives as
// name_<language>.png; the language goes back to English.
template <class Make>
void ShotInEachLanguage(const char* name, Make&& make)
{
  if (!PictureFolder())
    return;
  static const char* const kLang[] = {"en", "zhCN", "zhTW"};
  for (int lang : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(lang);
    auto widget = make();
    widget->adjustSize();
    widget->grab().save(PicturePath(QString("%1_%2").arg(name, kLang[lang])));
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}
