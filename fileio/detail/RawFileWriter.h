#pragma once
// A raw cache file (.zut) being written: buffered, written to a temporary
// beside the target and put in place only by Commit, so a converter that
// fails half-way leaves no cache file behind. Not part of the library's
// interface.
#include "fileio/RawImage.h"
#include "fileio/detail/ImageFileDetail.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace imagefile_detail {

class CRawFileWriter
{
public:
  explicit CRawFileWriter(const std::string& path) : m_strPath(path)
  {
    m_strTarget = ResolveWriteTarget(path);
    m_strTemp = PrepareTempFor(m_strTarget);
    CFileException error;
    if (!m_file.Open(m_strTemp, CFile::modeWrite | CFile::modeCreateExclusive, &error))
    {
      error.m_strFileName = path;
      throw error;
    }
    m_buffer.reserve(kBufferBytes);
  }
  ~CRawFileWriter()
  {
    if (!m_strTemp.empty())
    {
      m_file.Close();
      std::error_code ec;
      std::filesystem::remove(m_strTemp, ec);
    }
  }
  CRawFileWriter(const CRawFileWriter&) = delete;
  CRawFileWriter& operator=(const CRawFileWriter&) = delete;

  void Write(const BYTE* data, std::size_t count)
  {
    if (m_buffer.size() + count > kBufferBytes)
      Flush();
    if (count >= kBufferBytes)
      WriteFile(data, count);
    else
      m_buffer.insert(m_buffer.end(), data, data + count);
  }
  // After the header: each time whole rows of rowBytes bytes have reached
  // the file, report hears the temporary's path and their count.
  void SetRowsWritten(RawRowsWritten report, std::size_t rowBytes)
  {
    m_rowsWritten = std::move(report);
    m_nRowBytes = rowBytes;
  }
  void WriteHeader(const RAWHEADER& header)
  {
    BYTE bytes[RAW_HEADER_SIZE];
    EncodeRawHeader(header, bytes);
    Write(bytes, RAW_HEADER_SIZE);
  }
  void Commit()
  {
    Flush();
    m_file.Close();
    std::string temp = m_strTemp;
    m_strTemp.clear();
    ReplaceWithTemp(temp, m_strTarget, m_strPath);
  }

private:
  static constexpr std::size_t kBufferBytes = 1 << 20;
  void Flush()
  {
    if (!m_buffer.empty())
      WriteFile(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
  }
  void WriteFile(const BYTE* data, std::size_t count)
  {
    try
    {
      m_file.Write(data, static_cast<UINT>(count));
    }
    catch (CFileException& e)
    {
      e.m_strFileName = m_strPath;
      throw;
    }
    m_nOnFile += count;
    if (m_rowsWritten && m_nRowBytes > 0 && m_nOnFile > RAW_HEADER_SIZE)
    {
      const auto rows = static_cast<int>((m_nOnFile - RAW_HEADER_SIZE) / m_nRowBytes);
      if (rows > m_nRowsReported)
      {
        m_nRowsReported = rows;
        m_rowsWritten(m_strTemp, rows);
      }
    }
  }

  CFile m_file;
  std::string m_strPath, m_strTarget, m_strTemp;
  std::vector<BYTE> m_buffer;
  RawRowsWritten m_rowsWritten;
  std::size_t m_nRowBytes = 0;
  std::uint64_t m_nOnFile = 0; // bytes handed to the file so far
  int m_nRowsReported = 0;
};

} // namespace imagefile_detail
