#pragma once

// One transfer strip of the remote file browser: what moves now ("3/5: name") over its bar, with
// a cancel button where the transfer can be cancelled. Hidden while nothing moves.

#include <QWidget>

class QProgressBar;
class QPushButton;

namespace yorb::core {
class ThemedLabel;
}

namespace yorb::connector {

class RemoteFileTransferStrip : public QWidget {
  Q_OBJECT
public:
  // `name` names the strip; its cancel button (only `cancellable` strips have one) is
  // name+"Cancel".
  RemoteFileTransferStrip(const QString& name, bool cancellable, QWidget* parent = nullptr);

  // Null on a strip without one.
  QPushButton* cancelButton() const { return cancel_; }
  // Shows the strip while `moving`; a fraction of 0 is an undetermined bar.
  void showProgress(bool moving, const QString& text, double fraction, bool cancelEnabled = true);

private:
  core::ThemedLabel* text_;
  QPushButton* cancel_ = nullptr;
  QProgressBar* bar_;
};

} // namespace yorb::connector
