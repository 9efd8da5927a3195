// Seeds of the RIP file target, written by the program's own writer: a file
// with a preview and rows of runs and noise, one with a left margin and rows
// that pack to runs of 128, files without channels or rows, and a file of
// the old layout (no version line, no channel names).
#include "rip/PackBits.h"
#include "rip/RipFile.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<BYTE>;

Bytes WriteSeed(const fs::path& path, int width, int left, int rows, int channels, int preview, std::mt19937& rng)
{
  auto h = std::make_unique<CRipFileHeader>();
  h->m_strPrinter = "Group_File_Printer";
  h->m_strJobName = "20240102_101112";
  h->m_strMode = "360*360";
  h->m_dXRes = h->m_dYRes = 360;
  h->m_dWidth = width * 25.4 / 360;
  h->m_dHeight = rows * 25.4 / 360;
  h->m_nWidth = width;
  h->m_nLeft = left;
  h->m_nRows = rows;
  h->m_nChannels = channels;
  h->m_nPreviewWidth = preview;
  h->m_nPreviewHeight = preview;
  h->m_pPreview.resize(static_cast<std::size_t>(preview) * preview * 3);
  for (BYTE& b : h->m_pPreview)
    b = static_cast<BYTE>(rng());
  for (int c = 0; c < channels; ++c)
    h->m_strChannel[c] = "Ink" + std::to_string(c);
  const std::size_t rowBytes = static_cast<std::size_t>(h->RowBytes());
  CRipFile rip;
  rip.Open(path.string(), std::move(h));
  for (int i = 0; i < rows * channels; ++i)
  {
    Bytes row(rowBytes);
    for (std::size_t k = 0; k < rowBytes; ++k)
      row[k] = i % 3 == 0 ? static_cast<BYTE>(rng()) : (k / 40 % 2 ? 0xFF : 0);
    rip.WriteRow(row.data());
  }
  rip.FinishWrite();
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

void WriteRipSeeds(const std::function<void(const std::vector<std::string>&, const std::string&,
                                            const std::vector<BYTE>&)>& put,
                   const fs::path& work)
{
  std::mt19937 rng(114);
  const fs::path path = work / "seed.rip";
  put({"rip_file"}, "preview.rip", WriteSeed(path, 200, 0, 4, 4, 3, rng));
  put({"rip_file"}, "margin.rip", WriteSeed(path, 2000, 37, 2, 2, 0, rng));
  put({"rip_file"}, "no-channels.rip", WriteSeed(path, 64, 0, 3, 0, 1, rng));
  put({"rip_file"}, "no-rows.rip", WriteSeed(path, 64, 0, 0, 2, 0, rng));

  // The old layout: it starts with the printer name.
  std::string text = "OldPrinter\r\nJob\r\n360*360\r\n1\r\n360.000000\r\n360.000000\r\n1.000000\r\n"
                     "1.000000\r\n0.000000\r\n0.000000\r\n16\r\n2\r\n0\r\n0\r\n0\r\n0\r\n3\r\n";
  Bytes old(text.begin(), text.end());
  std::vector<std::uint32_t> lengths;
  for (int i = 0; i < 6; ++i)
  {
    const Bytes row = {static_cast<BYTE>(i * 40), static_cast<BYTE>(i % 2 ? 0xFF : i)};
    Bytes packed(PackBitsBound(row.size()));
    packed.resize(PackBitsEncode(row.data(), row.size(), packed.data()));
    old.insert(old.end(), packed.begin(), packed.end());
    lengths.push_back(static_cast<std::uint32_t>(packed.size()));
  }
  for (std::uint32_t n : lengths)
    for (int k = 0; k < 4; ++k)
      old.push_back(static_cast<BYTE>(n >> (8 * k)));
  put({"rip_file"}, "old.rip", old);
}
