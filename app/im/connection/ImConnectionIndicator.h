#pragma once

// The stage the user sees, and the grace windows that keep the connection banner from flashing:
// hidden through the first 6000 ms of the very first connection, the first 5000 ms of an outage
// and the 5000 ms after a lifecycle change. Every opening or closing of a window bumps
// connectionIndicatorRevision once; the windows read time from the scheduler's clock only.

#include "im/ImPart.h"
#include "im/connection/ImConnectionStage.h"

namespace yorb::im {

class ImTimer;

class ImConnectionIndicator : public ImPart {
public:
  using ImPart::ImPart;

  void setConnectionStage(ImConnectionStage stage);
  void updateConnectionGraceTimers(ImConnectionStage stage);
  bool isInConnectingGrace() const;
  bool isInReconnectGrace() const;
  bool isInLifecycleGrace();
  void openLifecycleGrace();
  void onServiceClosing() override;

private:
  struct Window {
    qint64& untilMs;
    ImTimer& timer;
    qint64 lengthMs;
    bool zeroWhenOver; // the lifecycle window forgets a deadline that has passed
  };
  Window connectingWindow();
  Window reconnectWindow();
  Window lifecycleWindow();
  void open(Window window);
  void arm(Window window);
  void close(Window window);
  void bumpRevision();
};

} // namespace yorb::im
