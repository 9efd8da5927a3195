#include "color/ColorMeterFactory.h"

#include "tests/color/TestMeterMessages.h"
#include "tests/support/PtyPeer.h"

#include <gtest/gtest.h>

TEST(ColorMeterFactoryTest, OnlyExactTypeNamesMakeAMeter)
{
  TestMeterMessages messages;
  PtyPeer peer;
  ASSERT_TRUE(peer.Ok());
  for(const char* name : {"Manual", "eye_one", "minolta_cr-10", "Minolta_CR10", "Unknown"})
    EXPECT_EQ(CreateColorMeter(name, "Com1"), nullptr) << name;
  EXPECT_TRUE(messages.Boxes().empty()) << "nothing was tried";
  EXPECT_EQ(peer.Drain(), "");

  auto meter = CreateColorMeter("Minolta_CR-10", "Com1");
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->GetName(), "Minolta_CR10");
  EXPECT_TRUE(meter->IsRunning());
  EXPECT_EQ(peer.Receive(4), "??\r\n");
}

TEST(ColorMeterFactoryTest, EmptyNameAndPortComeFromTheTypesOwnSection)
{
  TestMeterMessages messages;
  PtyPeer peer;
  ASSERT_TRUE(peer.Ok());
  const std::string ini = peer.Dir().File("orvo.ini");
  WritePrivateProfileString("ColorMeter", "ColorMeterName", "Minolta_CR-10", ini.c_str());
  // A port key in the common section is not the type's port.
  WritePrivateProfileString("ColorMeter", "ColorMeterPort", "Com2", ini.c_str());
  WritePrivateProfileString("Minolta_CR-10", "ColorMeterPort", "Com1", ini.c_str());

  auto meter = CreateColorMeter("", "");
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(peer.Receive(4), "??\r\n");
  meter.reset();

  // An explicit port wins over the saved one: Com2 leads nowhere here, so
  // the connection fails with its one message and no meter comes back.
  WritePrivateProfileString("SerialPortDevices", "Com2", "/nonexistent/tty", ini.c_str());
  EXPECT_EQ(CreateColorMeter("", "Com2"), nullptr);
  EXPECT_EQ(messages.Boxes().size(), 1u);
}
