#pragma once

// CallController: the permanent call controller, holding the current call and the active voice
// calls by session. Until the voice calls are built this is its inert stand-in: created with no
// call, registered once per process as permanent, and doing nothing else.

#include <QObject>

namespace yorb::calls {

class CallController : public QObject {
  Q_OBJECT
public:
  explicit CallController(QObject* parent = nullptr) : QObject(parent) {}

  bool hasCurrentCall() const { return false; }
};

} // namespace yorb::calls
