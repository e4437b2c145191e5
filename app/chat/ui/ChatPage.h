#pragma once

// The page of the chat route: the header, the visitor banner, the message list with its tap
// catcher and the composer area, over the chat background and under the file-drop overlay. It
// holds no conversation state: it reads the controller and tells it what the user did.

#include "chat/ChatKeyboard.h"
#include "chat/ChatMessageMenu.h"
#include "chat/ui/ChatMenuSheet.h"

#include "core/images/NetworkImageSlot.h"

#include <QColor>
#include <QPropertyNotifier>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace yorb::chat {

class ChatAppBar;
class ChatComposerArea;
class ChatController;
class ChatMessageListView;

class ChatPage : public QWidget, public ChatInsetView {
  Q_OBJECT
public:
  explicit ChatPage(ChatController& controller, QWidget* parent = nullptr);
  ~ChatPage() override;

  ChatAppBar* appBar() const { return appBar_; }
  ChatMessageListView* messageList() const { return list_; }
  QLabel* visitorBanner() const { return visitor_; }
  QWidget* tapCatcher() const { return tapCatcher_; }
  ChatComposerArea* composerArea() const { return composer_; }
  ChatController& controller() const { return c_; }

  // The back gesture: in selection mode it ends the selection and stays (false); otherwise the
  // draft is written at once and the page is popped (true).
  bool handleBack();
  // The message menu of a message: the entries that apply to it; nothing when none applies or a
  // menu is open.
  void showMessageMenu(int messageIndex);
  // What the message menu calls outside the chat's logic; the page fills the sheet, the
  // confirmation and the clipboard itself and keeps what is given for the rest.
  // The chat info (the header's avatar) and a sender's profile (a bubble's avatar).
  void setOpenChatInfo(std::function<void()> open) { openChatInfo_ = std::move(open); }
  void setOpenSenderProfile(std::function<void(const im::MessageModel&)> open) {
    openSenderProfile_ = std::move(open);
  }
  // The chat's incoming webhooks (the menu's webhooks entry).
  void setOpenWebhooks(std::function<void(const QString& sessionId)> open) {
    menuHooks_.openWebhooks = std::move(open);
  }
  // What the chat menu reaches outside the chat (favourites, webhooks).
  void setChatMenuHooks(ChatMenuHooks hooks) { menuHooks_ = std::move(hooks); }
  // The turn's audit detail (an own message's audit badge).
  void setOpenTurnAuditDetail(std::function<void(const im::MessageModel&)> open) {
    openTurnAuditDetail_ = std::move(open);
  }
  QWidget* dropOverlay() const { return dropOverlay_; }
  // The desktop has no on-screen keyboard: the window's bottom inset is always 0.
  double bottomViewInset() const override { return 0.0; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void dragEnterEvent(QDragEnterEvent*) override;
  void dragLeaveEvent(QDragLeaveEvent*) override;
  void dropEvent(QDropEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  void refreshVisitorBanner();
  void placeTapCatcher();
  void connectComposer();

  ChatController& c_;
  ChatAppBar* appBar_;
  QLabel* visitor_;
  ChatMessageListView* list_;
  QWidget* tapCatcher_;
  QWidget* dropOverlay_;
  std::function<void()> openChatInfo_;
  ChatMenuHooks menuHooks_;
  std::function<void(const im::MessageModel&)> openSenderProfile_;
  std::function<void(const im::MessageModel&)> openTurnAuditDetail_;
  ChatComposerArea* composer_;
  std::vector<QPropertyNotifier> notifiers_;
  // The background picture over the background colour, loaded when the style names one.
  core::NetworkImageSlot backgroundImage_;
  QString backgroundImageUrl_;
  void followBackgroundImage();
  QColor backgroundColor() const;
  bool showsBackgroundImage() const;
  void refreshBackground();
};

} // namespace yorb::chat
