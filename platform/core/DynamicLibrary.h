#pragma once
// CDynamicLibrary: a shared library loaded at run time (dlopen) and the
// addresses of its exported functions, found by name. The library stays
// loaded until the object is destroyed or Free is called.
#include <string>

class CDynamicLibrary
{
public:
  CDynamicLibrary() = default;
  ~CDynamicLibrary() { Free(); }
  CDynamicLibrary(const CDynamicLibrary&) = delete;
  CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;

  // Loads the library at path (a path with a '/' is used as it stands).
  // Frees what the object held first. false when it cannot be loaded; the
  // loader's reason is in GetErrorText().
  bool Load(const std::string& path);
  void Free();
  bool IsLoaded() const { return m_hLibrary != nullptr; }

  // The exported function of that name, null when there is none.
  template <class Function>
  Function Find(const char* name) const
  {
    return reinterpret_cast<Function>(FindSymbol(name));
  }
  void* FindSymbol(const char* name) const;

  const std::string& GetErrorText() const { return m_strError; }

private:
  void* m_hLibrary = nullptr;
  std::string m_strError;
};
