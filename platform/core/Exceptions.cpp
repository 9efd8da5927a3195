/*
 * Turns failures into message texts and throws them. An errno value becomes a cause through
 * ErrnoToCause, and GetErrorMessage maps that cause to a string-table id only when the text is
 * asked for.
 */
#include "platform/core/Exceptions.h"

#include "platform/core/StringTable.h"

#include <cerrno>

std::string CMemoryException::GetErrorMessage() const
{
  return LoadString(IDS_OUT_OF_MEMORY);
}

std::string CFileException::GetErrorMessage() const
{
  // One text per cause, 57351 + cause; anything else is "File Error".
  if (m_cause >= none && m_cause <= endOfFile)
    return LoadString(IDS_FILE_CAUSE_FIRST + m_cause);
  return LoadString(IDS_FILE_ERROR);
}

int CFileException::ErrnoToCause(int err)
{
  // Several errno values share one cause, so the message is coarser than the error: ENOSPC, EDQUOT
  // and EFBIG become diskFull (13), whose text is 57351 + 13 = 57364.
  switch (err)
  {
  case 0: return none;
  case ENOENT: return fileNotFound;
  case ENOTDIR:
  case ENAMETOOLONG:
  case ELOOP: return badPath;
  case EMFILE:
  case ENFILE: return tooManyOpenFiles;
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR: return accessDenied;
  case ENOSPC:
  case EDQUOT:
  case EFBIG: return diskFull;
  case ESPIPE:
  case EINVAL: return badSeek;
  case EIO: return hardIO;
  case EBUSY:
  case ETXTBSY: return sharingViolation;
  default: return genericException;
  }
}

void ThrowMemoryException()
{
  throw CMemoryException();
}

void ThrowFileException(int cause, const std::string& path, int osError)
{
  throw CFileException(cause, path, osError);
}
