/*
 * Turns the ink rows of a job into one 1-bit TIFF per channel, listed as layers in a group file.
 * StartJob settles the paths, writes the group file and opens the channel writers;
 * WriteRowToDevice packs each row and appends it to its channel, and EndJob pads and closes the
 * files. StartJob has to come first because it sizes the blank and scratch rows the later steps
 * read.
 */
#include "rip/GroupFilePrinter.h"

#include "platform/core/Exceptions.h"
#include "platform/core/LayerGroupFile.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "rip/PrinterProfile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int IDS_SAVE_GROUP_AS = 85; // "Save Group As"

} // namespace

CGroupFilePrinter::CGroupFilePrinter()
  : CPortPrinter(GetCurrentPrinterName(),
                 static_cast<int>(GetProfileInt(GetCurrentPrinterName().c_str(), "ColorCount", 6)))
{
  // Channel c takes entry c, so m_nChannels must not exceed MAX_CHANNELS. With ten channels, 8 and
  // 9 are both named U and get 0 in m_anInkUsed.
  static const char* const inks[MAX_CHANNELS] = {"C", "M", "Y", "K", "OR", "B", "LC", "LM", "U", "U"};
  for (int c = 0; c < m_nChannels; ++c)
  {
    m_astrInkName[c] = inks[c];
    m_anInkUsed[c] = c < 8 ? 1 : 0;
  }
  m_nTextColorInk = 0;
  LoadInkTable();
  m_nMediaWidth = ProfileLengthToDots(m_strPrinterName, "MediaWidth", 2200, m_nHorResolution);
  m_nMediaLength = ProfileLengthToDots(m_strPrinterName, "MediaLength", 10000, m_nVerResolution);
}

CGroupFilePrinter::~CGroupFilePrinter() = default;

void CGroupFilePrinter::Open(const PRINTERSETTINGS& settings, int width, std::size_t size)
{
  CPrinterDevice::Open(settings, width, size);
  AllocOutputBuffer(width, size);
}

void CGroupFilePrinter::PreparePage(const PrintPageInfo& /*page*/) {}

void CGroupFilePrinter::StartJob(int rows, int width)
{
  CPortPrinter::PreparePage(MakePageInfo(rows, width));
  // A print recorded only to a RIP file sends no row here: no file is asked
  // for, and no channel file of blank rows is written over an earlier one.
  m_strGroupPath.clear();
  m_strStem.clear();
  for (CHANNELWRITER& writer : m_aWriters)
    writer.pFile.reset();
  if (!m_bPrinterOutput)
    return;

  PRINTERFILEDIALOG dialog{LoadString(IDS_SAVE_GROUP_AS), "group", "GroupFilePrint.group",
                           "Group Files (*.group)|*.group||"};
  std::string path;
  if (!ChoosePrinterFile(dialog, path) || path.empty())
    throw 1;
  // For "/out/job.group" the folder is "/out/" and the name "job", so channel 0 goes to
  // "/out/job1.tif". Only the last dot is cut, and a leading one is kept, so ".group" does not
  // become an empty name.
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = path.substr(folder.size());
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0)
    name.erase(dot);
  m_strGroupPath = path;
  m_strStem = folder + name;
  // Comes before the channel files: if the group file cannot be saved, the exception leaves before
  // a TIFF is begun.
  WriteGroupFile(folder, name);

  for (int c = 0; c < m_nChannels; ++c)
  {
    CHANNELWRITER& writer = m_aWriters[c];
    writer.nRows = 0;
    writer.pFile = std::make_unique<CImageFile>();
    CImageFile& file = *writer.pFile;
    file.m_nWidth = width;
    file.m_nHeight = rows;
    file.m_nBits = 1;
    file.m_nDpi = m_nHorResolution;
    file.m_nCompression = m_nCompressMode == 2 ? 32773 : 1;
    file.m_bShowProgress = FALSE;
    file.BeginTiffWrite(ChannelFile(m_strStem, c + 1).c_str());
  }
  // Rounds up to whole bytes: 1001 dots take 126. A negative width counts as 0.
  const std::size_t rowBytes = (static_cast<std::size_t>(std::max(width, 0)) + 7) / 8;
  m_blankRow.assign(rowBytes, 0);
  m_scratch.assign(rowBytes, 0);
}

void CGroupFilePrinter::WriteGroupFile(const std::string& folder, const std::string& name)
{
  // Every channel a layer, the first one shown. A file chosen again is
  // replaced whole, so no layer of an earlier job stays, and only once the
  // new text is complete.
  std::vector<GROUPFILELAYER> layers(static_cast<std::size_t>(m_nChannels));
  for (int n = 1; n <= m_nChannels; ++n)
  {
    GROUPFILELAYER& layer = layers[static_cast<std::size_t>(n - 1)];
    layer.strFile = ChannelFile(folder + name, n);
    layer.bDisplayed = n == 1;
  }
  if (!SaveLayerGroupFile(m_strGroupPath, 0, layers))
    ThrowFileException(CFileException::accessDenied, m_strGroupPath);
}

void CGroupFilePrinter::AppendRow(CHANNELWRITER& writer, const BYTE* packed)
{
  // Counted only after the write returns, so a write that throws leaves nRows unchanged.
  writer.pFile->WriteTiffRow(packed);
  ++writer.nRows;
}

void CGroupFilePrinter::WriteRowToDevice(const PrintRowHeader& header, const BYTE* row)
{
  if (!m_bUsable || header.byChannel >= m_nChannels)
    return;
  CHANNELWRITER& writer = m_aWriters[header.byChannel];
  // nRows is also the next row number expected. After row 5 it is 6: a second row 5 is dropped,
  // while row 9 first gets blanks for 6, 7 and 8.
  if (!writer.pFile || header.nRow < writer.nRows || header.nRow >= m_pageInfo.nRows)
    return;
  while (writer.nRows < header.nRow)
    AppendRow(writer, m_blankRow.data());

  const auto bytes = static_cast<std::size_t>(PackRow(row, header.nWidth));
  const int width = m_pageInfo.nWidth;
  // Input that arrives packed takes the longer path even at the page's width, so that its bits
  // after the last dot are masked off.
  if (!m_bPackedInput && header.nWidth == width)
  {
    AppendRow(writer, GetPackedRow());
    return;
  }
  // A row of another width than the page's: cut or padded to it, with no
  // dot beyond the page's last.
  std::memset(m_scratch.data(), 0, m_scratch.size());
  std::memcpy(m_scratch.data(), GetPackedRow(), std::min(bytes, m_scratch.size()));
  // At width 1001 one dot falls in the last byte, and the mask 0x80 keeps just the top bit.
  if (width % 8 && !m_scratch.empty())
    m_scratch.back() &= static_cast<BYTE>(0xFF << (8 - width % 8));
  AppendRow(writer, m_scratch.data());
}

void CGroupFilePrinter::EndJob()
{
  for (CHANNELWRITER& writer : m_aWriters)
  {
    if (!writer.pFile)
      continue;
    // The TIFF was begun with the full row count as its height, so the missing rows must be added
    // before EndTiffWrite.
    while (writer.nRows < m_pageInfo.nRows)
      AppendRow(writer, m_blankRow.data());
    writer.pFile->EndTiffWrite();
    writer.pFile.reset();
  }
  m_blankRow.clear();
  CPortPrinter::EndJob();
}

std::vector<std::string> CGroupFilePrinter::OutputFiles() const
{
  if (m_strGroupPath.empty())
    return {};
  std::vector<std::string> files{m_strGroupPath};
  for (int n = 1; n <= m_nChannels; ++n)
    files.push_back(ChannelFile(m_strStem, n));
  return files;
}

void CGroupFilePrinter::FreeBuffers()
{
  // Drops open writers without padding or EndTiffWrite, so a job whose files are wanted must go
  // through EndJob first.
  for (CHANNELWRITER& writer : m_aWriters)
    writer.pFile.reset();
  m_blankRow.clear();
  m_scratch.clear();
  CPortPrinter::FreeBuffers();
}
