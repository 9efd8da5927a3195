/*
 * Holds two maps shared by the whole program, tool rows by command id and class name and page
 * factories by page name; registering overwrites, and a failed lookup gives null.
 */
#include "imaging/ToolFactory.h"

#include "imaging/PaintTool.h"

#include <map>
#include <utility>

namespace {

// Ordered by id, then class, so that the rows of one command are neighbours
// and the first of them is found with one search.
using Key = std::pair<UINT, std::string>;

std::map<Key, TOOLFACTORYROW>& Table()
{
  static std::map<Key, TOOLFACTORYROW> table;
  return table;
}

std::map<std::string, ToolPageFactory>& Pages()
{
  static std::map<std::string, ToolPageFactory> pages;
  return pages;
}

} // namespace

void RegisterToolFactory(UINT nID, const char* pszClass, ToolFactory factory, ToolAfterStep after)
{
  std::string name = pszClass ? pszClass : "";
  // The key takes its own copy of name, so moving name into the row below leaves the key intact.
  TOOLFACTORYROW& row = Table()[Key(nID, name)];
  row.nID = nID;
  row.strClass = std::move(name);
  row.factory = std::move(factory);
  row.after = std::move(after);
}

const TOOLFACTORYROW* FindToolFactory(UINT nID, const char* pszClass)
{
  auto& table = Table();
  if (pszClass)
  {
    auto it = table.find(Key(nID, pszClass));
    return it == table.end() ? nullptr : &it->second;
  }
  // The empty class sorts first, so 661 finds CPenBrushTool before CPencilTool ('B' before 'c');
  // an id without rows lands on a later id or the end.
  auto it = table.lower_bound(Key(nID, std::string()));
  return it != table.end() && it->first.first == nID ? &it->second : nullptr;
}

void ResetToolFactories()
{
  Table().clear();
}

void RegisterToolPageFactory(const char* pszPage, ToolPageFactory factory)
{
  Pages()[pszPage ? pszPage : ""] = std::move(factory);
}

std::unique_ptr<CToolPage> MakeToolPage(const char* pszPage, CPaintTool& tool)
{
  auto it = Pages().find(pszPage ? pszPage : "");
  // An entry may hold an empty function, and calling that would throw std::bad_function_call.
  if (it == Pages().end() || !it->second)
    return nullptr;
  return it->second(tool);
}

void ResetToolPageFactories()
{
  Pages().clear();
}
