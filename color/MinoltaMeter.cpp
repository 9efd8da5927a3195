/*
 * Talks to a colorimeter over a serial port: Connect opens and sets up the port, starts the worker
 * and sends a query. The worker gathers bytes into lines and passes each to OnLine, which either
 * takes it as the answer to a white calibration or parses and publishes it as a measurement.
 * m_nAcknowledge links the two threads: WhiteCalibrate arms it and OnLine marks it answered.
 * Failures travel as a thrown integer 1 and end as a message box.
 */
#include "color/MinoltaMeter.h"

#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"

#include <cstring>

const char METER_DATA_ERROR[] = "测色仪数据有误";
const char METER_WHITE_FAILED[] = "白校准失败!";
// Warns that zero calibration needs absolute darkness and is seldom needed, then asks whether to
// go on.
const char METER_ZERO_QUESTION[] = "零校准必须在绝对黑环境下进行，一般不需进行此操作，要进行操作吗？";
const char METER_ZERO_FAILED[] = "零校准失败!";

namespace
{
const char QUERY[] = "??\r\n";
const char WHITE_REQUEST[] = "WM\r\n";
const char ZERO_REQUEST[] = "DM\r\n";
// The white tile's reference values, nine blanks first, 34 bytes.
const char WHITE_REFERENCE[] = "         L 98.46 a- 0.24 b+ 2.31\r\n";
// The array's size counts its closing zero, which is not sent, hence the minus 1.
static_assert(sizeof WHITE_REFERENCE - 1 == 34);
} // namespace

bool CMinoltaLineBuffer::Add(size_t count, const std::function<void(char*, int)>& onLine)
{
  m_nFill += count;
  size_t start = 0;
  for(size_t i = 0; i < m_nFill; ++i)
  {
    if(m_buffer[i] != '\n')
      continue;
    int length = static_cast<int>(i + 1 - start);
    m_bDropping = false;
    // The handler may write into the line (its terminator): give it a copy
    // so that the bytes behind it stay whole.
    char line[LINE_BYTES + 1];
    std::memcpy(line, m_buffer + start, static_cast<size_t>(length));
    // A line has at most 512 bytes, so the terminator lands at index 512 at worst, the extra byte
    // of the copy.
    line[length] = 0;
    onLine(line, length);
    start = i + 1;
  }
  if(start > 0)
  {
    std::memmove(m_buffer, m_buffer + start, m_nFill - start);
    m_nFill -= start;
  }
  // Full at this point means 512 bytes without a line feed. Emptying the buffer keeps Room() above
  // zero, without which Feed would loop forever.
  if(m_nFill == LINE_BYTES)
  {
    m_nFill = 0;
    bool first = !m_bDropping;
    m_bDropping = true;
    return first;
  }
  return false;
}

int CMinoltaLineBuffer::Feed(const char* bytes, size_t length, const std::function<void(char*, int)>& onLine)
{
  int drops = 0;
  while(length > 0)
  {
    // 1100 bytes without a line feed go in as 512, 512 and 76; the buffer is dropped twice, but
    // Add reports only the first, so the result is 1.
    size_t n = std::min(length, Room());
    std::memcpy(Tail(), bytes, n);
    bytes += n;
    length -= n;
    if(Add(n, onLine))
      ++drops;
  }
  return drops;
}

CMinoltaMeter::CMinoltaMeter() { m_strName = "Minolta_CR10"; }

// Disconnects while OnLine and m_nAcknowledge, which the worker uses, still exist; they are gone
// once the base destructor runs.
CMinoltaMeter::~CMinoltaMeter() { Disconnect(); }

double CMinoltaMeter::ParseNumber(const char* text)
{
  double sign = 1;
  for(const char* p = text; *p; ++p)
  {
    // The blank between sign and digits is skipped here: "- 0.24" sets the sign at '-', then reads
    // 0.24 and gives -0.24.
    if(*p >= '0' && *p <= '9')
      return sign * CLocaleStrtod(p);
    if(*p == '-')
      sign = -1;
  }
  throw 1;
}

void CMinoltaMeter::ParseLine(const char* line, double& L, double& a, double& b)
{
  double* values[3] = {&L, &a, &b};
  const char letters[3] = {'L', 'a', 'b'};
  // Collected apart first, so that a throw on a later letter leaves the caller's L, a and b
  // untouched.
  double read[3];
  for(int i = 0; i < 3; ++i)
  {
    const char* at = std::strchr(line, letters[i]);
    if(!at)
      throw 1;
    read[i] = ParseNumber(at + 1);
  }
  for(int i = 0; i < 3; ++i)
    *values[i] = read[i];
}

void CMinoltaMeter::OnLine(char* line, int length)
{
  if(length <= 0)
    return;
  line[length - 1] = 0;
  int expected = 0;
  // Only the change from 0 to 1 swallows a line, whatever it says. When idle (-1) or already
  // answered (1) the line is a measurement.
  if(m_nAcknowledge.compare_exchange_strong(expected, 1))
    return;
  METERRECORD record = GetRecord();
  try
  {
    ParseLine(line, record.samples[0].L, record.samples[0].a, record.samples[0].b);
  }
  catch(int)
  {
    Box(METER_DATA_ERROR);
    return;
  }
  ColorMeterSample& sample = record.samples[0];
  sample.nAutoDensityIndex = 0;
  sample.dAutoDensity = 0;
  for(double& density : sample.dDensity)
    density = 0;
  record.nCount = 1;
  record.bPaper = 0;
  PublishRecord(record);
}

void CMinoltaMeter::SetupPort()
{
  if(!m_port.ApplyMeterLineSettings())
    throw 1;
}

int CMinoltaMeter::Connect(const std::string&, const std::string& port)
{
  Disconnect();
  try
  {
    if(!m_port.Open(port))
      throw 1;
    SetupPort();
    if(!StartThread())
      throw 1;
    // Sent after the worker has started, so that it is there to read the reply.
    Write(QUERY, 4);
    return 1;
  }
  catch(int)
  {
    Box(LoadString(IDS_METER_CONNECT_FAILED));
    Disconnect();
    return 0;
  }
}

void CMinoltaMeter::ThreadProc()
{
  CMinoltaLineBuffer buffer;
  auto onLine = [this](char* line, int length) { OnLine(line, length); };
  while(m_wake.bRunning)
  {
    int waiting = m_port.BytesWaiting();
    if(waiting < 0)
      return;
    if(waiting > 0)
    {
      long n = m_port.Read(buffer.Tail(), std::min(buffer.Room(), static_cast<size_t>(waiting)));
      if(n < 0)
        return;
      if(buffer.Add(static_cast<size_t>(n), onLine))
        Box(METER_DATA_ERROR);
      // Looks for more bytes before waiting, as some may have come in while the lines were
      // handled.
      continue;
    }
    CSerialPort::WAITRESULT result = m_port.WaitEvent();
    if(result == CSerialPort::WAIT_HANGUP || result == CSerialPort::WAIT_FAILED)
      return;
  }
}

void CMinoltaMeter::WhiteCalibrate()
{
  CMeterMessages* messages = GetMeterMessages();
  bool done = false;
  // Armed before the request goes out; a quick answer would otherwise be parsed as a measurement.
  m_nAcknowledge = 0;
  try
  {
    Write(WHITE_REQUEST, 4);
    // With a backend this waits up to 11 × 10000 ms, 110 seconds; without one the looks follow
    // each other at once.
    for(int look = 0; look < WHITE_LOOKS && !done; ++look)
    {
      if(messages)
        messages->Pause(WHITE_LOOK_MS);
      if(m_nAcknowledge == 1)
      {
        Write(WHITE_REFERENCE, static_cast<int>(sizeof WHITE_REFERENCE - 1));
        done = true;
      }
    }
  }
  catch(int)
  {
    done = false;
  }
  if(!done)
    Box(METER_WHITE_FAILED);
  // Idle again, so that after a timeout the next line is not swallowed as an answer.
  m_nAcknowledge = -1;
}

void CMinoltaMeter::ZeroCalibrate()
{
  if(Box(METER_ZERO_QUESTION, METERBOX_YESNO) != IDYES)
    return;
  try
  {
    // No answer is awaited; only a failed write is reported.
    Write(ZERO_REQUEST, 4);
  }
  catch(int)
  {
    Box(METER_ZERO_FAILED);
  }
}
