#pragma once

// The local search page ("/local-search"): the search field in the bar with the "搜索" button,
// then the hint, the progress indicator, "未找到相关结果", or the session and message hits. Its
// texts are fixed Chinese literals.

#include <QProperty>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace yorb::im {
class ImService;
}
namespace yorb::contacts {
class FriendService;
}

namespace yorb::conversations {

class LocalSearchController;

class LocalSearchPage : public QWidget {
  Q_OBJECT
public:
  struct Hooks {
    // Unset: the chat page.
    std::function<void(QString sessionId, QString title, QString type)> openChat;
    // Unset: the root router.
    std::function<void(QString name, QVariant arguments)> navigate;
  };

  // `im` and `friends` may be null.
  LocalSearchPage(LocalSearchController& controller, im::ImService* im,
                  contacts::FriendService* friends, Hooks hooks = {}, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return field_; }
  // 0 loading, 1 the start hint, 2 no results, 3 the hits.
  int shownState() const;
  QWidget* listContent() const { return content_; }

private:
  void rebuild();
  void openChat(const QString& sessionId, const QString& title, const QString& type);

  LocalSearchController& controller_;
  im::ImService* im_;
  contacts::FriendService* friends_;
  Hooks hooks_;
  QLineEdit* field_;
  QStackedWidget* body_;
  QWidget* content_;
  QVBoxLayout* rows_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::conversations
