/*
 * Checks the serial port class against a pseudo-terminal: how port names become device paths, what
 * the meter settings change in a termios, and how reads, writes, waits and wake-ups behave. A
 * PtyPeer holds the far end of the line, and its profile makes Com1 mean the slave side, so it has
 * to exist before a test opens Com1. Tests that exchange bytes apply the line settings after
 * opening, since a terminal in its normal mode would translate or hold back what is sent.
 */
#include "platform/core/SerialPort.h"

#include "tests/support/PtyPeer.h"

#include <gtest/gtest.h>
#include <termios.h>

TEST(SerialPortTest, PortNamesMapThroughTheProfileWithDeviceDefaults)
{
  PtyPeer peer;
  ASSERT_TRUE(peer.Ok());
  // Com1 takes its device from the peer's profile. Com2 and Com3 fall back to the serial device
  // numbered one lower, and a full path passes unchanged.
  struct
  {
    const char* name;
    std::string device;
  } cases[] = {
    {"Com1", peer.SlaveName()}, {"Com2", "/dev/ttyS1"}, {"Com3", "/dev/ttyS2"},
    {"USB", "/dev/ttyUSB0"},    {"/dev/ttyACM0", "/dev/ttyACM0"},
  };
  for(const auto& c : cases)
    EXPECT_EQ(CSerialPort::DeviceForPort(c.name), c.device) << c.name;
  // Away from the peer's profile Com1 gets its default too, which shows that the first case came
  // from the profile.
  SetProfilePath("");
  EXPECT_EQ(CSerialPort::DeviceForPort("Com1"), "/dev/ttyS0");
}

TEST(SerialPortTest, MeterLineSettingsAreRawAndKeepTheOtherSettings)
{
  termios tio{};
  // The start values contradict the wanted ones: 8 bits instead of 7, odd parity chosen but not
  // enabled, software flow control on. HUPCL and IGNPAR are set to show that other bits survive.
  tio.c_cflag = CS8 | PARODD | HUPCL;
  tio.c_iflag = IXON | IXOFF | ICRNL | IGNPAR;
  tio.c_lflag = ICANON | ECHO | ISIG;
  tio.c_oflag = OPOST;
  CSerialPort::MakeMeterLineSettings(tio);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B9600));
  // CSIZE covers more than one bit, so the whole field is compared; adding CS7 without clearing
  // the old size would leave CS8.
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  EXPECT_EQ(tio.c_cflag & (PARENB | PARODD), static_cast<tcflag_t>(PARENB)) << "even parity";
  EXPECT_TRUE(tio.c_iflag & INPCK);
  EXPECT_TRUE(tio.c_cflag & CSTOPB);
  EXPECT_TRUE(tio.c_cflag & CRTSCTS);
  EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF));
  EXPECT_EQ(tio.c_cc[VSTART], 0x11);
  EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
  EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(tio.c_oflag & OPOST);
  EXPECT_FALSE(tio.c_iflag & ICRNL) << "a carriage return must arrive as it was sent";
  EXPECT_TRUE(tio.c_cflag & HUPCL) << "settings outside the line parameters stay";
  EXPECT_TRUE(tio.c_iflag & IGNPAR);

  // On a terminal device: a pseudo-terminal keeps 8 bits without parity
  // whatever it is told, so only the settings it stores are read back.
  PtyPeer peer;
  ASSERT_TRUE(peer.Ok());
  CSerialPort port;
  ASSERT_TRUE(port.Open("Com1"));
  ASSERT_TRUE(port.ApplyMeterLineSettings());
  termios applied{};
  ASSERT_EQ(tcgetattr(port.GetHandle(), &applied), 0);
  EXPECT_EQ(cfgetospeed(&applied), static_cast<speed_t>(B9600));
  EXPECT_TRUE(applied.c_cflag & CSTOPB);
  EXPECT_TRUE(applied.c_cflag & CRTSCTS);
  EXPECT_TRUE(applied.c_iflag & INPCK);
  EXPECT_FALSE(applied.c_iflag & (IXON | IXOFF));
  EXPECT_FALSE(applied.c_lflag & ICANON);
  // A pseudo-terminal that keeps its 8 bits is still a usable line, also when
  // the settings are applied again (a second connection).
  EXPECT_TRUE(port.ApplyMeterLineSettings());
  CSerialPort again;
  port.Close();
  ASSERT_TRUE(again.Open("Com1"));
  EXPECT_TRUE(again.ApplyMeterLineSettings());
}

TEST(SerialPortTest, BytesTravelBothWaysUntranslatedAndReadsTakeOnlyWhatWaits)
{
  PtyPeer peer;
  ASSERT_TRUE(peer.Ok());
  CSerialPort port;
  ASSERT_TRUE(port.Open("Com1"));
  ASSERT_TRUE(port.ApplyMeterLineSettings());

  EXPECT_EQ(port.Write("??\r\n", 4), 4);
  EXPECT_EQ(peer.Receive(4), "??\r\n");

  char buffer[64];
  EXPECT_EQ(port.BytesWaiting(), 0);
  EXPECT_EQ(port.Read(buffer, sizeof buffer), 0) << "a read with nothing waiting returns at once";

  peer.Send("L 1\r\n");
  // The wait comes before the count, as the peer's bytes may take a moment to arrive. Of the five,
  // the first read takes 3 and the second, though it offers 64, gets the remaining 2.
  EXPECT_EQ(port.WaitEvent(), CSerialPort::WAIT_DATA);
  EXPECT_EQ(port.BytesWaiting(), 5);
  EXPECT_EQ(port.Read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "L 1");
  EXPECT_EQ(port.Read(buffer, sizeof buffer), 2);
  EXPECT_EQ(std::string(buffer, 2), "\r\n");
}

TEST(SerialPortTest, WaitEndsForAWakeThatStaysAndForAHangUp)
{
  PtyPeer peer;
  ASSERT_TRUE(peer.Ok());
  CSerialPort port;
  ASSERT_TRUE(port.Open("Com1"));
  // The wake comes before any wait has begun and must still end the first one.
  port.Wake();
  EXPECT_EQ(port.WaitEvent(), CSerialPort::WAIT_WOKEN);
  EXPECT_EQ(port.WaitEvent(), CSerialPort::WAIT_WOKEN) << "a stop must not be missed by a later wait";

  ASSERT_TRUE(port.Open("Com1"));
  ASSERT_TRUE(port.ApplyMeterLineSettings());
  peer.Send("x");
  EXPECT_EQ(port.WaitEvent(), CSerialPort::WAIT_DATA) << "opening again forgets the old wake";

  char c;
  // The byte is taken first, so that the next wait has only the hang-up to report.
  EXPECT_EQ(port.Read(&c, 1), 1);
  peer.HangUp();
  EXPECT_EQ(port.WaitEvent(), CSerialPort::WAIT_HANGUP);
}

TEST(SerialPortTest, ClosedOrMissingPortsFailWithoutBlocking)
{
  PtyPeer peer;
  WritePrivateProfileString("SerialPortDevices", "Com2", "/nonexistent/tty", peer.Dir().File("orvo.ini").c_str());
  CSerialPort port;
  EXPECT_FALSE(port.Open("Com2"));
  // The profile exists by now, so this open is refused for what the file is, not because it is
  // missing.
  EXPECT_FALSE(port.Open(peer.Dir().File("orvo.ini"))) << "not a terminal";
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.Write("a", 1), -1);
  EXPECT_EQ(port.WaitEvent(), CSerialPort::WAIT_FAILED);
  EXPECT_FALSE(port.ApplyMeterLineSettings());
}
