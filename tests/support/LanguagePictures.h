#pragma once
// Pictures of a window in each language of the program, for looking at by
// eye: saved as <name>_<language>.png in the folder ORVO_SHOT_DIR names.
#include "platform/core/StringTable.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

// The folder for the pictures, or nullptr when none is asked for.
inline const char* PictureFolder()
{
  return std::getenv("ORVO_SHOT_DIR");
}

// Where the picture called name (without ".png") goes in that folder.
inline QString PicturePath(const QString& name)
{
  return QStringLiteral("%1/%2.png").arg(QString::fromUtf8(PictureFolder()), name);
}

// make builds the window in the language that is set; it is shown and saved.
inline void SavePicturesInEachLanguage(const char* name, const std::function<std::unique_ptr<QWidget>()>& make)
{
  const char* languages[] = {"en", "zh_CN", "zh_TW"};
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(language);
    std::unique_ptr<QWidget> window = make();
    window->show();
    QApplication::processEvents();
    const QString path = QStringLiteral("%1/%2_%3.png")
                           .arg(QString::fromUtf8(PictureFolder()), QString::fromUtf8(name),
                                QString::fromUtf8(languages[language]));
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}
