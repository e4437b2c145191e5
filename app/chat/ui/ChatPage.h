#pragma once

// The page of the chat route: the header, the visitor banner, the message list with its tap
// catcher and the composer area, over the chat background. It holds no conversation state: it
// reads the controller and tells it what the user did.

#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QLabel;

namespace yorb::chat {

class ChatAppBar;
class ChatComposerArea;
class ChatController;
class ChatMessageListView;

class ChatPage : public QWidget {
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
  // The message menu of a message: copy, reply and multi-select as they apply; nothing when none
  // applies or a menu is open.
  void showMessageMenu(int messageIndex);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  void refreshVisitorBanner();
  void placeTapCatcher();

  ChatController& c_;
  ChatAppBar* appBar_;
  QLabel* visitor_;
  ChatMessageListView* list_;
  QWidget* tapCatcher_;
  ChatComposerArea* composer_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::chat
