#pragma once
// A table of callables by command or dialog id, for the registries through
// which one library hands another what to run: installing an empty callable
// removes the entry, so that "installed" always means "can be run".
#include "platform/core/Types.h"

#include <map>
#include <utility>

template <class Fn>
class CIdRegistry
{
public:
  // Installs fn for nID (an empty fn removes the entry); returns the one it
  // replaces, empty without one.
  Fn Install(UINT nID, Fn fn)
  {
    auto it = m_table.find(nID);
    Fn old = it != m_table.end() ? std::move(it->second) : Fn();
    if (fn)
      m_table[nID] = std::move(fn);
    else if (it != m_table.end())
      m_table.erase(it);
    return old;
  }
  // A copy of the callable installed for nID (a runner may replace itself
  // while it runs); empty without one.
  Fn Find(UINT nID) const
  {
    auto it = m_table.find(nID);
    return it != m_table.end() ? it->second : Fn();
  }
  BOOL IsInstalled(UINT nID) const { return m_table.count(nID) != 0 ? TRUE : FALSE; }

private:
  std::map<UINT, Fn> m_table;
};
