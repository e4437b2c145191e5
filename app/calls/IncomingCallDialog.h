#pragma once

// The incoming-call dialog, which the call controller opens itself when a call rings. The opener
// is process-wide and set by the start-up registration (the user interface supplies it); while
// none is set, no dialog opens and a ringing call simply stays ringing.

#include <functional>
#include <memory>

namespace yorb::calls {

class CallController;

// One open dialog; it may also have been closed by its own content.
class IncomingCallDialog {
public:
  virtual ~IncomingCallDialog() = default;
  virtual bool isOpen() const = 0;
  virtual void close() = 0;
};

// Opens the dialog over the application for `controller`'s ringing call; null when it could not
// be opened (no window yet).
using IncomingCallDialogOpener =
    std::function<std::unique_ptr<IncomingCallDialog>(CallController& controller)>;

void setIncomingCallDialogOpener(IncomingCallDialogOpener opener);
const IncomingCallDialogOpener& incomingCallDialogOpener();

} // namespace yorb::calls
