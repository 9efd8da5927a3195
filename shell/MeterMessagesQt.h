#pragma once
// The colour meters' message service on the toolkit: posted calls go through
// the application's event queue, boxes are the application's message boxes,
// and a pause waits with the wait cursor while events keep running (input
// aside, so the user cannot start a second command meanwhile).
#include "color/MeterMessages.h"

class CQtMeterMessages : public CMeterMessages
{
public:
  bool IsUiThread() const override;
  void Post(std::function<void()> call) override;
  int ShowBox(const std::string& text, UINT type) override;
  void Pause(int milliseconds) override;
};

// Start-up installs the service, shut-down removes it (before the
// application object goes).
void InstallQtMeterMessages();
void RemoveQtMeterMessages();
