// Fuzz target: the selector file of error diffusion ("EDPar.txt",
// CErrorDiffusion::Init), binary data read from beside the program.
//
// The input as it is: a file shorter than the 65,536 bytes the selector
// reaches is refused with a file exception and leaves the object as it was.
// The input repeated to full length: any selector bytes diffuse a small
// image (its levels taken from the input too) into dots of 0 and 1 only, in
// bands and by all three kinds of rows, and full ink prints everywhere.
#include "fuzz/FuzzSupport.h"

#include "halftone/ErrorDiffusion.h"

#include <string>
#include <vector>

using namespace fuzzsupport;

ORVO_FUZZ_TARGET(selector_file)
{
  if (size > 2 * static_cast<std::size_t>(CErrorDiffusion::PARAMETER_BLOCK))
    return 0;
  static const std::string path = PrivatePath(CErrorDiffusion::PARAMETER_FILE);
  WriteFile(path, data, size);
  CErrorDiffusion ed;
  ed.SetParameterFile(path);
  const bool accepted = Accepts([&] { ed.Init(7, nullptr); }, {});
  Check(accepted == (size >= static_cast<std::size_t>(CErrorDiffusion::SELECTOR_USED)),
        "the selector file's length decides its acceptance");
  Check(ed.GetWidth() == (accepted ? 7 : 0), "a refused file changed the object");
  if (size == 0)
    return 0;

  std::vector<std::uint8_t> full(2 * static_cast<std::size_t>(CErrorDiffusion::PARAMETER_BLOCK));
  for (std::size_t i = 0; i < full.size(); ++i)
    full[i] = data[i % size];
  WriteFile(path, full.data(), full.size());
  const int width = 5 + data[0] % 60;
  short table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = static_cast<short>(data[static_cast<std::size_t>(i) % size] * 11 - 100);
  ed.Init(width, table);

  const int rows = 24;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * rows);
  std::vector<unsigned short> levels(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i)
  {
    bytes[i] = data[(i * 7 + 3) % size];
    levels[i] = static_cast<unsigned short>(data[i % size] * 257u + data[(i + 1) % size]);
  }
  ed.HalftoneRows(bytes.data(), width, width, 10, data[size / 2] % (width + 2) - 1);
  ed.HalftoneRows(bytes.data() + 10 * width, width, width, rows - 10, 0);
  ed.HalftoneLevelRows(levels.data(), width, width, rows, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    Check(levels[i] <= 1, "a level row element that is neither dot nor none");
  for (std::size_t i = 10 * static_cast<std::size_t>(width); i < bytes.size(); ++i)
    Check(bytes[i] <= 1, "a row element that is neither dot nor none");

  CErrorDiffusion full255;
  full255.SetParameterFile(path);
  full255.Init(width, nullptr);
  std::vector<unsigned char> ink(static_cast<std::size_t>(width) * 6, 255);
  full255.HalftoneGrayRows(ink.data(), width, 6);
  for (unsigned char v : ink)
    Check(v == 255, "full ink that does not print");
  return 0;
}
