/*
 * Keeps the process-wide opener in a function-local static, constructed empty at first use;
 * setting replaces it whole.
 */
#include "calls/IncomingCallDialog.h"

namespace yorb::calls {

namespace {
// Being local, it exists even for a caller in another file's static initialisation.
IncomingCallDialogOpener& openerSlot() {
  static IncomingCallDialogOpener opener;
  return opener;
}
} // namespace

void setIncomingCallDialogOpener(IncomingCallDialogOpener opener) {
  openerSlot() = std::move(opener);
}

const IncomingCallDialogOpener& incomingCallDialogOpener() {
  return openerSlot();
}

} // namespace yorb::calls
