#pragma once

// The incoming webhooks of one chat, opened from the chat's menu: the list, creating one
// (permanent or with an expiry), the posting instructions and deleting.

#include "core/async/Task.h"
#include "settings/SessionWebhookClient.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace yorb::settings {

// What the dialog holds while it is open; closing it drops the list and the chosen expiry.
class SessionWebhooksPanel : public QWidget {
  Q_OBJECT
public:
  SessionWebhooksPanel(QString sessionId, std::function<void(http::HttpClient*)> bindHttpClient,
                       QWidget* parent = nullptr);

  bool loading() const { return loading_; }
  bool creating() const { return creating_; }
  bool permanent() const { return permanent_; }
  const std::optional<QDateTime>& expiry() const { return expiry_; }
  const QList<SessionWebhook>& webhooks() const { return webhooks_; }
  SessionWebhookClient* client() const { return client_; }
  QAbstractButton* permanentBox() const { return permanentBox_; }
  QPushButton* createButton() const { return create_; }
  QPushButton* expiryButton() const { return expiryButton_; }

  void setPermanent(bool permanent);
  void setExpiry(std::optional<QDateTime> expiry);
  core::Task<void> listSessionWebhooks();
  core::Task<void> createSessionWebhook();
  core::Task<void> deleteSessionWebhook(SessionWebhook hook);
  core::Task<void> pickWebhookExpiry();

private:
  void follow();
  void rebuildList();
  QWidget* entryWidget(const SessionWebhook& hook);

  QString sessionId_;
  SessionWebhookClient* client_;
  bool loading_ = true;
  bool creating_ = false;
  bool permanent_ = true;
  std::optional<QDateTime> expiry_;
  QList<SessionWebhook> webhooks_;
  QAbstractButton* permanentBox_;
  QPushButton* expiryButton_;
  QPushButton* create_;
  QStackedLayout* stack_;
  QVBoxLayout* list_;
};

// Opens the dialog for a chat; completes when it has closed.
core::Task<void> showSessionWebhooksDialog(const QWidget* context, QString sessionId,
                                           std::function<void(http::HttpClient*)> bindHttpClient);
// The help document in a scrollable dialog with copy and close.
core::Task<void> showWebhookHelpDialog(const QWidget* context, QString url);
// Copies the help document of the URL and says so.
void copyWebhookHelp(const QString& url);

} // namespace yorb::settings
