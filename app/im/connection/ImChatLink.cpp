/*
 * Gives the auth side its view of the chat service, the counterpart of the link that serves the
 * other direction. Each call finds ImService in the registry and forwards to it; when it is
 * absent, queries answer empty or false and commands do nothing.
 */
#include "im/connection/ImChatLink.h"

#include "core/registry/ServiceRegistry.h"
#include "im/ImService.h"

namespace yorb::im {

namespace {

class RegistryChatLink final : public auth::AuthChatLink {
public:
  explicit RegistryChatLink(core::ServiceRegistry& registry) : registry_(registry) {}

  bool isRegistered() const override { return chat() != nullptr; }
  QString endpoint() const override {
    const ImService* im = chat();
    return im ? im->endpoint() : QString();
  }
  void setEndpoint(const QString& wsUrl) override {
    if (ImService* im = chat()) im->setEndpoint(wsUrl);
  }
  void sendReAuth() override {
    if (ImService* im = chat()) im->sendReAuth();
  }
  core::Task<core::Outcome<void>> reloadUserState() override {
    ImService* im = chat();
    // With no chat service there is no state to reload, so this counts as success and does not
    // fail the caller's flow.
    if (!im) co_return core::Outcome<void>::success();
    co_return co_await im->reloadUserState();
  }
  core::Task<void> resetForLogout() override {
    ImService* im = chat();
    if (!im) co_return;
    co_await im->resetForLogout();
  }
  bool isConnected() const override {
    const ImService* im = chat();
    return im && im->isConnected();
  }
  void reconnectIfConfigured() override {
    if (ImService* im = chat()) im->reconnectIfConfigured();
  }

private:
  // Looked up anew on each call, so this link can be built before ImService is registered.
  ImService* chat() const { return registry_.find<ImService>(); }

  core::ServiceRegistry& registry_;
};

} // namespace

// The caller owns the link alone, but the registry is only referenced and must live longer.
std::unique_ptr<auth::AuthChatLink> makeRegistryChatLink(core::ServiceRegistry& registry) {
  return std::make_unique<RegistryChatLink>(registry);
}

} // namespace yorb::im
