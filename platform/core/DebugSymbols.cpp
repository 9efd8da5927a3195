/*
 * Resolves a code address of another process to its function, offset, module and source line
 * through libdwfl. The constructor opens a session and reports the process's mapped modules,
 * Describe looks addresses up in that list, and the destructor ends the session. When set-up fails
 * the handle stays null and Describe returns an empty place.
 */
#include "platform/core/DebugSymbols.h"

#include <elfutils/libdwfl.h>

#include <cstdlib>
#include <cxxabi.h>

namespace {

const Dwfl_Callbacks kProcessCallbacks = {
  dwfl_linux_proc_find_elf,
  dwfl_standard_find_debuginfo,
  nullptr,
  nullptr,
};

} // namespace

std::string DemangledName(const char* name)
{
  int status = 0;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  // A name that does not demangle gives a nonzero status and comes back unchanged. The demangler's
  // buffer is malloc'd, so free releases it; a null is harmless there.
  std::string result = status == 0 && plain ? plain : name;
  std::free(plain);
  return result;
}

CProcessSymbols::CProcessSymbols(int pid)
{
  Dwfl* dwfl = dwfl_begin(&kProcessCallbacks);
  if (!dwfl)
    return;
  if (dwfl_linux_proc_report(dwfl, pid) != 0 || dwfl_report_end(dwfl, nullptr, nullptr) != 0)
  {
    dwfl_end(dwfl);
    return;
  }
  m_pDwfl = dwfl;
}

CProcessSymbols::~CProcessSymbols()
{
  if (m_pDwfl)
    dwfl_end(m_pDwfl);
}

CodePlace CProcessSymbols::Describe(std::uintptr_t address) const
{
  CodePlace place;
  if (!m_pDwfl)
    return place;
  Dwfl_Module* module = dwfl_addrmodule(m_pDwfl, address);
  if (!module)
    return place;
  const char* mainFile = nullptr;
  const char* name = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, &mainFile, nullptr);
  place.module = mainFile ? mainFile : name ? name : "";
  GElf_Off offset = 0;
  GElf_Sym symbol{};
  if (const char* function = dwfl_module_addrinfo(module, address, &offset, &symbol, nullptr, nullptr, nullptr))
  {
    place.function = DemangledName(function);
    place.offset = offset;
  }
  // Looked up apart from the symbol: either can be missing without losing the other.
  if (Dwfl_Line* line = dwfl_module_getsrc(module, address))
  {
    int lineNumber = 0;
    if (const char* file = dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr))
    {
      place.file = file;
      place.line = lineNumber;
    }
  }
  return place;
}
