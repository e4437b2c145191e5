#pragma once

// One session in the sheet of a conversation's threads: a view around the content builder that
// builds it again whenever something the content shows may have changed (the live session list,
// stream previews, agent output states, active voice calls). The tile's own fields never change.

#include "records/SessionModel.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <functional>
#include <vector>

namespace yorb::core {
class ServiceRegistry;
}
namespace yorb::im {
class ImService;
}

namespace yorb::conversations {

class ConversationListController;

class ConversationThreadTile : public QWidget {
  Q_OBJECT
public:
  // Builds the content of a tile (the sheet's); it reads the session through currentSession().
  using ContentBuilder = std::function<QWidget*(ConversationThreadTile& tile, QWidget* parent)>;

  ConversationThreadTile(core::ServiceRegistry& registry, im::ImService& im,
                         ConversationListController& controller, im::SessionModel session,
                         std::function<void(const im::SessionModel&)> onTap, ContentBuilder content,
                         QWidget* parent = nullptr);

  const QString& sessionId() const { return sessionId_; }
  ConversationListController& controller() const { return controller_; }
  const im::SessionModel& session() const { return session_; }
  void tap(const im::SessionModel& shown) const;
  // The session as the live list has it, else the snapshot the sheet made the tile with.
  im::SessionModel currentSession() const;
  int builds() const { return builds_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void rebuild();
  void rebuildLater();

  im::ImService& im_;
  ConversationListController& controller_;
  QString sessionId_;
  im::SessionModel session_;
  std::function<void(const im::SessionModel&)> onTap_;
  ContentBuilder content_;
  QPointer<QWidget> shown_;
  int builds_ = 0;
  bool pending_ = false;
  // A press on the content holds its rebuild until the release, so the press is not lost.
  bool pressed_ = false;
  bool dueAfterRelease_ = false;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::conversations
