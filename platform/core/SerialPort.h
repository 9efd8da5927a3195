#pragma once
// CSerialPort: one serial line over POSIX termios, for instruments that talk
// text lines on a serial port (the colour meters).
//
// - Port names as the dialogs list them ("Com1", "Com2", "Com3", "USB") map
//   to device nodes through the profile section "SerialPortDevices" (key =
//   the port name); without a key they are /dev/ttyS0, /dev/ttyS1, /dev/ttyS2
//   and /dev/ttyUSB0. Any other name is taken as a device path.
// - The device is opened read-write, non-blocking, without becoming the
//   controlling terminal, and for this process alone (TIOCEXCL).
// - Writes wait for room at most 50 ms per byte plus 2000 ms in all, then
//   report what went out; reads take only what is waiting and never block.
// - WaitEvent blocks until bytes are waiting, the peer hangs up or another
//   thread calls Wake. A wake stays set until the port is opened again, so
//   every later wait returns at once: a worker that checks its running flag
//   between two waits cannot miss a stop.
//
// Threads: one thread reads and waits, another may write; Wake may be called
// from any thread at any time while the object lives. Open and Close belong to
// the owner while no other thread uses the port.
#include <cstddef>
#include <string>

struct termios;

class CSerialPort
{
public:
  enum WAITRESULT
  {
    WAIT_DATA,   // bytes are waiting
    WAIT_WOKEN,  // Wake was called
    WAIT_HANGUP, // the line is gone (peer closed, device removed)
    WAIT_FAILED  // the port is closed or poll failed
  };

  CSerialPort();
  ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // The device node of a port name, as described above.
  static std::string DeviceForPort(const std::string& portName);

  // Opens the device of portName (closing what was open). False on failure,
  // errno kept.
  bool Open(const std::string& portName);
  bool IsOpen() const { return m_fd >= 0; }
  void Close();
  int GetHandle() const { return m_fd; }

  // Raw line at 9600 baud, 7 data bits, even parity checked, 2 stop bits,
  // RTS/CTS handshake, no XON/XOFF; the other settings stay as the port had
  // them. False when the settings cannot be read or written.
  bool ApplyMeterLineSettings();
  // The change ApplyMeterLineSettings makes, on a copy of the settings.
  static void MakeMeterLineSettings(termios& tio);

  // Sends up to length bytes within the write time-out; returns how many went
  // out (0 to length), -1 on a failure of the port.
  long Write(const void* bytes, size_t length);
  // Bytes waiting to be read, -1 on failure.
  int BytesWaiting() const;
  // Reads at most size of the waiting bytes; 0 when none wait, -1 on failure.
  long Read(void* buffer, size_t size);
  WAITRESULT WaitEvent();
  void Wake();

  // Write time-out: WRITE_MS_PER_BYTE per byte plus WRITE_CONSTANT_MS.
  static constexpr int WRITE_MS_PER_BYTE = 50;
  static constexpr int WRITE_CONSTANT_MS = 2000;

private:
  int m_fd = -1;
  int m_wakeFd = -1; // eventfd, lives as long as the object
};
