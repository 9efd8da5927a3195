#include "platform/core/DynamicLibrary.h"

#include <dlfcn.h>

bool CDynamicLibrary::Load(const std::string& path)
{
  Free();
  // RTLD_LOCAL: the libraries of different printers may export the same
  // names; each object finds its own library's functions.
  m_hLibrary = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_hLibrary)
  {
    const char* reason = ::dlerror();
    m_strError = reason ? reason : path;
    return false;
  }
  m_strError.clear();
  return true;
}

void CDynamicLibrary::Free()
{
  if (m_hLibrary)
    ::dlclose(m_hLibrary);
  m_hLibrary = nullptr;
}

void* CDynamicLibrary::FindSymbol(const char* name) const
{
  return m_hLibrary ? ::dlsym(m_hLibrary, name) : nullptr;
}
