#pragma once
// A binary file with the open/read/write/seek calls the engine is written
// against. Read returns what it got (short at the end of the file); ReadExact
// and every Write throw CFileException instead of handing back less.
#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <string>

class CFile
{
public:
  enum OpenFlags : UINT
  {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    modeCreate = 0x1000,     // create, emptying an existing file
    modeNoTruncate = 0x2000, // with modeCreate: keep an existing file's bytes
    modeNoFollow = 0x4000,   // refuse a symbolic link in the last path part
    modeCreateNew = 0x8000,  // create a new file only its owner may read and write;
                             // fail when anything (file, link, FIFO) is at the path
    modeCreateExclusive = 0x10000, // as modeCreateNew, but readable as any new file
                                   // (the user's umask decides): for saves' temporaries
  };
  enum SeekPosition
  {
    begin = 0,
    current = 1,
    end = 2
  };

  CFile() = default;
  ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // FALSE on failure, with the cause in *error when given.
  BOOL Open(const std::string& path, UINT flags, CFileException* error = nullptr);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  const std::string& GetFilePath() const { return m_strPath; }

  // Bytes read; fewer than count only at the end of the file.
  UINT Read(void* buffer, UINT count);
  // Reads exactly count bytes or throws CFileException::endOfFile.
  void ReadExact(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  std::int64_t Seek(std::int64_t offset, int from);
  std::int64_t SeekToBegin() { return Seek(0, begin); }
  // Positioned transfers that leave the file position alone, so that several
  // threads may use one open file at different offsets at once.
  void ReadExactAt(void* buffer, UINT count, std::int64_t offset);
  void WriteAt(const void* buffer, UINT count, std::int64_t offset);
  std::int64_t GetPosition() const;
  std::int64_t GetLength() const;
  void SetLength(std::int64_t length);
  void Flush();

private:
  [[noreturn]] void Fail(int err) const;

  int m_fd = -1;
  std::string m_strPath;
};
