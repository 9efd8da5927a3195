#pragma once
// Menus, accelerator tables and tool-bar button lists are data: text files in
// resources/ui/ built into the program. Their format, one statement a line,
// '#' starting a comment line:
//
//   MENU <id>                     a menu bar
//     POPUP "<en>" "<zh_CN>" "<zh_TW>"
//       ITEM <command> "<en>" "<zh_CN>" "<zh_TW>"   (\t separates the key text)
//       SEPARATOR
//     END
//   END
//
//   ACCELERATORS <id>
//     "+" <command>               a typed character, whatever keys made it
//     Ctrl+Shift+F1 <command>     a key with exactly these modifiers
//   END
//
//   TOOLBAR <id>
//     <command> <command> SEPARATOR <command> ...
//   END
//
// Texts missing in a language fall back to English.
#include "platform/core/Types.h"

#include <QString>
#include <Qt>

#include <map>
#include <string>
#include <vector>

class QKeyEvent;

struct MenuItemResource
{
  enum Kind
  {
    Item,
    Separator,
    Popup,
  };
  Kind kind = Item;
  UINT nID = 0;
  std::string text[3];
  std::vector<MenuItemResource> items; // of a popup
  std::string Text(int language) const;
};

struct MenuResource
{
  UINT nID = 0;
  std::vector<MenuItemResource> items; // the popups of the bar
};

struct AcceleratorEntry
{
  bool bChar = false;   // match the typed text
  QString text;         // the character, for bChar
  int key = 0;          // Qt::Key, otherwise
  Qt::KeyboardModifiers mods = Qt::NoModifier; // Ctrl, Alt, Shift
  UINT nCmd = 0;
};

class CAcceleratorTable
{
public:
  CAcceleratorTable() = default;
  explicit CAcceleratorTable(std::vector<AcceleratorEntry> entries) : m_entries(std::move(entries)) {}
  // The command a key press sends, or 0.
  UINT Translate(const QKeyEvent* e) const;
  UINT Translate(int key, Qt::KeyboardModifiers mods, const QString& text) const;
  // The name of a key that sends nCmd, as the tables write it ("Ctrl+N",
  // "+"): the one named by hint when that key sends nCmd, otherwise the first
  // such key of the table; empty when no key sends it. A menu shows this, so
  // that the key it shows is the key that runs it.
  std::string KeyTextFor(UINT nCmd, const std::string& hint = {}) const;
  const std::vector<AcceleratorEntry>& Entries() const { return m_entries; }

private:
  std::vector<AcceleratorEntry> m_entries;
};

struct ToolBarResource
{
  UINT nID = 0;
  std::vector<UINT> buttons; // ID_SEPARATOR (0) for a separator
};

class QMenu;
class QWidget;

struct ResourceTables
{
  std::map<UINT, MenuResource> menus;
  std::map<UINT, std::vector<AcceleratorEntry>> accelerators;
  std::map<UINT, ToolBarResource> toolbars;
};

// Parses table text into tables; returns the number of lines it could not
// read (0 for a good file).
int ParseResourceTables(const std::string& text, ResourceTables& out);
// The program's tables (resources/ui/*.txt), parsed on first use.
const ResourceTables& GetResourceTables();
const MenuResource* FindMenuResource(UINT nID);
// A context menu made of the first pop-up of menu resource nID in the current
// language, each item's action carrying its command id as data.
QMenu* MakePopupMenu(UINT nID, QWidget* parent);
CAcceleratorTable LoadAccelerators(UINT nID);
const ToolBarResource* FindToolBarResource(UINT nID);

// "Ctrl+A", "Shift+F1", "Alt+Backspace": the key and its modifiers; false for
// a name it does not know.
bool ParseKeyName(const std::string& name, int* key, Qt::KeyboardModifiers* mods);
// The name ParseKeyName reads back; empty for a key it has no name for.
std::string KeyName(int key, Qt::KeyboardModifiers mods);

// A menu text as the tables give it: the label, and the key text shown at
// the right of the menu, which follows a tab or, in older texts, a run of
// spaces ("Zoom &In          +", "Import Image... Ctrl+I"). A trailing word
// counts as a key only when it names one with a modifier, or any key after
// two or more spaces, so "Save  Template As" stays a label.
void SplitMenuText(const std::string& text, std::string* label, std::string* keyText);
