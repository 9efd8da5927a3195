#pragma once
// A printer for the colour-data tests: a profile file of the test's own that
// names the printer, and a printer factory that makes it with the ink names
// and used marks its section holds. Each test runs in a process of its own,
// so the profile path and the factory are the test's alone.
#include "color/ColorData.h"
#include "platform/core/Profile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class PrinterFixture : public ::testing::Test
{
protected:
  static constexpr const char* kPrinter = "TestPrinter";

  void SetUp() override
  {
    SetProfilePath(m_dir.File("orvo.ini"));
    UsePrinter(kPrinter);
    m_oldFactory = SetPrinterInksFactory(&MakeDevice);
  }
  void TearDown() override { SetPrinterInksFactory(m_oldFactory); }

  // Names the current printer (any name starting with kPrinter is one the
  // factory makes), with inks C, M, Y, K and K as the text ink.
  void UsePrinter(const std::string& name)
  {
    m_printer = name;
    WriteProfileString("DigitalPrinter", "PrinterName", name.c_str());
    WriteProfileString(name.c_str(), "TextColorInkNo", "3");
    SetInks({"C", "M", "Y", "K"});
  }

  // The printer's channels: one ink name each, all used unless unused names
  // them (by index).
  void SetInks(const std::vector<std::string>& names, const std::vector<int>& unused = {})
  {
    WriteProfileString(m_printer.c_str(), "ChannelCount", std::to_string(names.size()).c_str());
    for (std::size_t i = 0; i < names.size(); ++i)
    {
      const std::string n = std::to_string(i);
      WriteProfileString(m_printer.c_str(), ("InkName" + n).c_str(), names[i].c_str());
      bool used = std::find(unused.begin(), unused.end(), static_cast<int>(i)) == unused.end();
      WriteProfileString(m_printer.c_str(), ("InkUsed" + n).c_str(), used ? "1" : "0");
    }
  }

  std::string WriteText(const std::string& name, const std::string& text)
  {
    std::string path = m_dir.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  static std::string ReadText(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TempDir m_dir;
  std::string m_printer;

private:
  // The device of the printer the profile names; none for any other name.
  static std::unique_ptr<CPrinterInks> MakeDevice()
  {
    std::string name = GetProfileString("DigitalPrinter", "PrinterName", "");
    if (name.rfind(kPrinter, 0) != 0)
      return nullptr;
    auto device = std::make_unique<CPrinterInks>(name, GetProfileInt(name.c_str(), "ChannelCount", 0));
    device->LoadInkTable();
    return device;
  }

  PrinterInksFactory m_oldFactory = nullptr;
};
