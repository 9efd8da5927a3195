#pragma once
// Pictures of pages and dialogs for the reports: the widget at its hint (at
// least min), written as <name>.png to $ORVO_SHOT_DIR when that is set, in
// each of the program's languages.
#include "platform/core/StringTable.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <string>

inline void Shot(QWidget& w, const std::string& name, QSize min = QSize(260, 120))
{
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  if (!dir)
    return;
  w.resize(w.sizeHint().expandedTo(min));
  w.show();
  QApplication::processEvents();
  w.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
  w.hide();
}

// The program's three languages with the tags of their pictures.
struct SHOTLANGUAGE
{
  int language;
  const char* tag;
};
inline constexpr SHOTLANGUAGE kShotLanguages[] = {
  {LANGUAGE_ENGLISH, "en"}, {LANGUAGE_CHINESE_SIMPLIFIED, "zh_CN"}, {LANGUAGE_CHINESE_TRADITIONAL, "zh_TW"}};
