#pragma once

// The full-page hint shown while files are dragged over the chat page: a bordered box with a file
// icon and the drop hint. It never takes pointer input.

#include <QPropertyNotifier>
#include <QWidget>

#include <optional>

namespace yorb::chat {

class ChatController;

class FileDropOverlay : public QWidget {
  Q_OBJECT
public:
  explicit FileDropOverlay(ChatController& controller, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  ChatController& c_;
  std::optional<QPropertyNotifier> notifier_;
};

} // namespace yorb::chat
