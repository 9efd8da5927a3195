#pragma once
// The system's failures. Three kinds travel up to the command that shows one
// message box: CMemoryException, CFileException (cause and path), and plain
// integers that are string-table ids (57370 "User Break", see StringIds.h).
// Exceptions are thrown and caught by value.
#include <string>

class CException
{
public:
  virtual ~CException() = default;
  // The message the error box shows, in the current language.
  virtual std::string GetErrorMessage() const = 0;
};

class CMemoryException : public CException
{
public:
  std::string GetErrorMessage() const override;
};

class CFileException : public CException
{
public:
  enum Cause
  {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
  };

  CFileException() = default;
  CFileException(int cause, std::string path, int osError = 0)
    : m_cause(cause), m_strFileName(std::move(path)), m_lOsError(osError)
  {
  }

  std::string GetErrorMessage() const override;

  // Maps an errno value to the nearest cause.
  static int ErrnoToCause(int err);

  int m_cause = none;
  std::string m_strFileName;
  int m_lOsError = 0; // errno of the failing call, 0 when none
};

// A failure with a ready text of the system's own (no string id); the error
// box shows the text as it stands.
class CMessageException : public CException
{
public:
  explicit CMessageException(std::string text) : m_strMessage(std::move(text)) {}
  std::string GetErrorMessage() const override { return m_strMessage; }

  std::string m_strMessage;
};

[[noreturn]] void ThrowMemoryException();
[[noreturn]] void ThrowFileException(int cause, const std::string& path, int osError = 0);
