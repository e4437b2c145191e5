#pragma once

// QrScanActions: the scan entry of the home shell (the conversations tab's add menu). It opens the
// scanner and hands the scanned text on: a login code of another device to its confirmation,
// anything else to the share links of DeepLinkService; every outcome is a toast.

#include "conversations/QrLoginScanHandler.h"
#include "core/async/Task.h"

#include <QObject>
#include <QString>

#include <functional>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::conversations {

// The desktop asks for no camera or picture permission: always granted.
core::Task<bool> ensureScannerPermission();

class QrScanActions : public QObject {
  Q_OBJECT
public:
  // Opens the scanner and gives the scanned text; empty when the user left it.
  using OpenScanner = std::function<core::Task<QString>()>;

  explicit QrScanActions(core::ServiceRegistry& registry, QObject* parent = nullptr);

  // The screens set these when they start; without a scanner a scan does nothing.
  void setOpenScanner(OpenScanner open) { openScanner_ = std::move(open); }
  bool hasOpenScanner() const { return bool(openScanner_); }
  void setConfirmPrompt(QrLoginScanHandler::ConfirmPrompt prompt) {
    confirmPrompt_ = std::move(prompt);
  }

  // The whole flow; completes when it is over.
  core::Task<void> scanQrCode();
  // The scanned text after the scanner closed.
  core::Task<void> dispatchScannedText(QString text);

private:
  core::ServiceRegistry& registry_;
  OpenScanner openScanner_;
  QrLoginScanHandler::ConfirmPrompt confirmPrompt_;
};

} // namespace yorb::conversations
