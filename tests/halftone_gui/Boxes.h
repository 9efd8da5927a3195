#pragma once
// Collects the texts of the message boxes shown while it lives, each
// answered with OK (a question with Yes), and saves the screenshots of the halftone dialogs to
// the folder ORVO_SHOT_DIR names, when it is set.
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"
#include "tests/support/LanguagePictures.h"

#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

class CBoxes
{
public:
  CBoxes()
  {
    m_old = SetMessageBoxHook([this](const MessageBoxCall& call) {
      texts.push_back(call.text);
      return (call.nType & 0xF) == MB_YESNO ? IDYES : IDOK;
    });
  }
  ~CBoxes() { SetMessageBoxHook(m_old); }
  CBoxes(const CBoxes&) = delete;
  CBoxes& operator=(const CBoxes&) = delete;
  std::vector<std::string> texts;

private:
  MessageBoxHook m_old;
};

// Runs make(language) for each language of the program and saves what it
// gives as name_<language>.png; the language goes back to English.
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
