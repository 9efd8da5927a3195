#pragma once
// Function names and source lines of code addresses in a running process,
// read from the symbol tables and debug information of the files it has
// mapped. Used after a crash by a healthy process, never inside the crashed
// one: reading debug information allocates freely.
#include <cstdint>
#include <string>

struct Dwfl;

struct CodePlace
{
  std::string function;     // demangled; empty when no symbol covers the address
  std::uint64_t offset = 0; // from the start of the function
  std::string module;       // the file holding the address; empty when none does
  std::string file;         // the source file; empty without line tables
  int line = 0;
};

// The source form of a compiler's symbol or type name ("CLineTool" for
// "9CLineTool"); names that are no such symbol come back as they are.
std::string DemangledName(const char* name);

class CProcessSymbols
{
public:
  // Lists the modules the process (by id) has mapped now.
  explicit CProcessSymbols(int pid);
  ~CProcessSymbols();
  CProcessSymbols(const CProcessSymbols&) = delete;
  CProcessSymbols& operator=(const CProcessSymbols&) = delete;

  // FALSE when the process's modules could not be listed (it has gone, or
  // its memory map cannot be read).
  bool IsUsable() const { return m_pDwfl != nullptr; }
  CodePlace Describe(std::uintptr_t address) const;

private:
  Dwfl* m_pDwfl = nullptr;
};
