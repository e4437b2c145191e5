#pragma once

// QrCardState: what the group QR card and the personal QR card hold and do. Both load a code from
// the service, show the QR of its share link, and save the drawn QR box as a PNG file (the group
// card also copies the link). The card widget owns its state, so a load or a save that is still
// running when the card closes ends with it and changes nothing on screen.
//
// The code services lie above this floor: the composition root hands in the fetch; the card hands
// in the capture of its QR box.

#include "core/async/Outcome.h"
#include "core/async/Task.h"

#include <QByteArray>
#include <QObject>
#include <QProperty>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::contacts {

// A loaded code: the code itself (group cards show it) and the link the QR carries.
struct QrCardCode {
  QString code;
  QString shareUrl;

  bool operator==(const QrCardCode&) const = default;
};

// The drawn QR code: its side and quiet margin in logical pixels.
inline constexpr int kQrCardCodeSide = 220;
inline constexpr int kQrCardCodeMargin = 10;
// The white box's inner margin around the code.
inline constexpr int kQrCardBoxPadding = 14;

// The session id trimmed, every run of characters outside A-Z, a-z, 0-9, "_" and "-" made one
// "_"; "group" when nothing is left.
QString groupQrFileName(const QString& sessionId);
// The device pixel ratio a capture renders at: the screen's, held to 1..4.
qreal qrCaptureRatio(qreal devicePixelRatio);

class QrCardState : public QObject {
  Q_OBJECT
public:
  enum class Kind { group, personal };

  struct Environment {
    // The card's code; none when the service refused or failed.
    std::function<core::Task<std::optional<QrCardCode>>()> fetch;
    // The QR box as PNG bytes; none when it cannot be drawn. Set by the card.
    std::function<std::optional<QByteArray>()> capture;
    // Stores the bytes under the name and gives the path; unset: the output directory.
    std::function<core::Outcome<QString>(const QByteArray&, const QString&)> write;
    // Unset: the application's toasts.
    std::function<void(const QString&, bool)> toast;
    // Unset: the system clipboard.
    std::function<void(const QString&)> copyText;
    // Milliseconds since the epoch; unset: the wall clock.
    std::function<qint64()> nowMs;
  };

  QrCardState(Kind kind, Environment environment, QString sessionId = {}, QString groupName = {},
              QObject* parent = nullptr);

  Kind kind() const { return kind_; }
  Environment& environment() { return env_; }
  const QString& sessionId() const { return sessionId_; }
  const QString& groupName() const { return groupName_; }

  QProperty<bool> loading{true};
  QProperty<bool> downloading{false};
  QProperty<std::optional<QrCardCode>> code;

  // The loaded share link, trimmed; "" without one.
  QString shareUrl() const;
  bool hasShareUrl() const { return !shareUrl().isEmpty(); }
  // "group_qr_<stem>_<ms>.png" or "friend_qr_<ms>.png".
  QString imageFileName(qint64 ms) const;

  // Fetches the code; stores it (or none) and ends loading in one change.
  core::Task<void> loadQrCode();
  // The retry button: loading again.
  void retry();
  // Puts the share link on the clipboard with a toast; nothing without a link.
  void copyLink();
  // Captures the QR box and saves it; a press while a save runs does nothing.
  core::Task<void> downloadImage();

Q_SIGNALS:
  void changed();

private:
  void toast(const QString& text, bool isError) const;
  QString failureText() const;

  Kind kind_;
  Environment env_;
  QString sessionId_;
  QString groupName_;
  qint64 loadGeneration_ = 0;
};

} // namespace yorb::contacts
