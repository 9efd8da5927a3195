/*
 * Reads the menu, accelerator and tool-bar tables from embedded text and answers lookups in them.
 * GetResourceTables parses the files once, line by line, into maps keyed by resource id; the
 * lookups hand out pointers into those maps or, for accelerators, a copy. Key names go both ways:
 * ParseKeyName turns table text into a Qt key and modifiers, KeyName turns them back. An
 * accelerator table is searched in order and its first match wins, a rule KeyTextFor follows by
 * asking Translate, so it never names a key that an earlier entry takes.
 */
#include "platform/gui/Resources.h"

#include "platform/core/StringTable.h"
#include "resources/EmbeddedData.h"

#include <QKeyEvent>
#include <QMenu>

#include <cctype>
#include <cstdlib>
#include <sstream>

std::string MenuItemResource::Text(int language) const
{
  // Indexes 1 and 2 are the translations; any other language, or an empty translation, gives
  // text[0].
  if (language > 0 && language < 3 && !text[language].empty())
    return text[language];
  return text[0];
}

UINT CAcceleratorTable::Translate(const QKeyEvent* e) const
{
  return Translate(e->key(), e->modifiers(), e->text());
}

UINT CAcceleratorTable::Translate(int key, Qt::KeyboardModifiers mods, const QString& text) const
{
  // Other flags, such as KeypadModifier, are dropped because the comparison with a.mods below is
  // exact.
  const Qt::KeyboardModifiers relevant = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  for (const AcceleratorEntry& a : m_entries)
  {
    if (a.bChar)
    {
      // A typed character: Shift (and the keypad) may be part of typing it,
      // Ctrl or Alt make it a different key.
      if (!text.isEmpty() && text == a.text && !(relevant & (Qt::ControlModifier | Qt::AltModifier)))
        return a.nCmd;
    }
    else if (a.key == key && a.mods == relevant)
      return a.nCmd;
  }
  return 0;
}

namespace {

struct NamedKey
{
  const char* name;
  int key;
};
// Read in both directions, so each key and each name appears once. The keypad's Qt::Key_Enter is
// not listed and has no name.
constexpr NamedKey kKeyNames[] = {
  {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},       {"Left", Qt::Key_Left},           {"Right", Qt::Key_Right},
  {"Home", Qt::Key_Home},     {"End", Qt::Key_End},         {"PageUp", Qt::Key_PageUp},       {"PageDown", Qt::Key_PageDown},
  {"Insert", Qt::Key_Insert}, {"Delete", Qt::Key_Delete},   {"Backspace", Qt::Key_Backspace}, {"Clear", Qt::Key_Clear},
  {"Enter", Qt::Key_Return},  {"Escape", Qt::Key_Escape},   {"Tab", Qt::Key_Tab},             {"Space", Qt::Key_Space},
};

} // namespace

// Strips modifiers from the front, then matches what is left: Ctrl+Shift+F1 leaves F1 with two
// modifiers set. Case matters. On failure *key is untouched, but *mods may already have changed.
bool ParseKeyName(const std::string& name, int* key, Qt::KeyboardModifiers* mods)
{
  *mods = Qt::NoModifier;
  std::string rest = name;
  for (;;)
  {
    size_t plus = rest.find('+');
    // A plus in first place is no separator but the key itself, which has no name here, so Ctrl++
    // ends in false.
    if (plus == std::string::npos || plus == 0)
      break;
    std::string mod = rest.substr(0, plus);
    if (mod == "Ctrl")
      *mods |= Qt::ControlModifier;
    else if (mod == "Alt")
      *mods |= Qt::AltModifier;
    else if (mod == "Shift")
      *mods |= Qt::ShiftModifier;
    else
      return false;
    rest = rest.substr(plus + 1);
  }
  for (const NamedKey& k : kKeyNames)
    if (rest == k.name)
    {
      *key = k.key;
      return true;
    }
  if (rest.size() == 1 && std::isupper(static_cast<unsigned char>(rest[0])))
  {
    *key = Qt::Key_A + (rest[0] - 'A');
    return true;
  }
  if (rest.size() == 1 && std::isdigit(static_cast<unsigned char>(rest[0])))
  {
    *key = Qt::Key_0 + (rest[0] - '0');
    return true;
  }
  if (rest.size() >= 2 && rest[0] == 'F')
  {
    int n = std::atoi(rest.c_str() + 1);
    // Comparing with the rebuilt name rejects what atoi lets through: F01 and F1x both read as 1
    // but are not F1.
    if (n >= 1 && n <= 24 && rest == "F" + std::to_string(n))
    {
      *key = Qt::Key_F1 + n - 1;
      return true;
    }
  }
  return false;
}

std::string KeyName(int key, Qt::KeyboardModifiers mods)
{
  std::string base;
  for (const NamedKey& k : kKeyNames)
    if (key == k.key)
      base = k.name;
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
    base = std::string(1, static_cast<char>('A' + (key - Qt::Key_A)));
  else if (key >= Qt::Key_0 && key <= Qt::Key_9)
    base = std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
  else if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    base = "F" + std::to_string(key - Qt::Key_F1 + 1);
  if (base.empty())
    return {};
  // Fixed order, whatever order a table used: Shift+Ctrl+A comes back as Ctrl+Shift+A, the form
  // KeyTextFor compares with its hint.
  std::string text;
  if (mods & Qt::ControlModifier)
    text += "Ctrl+";
  if (mods & Qt::AltModifier)
    text += "Alt+";
  if (mods & Qt::ShiftModifier)
    text += "Shift+";
  return text + base;
}

std::string CAcceleratorTable::KeyTextFor(UINT nCmd, const std::string& hint) const
{
  std::string first;
  for (const AcceleratorEntry& a : m_entries)
  {
    if (a.nCmd != nCmd)
      continue;
    // An earlier entry for the same key would take the press.
    std::string name = a.bChar ? a.text.toStdString() : KeyName(a.key, a.mods);
    // With Ctrl+N bound to 10 and further down to 20, a search for 20 skips that entry, as
    // Translate answers 10.
    bool sends = a.bChar ? Translate(0, Qt::NoModifier, a.text) == nCmd : Translate(a.key, a.mods, QString()) == nCmd;
    if (name.empty() || !sends)
      continue;
    if (name == hint)
      return name;
    if (first.empty())
      first = name;
  }
  return first;
}

void SplitMenuText(const std::string& text, std::string* label, std::string* keyText)
{
  keyText->clear();
  if (size_t tab = text.find('\t'); tab != std::string::npos)
  {
    *label = text.substr(0, tab);
    *keyText = text.substr(tab + 1);
    return;
  }
  *label = text;
  size_t last = text.find_last_of(' ');
  if (last == std::string::npos || last + 1 == text.size())
    return;
  // Finds the end of the label: in "Copy  X" last is 5 and spaceStart 3, so two spaces separate
  // the parts.
  size_t spaceStart = text.find_last_not_of(' ', last);
  if (spaceStart == std::string::npos)
    return;
  std::string tail = text.substr(last + 1);
  size_t spaces = last - spaceStart;
  int key = 0;
  Qt::KeyboardModifiers mods;
  bool named = ParseKeyName(tail, &key, &mods);
  bool typed = tail.size() == 1 && std::ispunct(static_cast<unsigned char>(tail[0]));
  // One space is enough before a key with a modifier, but not before a bare one: "Page 1" stays
  // whole although 1 names a key.
  if ((named && mods != Qt::NoModifier) || ((named || typed) && spaces >= 2))
  {
    *label = text.substr(0, spaceStart + 1);
    *keyText = tail;
  }
}

namespace {

// Splits a line into words and "quoted" texts (with \t, \n, \" and \\).
bool SplitLine(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted)
{
  size_t i = 0;
  while (i < line.size())
  {
    if (std::isspace(static_cast<unsigned char>(line[i])))
    {
      ++i;
      continue;
    }
    if (line[i] == '"')
    {
      std::string s;
      ++i;
      bool closed = false;
      while (i < line.size())
      {
        char c = line[i++];
        if (c == '"')
        {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size())
        {
          char e = line[i++];
          // Any other escaped character stands for itself, which covers the quote and the
          // backslash.
          s += e == 't' ? '\t' : e == 'n' ? '\n' : e;
        }
        else
          s += c;
      }
      if (!closed)
        return false;
      words.push_back(s);
      quoted.push_back(true);
      continue;
    }
    size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
      ++i;
    words.push_back(line.substr(start, i - start));
    quoted.push_back(false);
  }
  return true;
}

// Accepts decimal ids from 0 to 65535. The first character must be a digit because strtoul would
// also take leading blanks or a sign; a number too large for it comes back as its maximum and
// fails the range check.
bool ParseId(const std::string& s, UINT* id)
{
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0])))
    return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, 10);
  if (*end || v > 0xFFFF)
    return false;
  *id = static_cast<UINT>(v);
  return true;
}

} // namespace

// Walks the lines with a state for the open block; a bad line is counted and skipped. Blocks are
// added to what out already holds, so several texts can fill the same tables; a repeated id
// replaces the earlier block.
int ParseResourceTables(const std::string& text, ResourceTables& out)
{
  enum
  {
    Top,
    Menu,
    Accel,
    ToolBar,
  } state = Top;
  int bad = 0;
  UINT current = 0;
  // Pointers into nested vectors stay valid because a level grows only while it is the innermost;
  // its parent, whose growth would move it, waits until END pops it.
  std::vector<std::vector<MenuItemResource>*> stack; // open menu levels
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
  {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::vector<std::string> w;
    std::vector<bool> q;
    if (!SplitLine(line, w, q))
    {
      ++bad;
      continue;
    }
    // The quoted test lets "#" be a typed accelerator character instead of a comment.
    if (w.empty() || (!q[0] && w[0][0] == '#'))
      continue;
    const std::string& head = w[0];
    if (state == Top)
    {
      UINT id = 0;
      if (w.size() != 2 || !ParseId(w[1], &id))
      {
        ++bad;
        continue;
      }
      current = id;
      if (head == "MENU")
      {
        state = Menu;
        out.menus[id] = MenuResource{id, {}};
        stack = {&out.menus[id].items};
      }
      else if (head == "ACCELERATORS")
      {
        state = Accel;
        out.accelerators[id].clear();
      }
      else if (head == "TOOLBAR")
      {
        state = ToolBar;
        out.toolbars[id] = ToolBarResource{id, {}};
      }
      else
        ++bad;
      continue;
    }
    if (!q[0] && head == "END")
    {
      // END closes the innermost popup; with just the bar's level left, it closes the block.
      if (state == Menu && stack.size() > 1)
        stack.pop_back();
      else
        state = Top;
      continue;
    }
    switch (state)
    {
    case Menu:
    {
      MenuItemResource item;
      size_t firstText = 1;
      if (head == "SEPARATOR" && w.size() == 1)
      {
        item.kind = MenuItemResource::Separator;
        stack.back()->push_back(item);
        continue;
      }
      if (head == "POPUP")
        item.kind = MenuItemResource::Popup;
      else if (head == "ITEM" && w.size() >= 3 && ParseId(w[1], &item.nID))
        firstText = 2;
      else
      {
        ++bad;
        continue;
      }
      // One to three texts, the size of item.text: ITEM 100 "a" "b" has four words and firstText
      // 2, within the limit of 5. The third text stays empty.
      bool ok = w.size() > firstText && w.size() <= firstText + 3;
      for (size_t i = firstText; ok && i < w.size(); ++i)
      {
        ok = q[i];
        item.text[i - firstText] = w[i];
      }
      if (!ok)
      {
        ++bad;
        continue;
      }
      stack.back()->push_back(item);
      if (item.kind == MenuItemResource::Popup)
        stack.push_back(&stack.back()->back().items);
      break;
    }
    case Accel:
    {
      AcceleratorEntry a;
      if (w.size() != 2 || !ParseId(w[1], &a.nCmd))
      {
        ++bad;
        continue;
      }
      if (q[0])
      {
        a.bChar = true;
        a.text = QString::fromStdString(head);
      }
      else if (!ParseKeyName(head, &a.key, &a.mods))
      {
        ++bad;
        continue;
      }
      out.accelerators[current].push_back(a);
      break;
    }
    case ToolBar:
      for (const std::string& word : w)
      {
        UINT id = 0;
        if (word == "SEPARATOR")
          out.toolbars[current].buttons.push_back(0);
        else if (ParseId(word, &id))
          out.toolbars[current].buttons.push_back(id);
        else
          ++bad;
      }
      break;
    default:
      break;
    }
  }
  return bad;
}

const ResourceTables& GetResourceTables()
{
  // Static, so the pointers handed out below last as long as the program. A file that is not found
  // leaves its tables empty.
  static const ResourceTables tables = [] {
    ResourceTables t;
    for (const char* name : {"ui/menus.txt", "ui/accelerators.txt", "ui/toolbars.txt"})
      if (const EmbeddedFile* f = FindEmbeddedFile(name))
        ParseResourceTables(std::string(reinterpret_cast<const char*>(f->data), f->size), t);
    return t;
  }();
  return tables;
}

const MenuResource* FindMenuResource(UINT nID)
{
  const auto& m = GetResourceTables().menus;
  auto it = m.find(nID);
  return it == m.end() ? nullptr : &it->second;
}

CAcceleratorTable LoadAccelerators(UINT nID)
{
  const auto& a = GetResourceTables().accelerators;
  auto it = a.find(nID);
  return it == a.end() ? CAcceleratorTable() : CAcceleratorTable(it->second);
}

const ToolBarResource* FindToolBarResource(UINT nID)
{
  const auto& t = GetResourceTables().toolbars;
  auto it = t.find(nID);
  return it == t.end() ? nullptr : &it->second;
}

QMenu* MakePopupMenu(UINT nID, QWidget* parent)
{
  auto* menu = new QMenu(parent);
  const MenuResource* res = FindMenuResource(nID);
  // The caller gets a menu even if there is nothing to put in it.
  if (!res || res->items.empty())
    return menu;
  const int language = GetStringLanguage();
  // Submenus inside the first popup are left out.
  for (const MenuItemResource& item : res->items.front().items)
  {
    if (item.kind == MenuItemResource::Separator)
      menu->addSeparator();
    else if (item.kind == MenuItemResource::Item)
      menu->addAction(QString::fromStdString(item.Text(language)))->setData(item.nID);
  }
  return menu;
}
