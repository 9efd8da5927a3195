#pragma once
// The texts of the line, fill and palette pages in the program's three
// languages.
#include "platform/core/StringTable.h"

#include <QString>

struct LINETEXT
{
  const char* en;
  const char* zhCN;
  const char* zhTW;
};

inline QString LineText(const LINETEXT& text)
{
  switch (GetStringLanguage())
  {
  case LANGUAGE_CHINESE_SIMPLIFIED: return QString::fromUtf8(text.zhCN);
  case LANGUAGE_CHINESE_TRADITIONAL: return QString::fromUtf8(text.zhTW);
  default: return QString::fromUtf8(text.en);
  }
}
