#pragma once

// The page of "/settings/agent-notifications": one switch per agent event, loaded from and saved
// to the service through NotificationPrefsService. A switch moves only when the service confirmed
// the change; "approval_requested" is shown on and locked.

#include <QList>
#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace yorb::core {

class CircularProgressIndicator;
class NotificationPrefsService;
class SettingsSwitch;

class AgentNotificationSettingsPage : public QWidget {
  Q_OBJECT
public:
  // Without a service the page shows the empty text.
  explicit AgentNotificationSettingsPage(NotificationPrefsService* service,
                                         QWidget* parent = nullptr);

  // The switches in the order shown, by event key.
  QList<QPair<QString, SettingsSwitch*>> switches() const { return switches_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void fitCards();
  void follow();
  void rebuildRows();
  void flip(const QString& eventKey, SettingsSwitch* control, bool wanted);

  QPointer<NotificationPrefsService> service_;
  QStackedLayout* body_ = nullptr;
  CircularProgressIndicator* progress_ = nullptr;
  QLabel* empty_ = nullptr;
  QLabel* hint_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* progressPane_ = nullptr;
  QWidget* emptyPane_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QList<QWidget*> cards_;
  QList<QPair<QString, SettingsSwitch*>> switches_;
  QPropertyNotifier loadingFollower_;
};

} // namespace yorb::core
