#pragma once

// The webhook integrations page ("/settings/webhook-integrations"): every incoming webhook of the
// user across their chats, each opening its chat, copying its instructions or deleting it.

#include "settings/SessionWebhookClient.h"

#include <QWidget>

#include <functional>

class QStackedLayout;
class QVBoxLayout;

namespace yorb::core {
class IconButton;
}

namespace yorb::settings {

class WebhookIntegrationsPage : public QWidget {
  Q_OBJECT
public:
  // How a row's title opens its chat (the chat route).
  using OpenChat = std::function<void(QString sessionId, QString title, QString type)>;

  WebhookIntegrationsPage(std::function<void(http::HttpClient*)> bindHttpClient,
                          OpenChat openChat = {}, QWidget* parent = nullptr);

  bool loading() const { return loading_; }
  const QList<WebhookIntegration>& entries() const { return entries_; }
  QList<QWidget*> rows() const;
  core::IconButton* refreshButton() const { return refresh_; }

  core::Task<void> listWebhookIntegrations();
  core::Task<void> deleteWebhookIntegration(WebhookIntegration entry);

private:
  void follow();
  void rebuildList();

  SessionWebhookClient* client_;
  OpenChat openChat_;
  bool loading_ = false;
  QList<WebhookIntegration> entries_;
  QStackedLayout* stack_;
  QWidget* listHost_;
  QVBoxLayout* list_;
  core::IconButton* refresh_;
};

} // namespace yorb::settings
