#pragma once
// The brush pages' and the pressure dialog's texts in the program's three
// languages.
#include "platform/core/StringTable.h"

#include <QString>

struct BRUSHTEXT
{
  const char* en;
  const char* zhCN;
  const char* zhTW;
};

inline QString BrushText(const BRUSHTEXT& text)
{
  switch (GetStringLanguage())
  {
  case LANGUAGE_CHINESE_SIMPLIFIED: return QString::fromUtf8(text.zhCN);
  case LANGUAGE_CHINESE_TRADITIONAL: return QString::fromUtf8(text.zhTW);
  default: return QString::fromUtf8(text.en);
  }
}
