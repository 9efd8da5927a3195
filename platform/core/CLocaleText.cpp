#include "platform/core/CLocaleText.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

// Made once and kept for the life of the process; null only when there was
// no memory for it.
locale_t CLocale()
{
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// The C locale for the calling thread while it lives; the process's locale
// and the other threads' are untouched.
class CThreadCLocale
{
public:
  CThreadCLocale() : m_old(CLocale() ? ::uselocale(CLocale()) : nullptr) {}
  ~CThreadCLocale()
  {
    if (m_old)
      ::uselocale(m_old);
  }
  CThreadCLocale(const CThreadCLocale&) = delete;
  CThreadCLocale& operator=(const CThreadCLocale&) = delete;

private:
  locale_t m_old;
};

} // namespace

int CLocaleSnprintf(char* buffer, std::size_t size, const char* format, ...)
{
  CThreadCLocale c;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

std::string CLocaleFormat(const char* format, ...)
{
  CThreadCLocale c;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  char small[128];
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string out;
  if (n < 0)
    out.clear();
  else if (static_cast<std::size_t>(n) < sizeof small)
    out.assign(small, static_cast<std::size_t>(n));
  else
  {
    out.resize(static_cast<std::size_t>(n));
    std::vsnprintf(out.data(), out.size() + 1, format, again);
  }
  va_end(again);
  return out;
}

// Without a C locale object (no memory for one at the first call) the
// process's own conversion is all there is.
double CLocaleStrtod(const char* text, char** end)
{
  const locale_t c = CLocale();
  return c ? ::strtod_l(text, end, c) : std::strtod(text, end);
}

float CLocaleStrtof(const char* text, char** end)
{
  const locale_t c = CLocale();
  return c ? ::strtof_l(text, end, c) : std::strtof(text, end);
}
