/*
 * Finds a string by its id in one map per language, all parsed from the built-in tables at the
 * first look-up and only read after that. LoadString picks the map from the atomic language
 * setting, and LoadStringWith fills placeholders in the text LoadString returns. A language change
 * affects later look-ups only, not strings already handed out.
 */
#include "platform/core/StringTable.h"

#include "resources/EmbeddedData.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

// Indexed by the StringLanguage values, so the order must match that enum.
const char* const kTableFiles[] = {"strings/en.txt", "strings/zh_CN.txt", "strings/zh_TW.txt"};

std::atomic<int> g_nLanguage{LANGUAGE_ENGLISH};

const std::map<int, std::string>& Table(int language)
{
  static std::array<std::map<int, std::string>, 3> tables;
  static std::once_flag loaded;
  // Threads may race to the first look-up: one parses while the others wait. A table that isn't
  // found leaves its map empty.
  std::call_once(loaded, [] {
    for (int i = 0; i < 3; ++i)
      if (const EmbeddedFile* f = FindEmbeddedFile(kTableFiles[i]))
        ParseStringTable(reinterpret_cast<const char*>(f->data), f->size, tables[i]);
  });
  return tables[language];
}

std::string Unescape(const char* p, const char* end)
{
  std::string s;
  s.reserve(end - p);
  for (; p < end; ++p)
  {
    // A backslash that ends the text stays as it is; before any character but n or t it is
    // dropped.
    if (*p == '\\' && p + 1 < end)
    {
      ++p;
      s += *p == 'n' ? '\n' : *p == 't' ? '\t' : *p;
    }
    else
      s += *p;
  }
  return s;
}

} // namespace

int ParseStringTable(const char* text, std::size_t size, std::map<int, std::string>& out)
{
  int bad = 0;
  const char* p = text;
  const char* end = text + size;
  while (p < end)
  {
    const char* eol = p;
    while (eol < end && *eol != '\n')
      ++eol;
    const char* lineEnd = eol;
    if (lineEnd > p && lineEnd[-1] == '\r')
      --lineEnd;
    if (lineEnd > p && *p != '#')
    {
      const char* tab = p;
      while (tab < lineEnd && *tab != '\t')
        ++tab;
      char* numEnd = nullptr;
      long id = std::strtol(p, &numEnd, 10);
      // The number must end exactly at the tab: "47<TAB>Zoom" is stored under 47, while
      // "47x<TAB>Zoom" counts as bad. A repeated id replaces the earlier text.
      if (tab < lineEnd && numEnd == tab && tab > p)
        out[static_cast<int>(id)] = Unescape(tab + 1, lineEnd);
      else
        ++bad;
    }
    p = eol + 1;
  }
  return bad;
}

void SetStringLanguage(int language)
{
  g_nLanguage = (language >= LANGUAGE_ENGLISH && language <= LANGUAGE_CHINESE_TRADITIONAL) ? language : LANGUAGE_ENGLISH;
}

int GetStringLanguage()
{
  return g_nLanguage;
}

std::string LoadString(int id)
{
  const std::map<int, std::string>& table = Table(g_nLanguage);
  auto it = table.find(id);
  if (it != table.end())
    return it->second;
  const std::map<int, std::string>& english = Table(LANGUAGE_ENGLISH);
  it = english.find(id);
  return it != english.end() ? it->second : std::string();
}

std::string LoadStringWith(int id, std::initializer_list<std::string_view> args)
{
  const std::string format = LoadString(id);
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i)
  {
    // A "%s" with no argument left vanishes, and surplus arguments are ignored.
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == '%'))
    {
      if (format[++i] == '%')
        out += '%';
      else if (next != args.end())
        out += *next++;
      continue;
    }
    out += format[i];
  }
  return out;
}
