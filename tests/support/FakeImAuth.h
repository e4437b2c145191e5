/*
 * Answers come straight from public fields, and calls leave counts or arguments behind for
 * checking. The fields are independent except where logout() clears signedIn, which also makes
 * currentUserId() empty, and where resetToLogin() changes route.
 */
#pragma once

// The chat service's view of a signed-in session, scripted by the test: what it answers and
// what it was asked to do.

#include "im/connection/ImAuthLink.h"

#include <deque>
#include <vector>

namespace yorb::test {

class FakeImAuth : public im::ImAuthLink {
public:
  bool registered = true;
  bool signedIn = true;
  QString userId = QStringLiteral("1001");
  QString token = QStringLiteral("token-1");
  bool tokenValid = true;
  std::deque<http::TokenRefreshStatus> refreshResults; // then `ready`
  std::vector<bool> refreshForced;
  bool freshToken = true;
  int ensureFreshCalls = 0;
  int unauthorizedCalls = 0;
  int logoutCalls = 0;
  std::vector<qint64> expiryUpdates;
  QString route = QStringLiteral("/home");
  int loginResets = 0;

  bool isRegistered() const override { return registered; }
  bool isSignedIn() const override { return signedIn; }
  std::optional<QString> currentUserId() const override {
    return signedIn ? std::optional<QString>(userId) : std::nullopt;
  }
  QString accessToken() const override { return token; }
  bool hasValidAccessToken(qint64) const override { return tokenValid; }
  // Takes one scripted result per run, front first, and gives `ready` once the queue is empty:
  // with two queued, the third run is `ready`. The token and tokenValid stay as they were,
  // whatever the result.
  core::Task<http::TokenRefreshStatus> refreshTokenIfNeeded(bool force) override {
    refreshForced.push_back(force);
    http::TokenRefreshStatus status = http::TokenRefreshStatus::ready;
    if (!refreshResults.empty()) {
      status = refreshResults.front();
      refreshResults.pop_front();
    }
    co_return status;
  }
  core::Task<bool> ensureFreshToken() override {
    ++ensureFreshCalls;
    co_return freshToken;
  }
  // Only counts; the session stays signed in.
  void handleUnauthorized() override { ++unauthorizedCalls; }
  // userId, token and tokenValid keep their values, so hasValidAccessToken() can still be true
  // afterwards.
  core::Task<void> logout() override {
    ++logoutCalls;
    signedIn = false;
    co_return;
  }
  void updateAccessExpiry(qint64 seconds) override { expiryUpdates.push_back(seconds); }
  QString currentRoute() const override { return route; }
  void resetToLogin() override {
    ++loginResets;
    route = QStringLiteral("/login");
  }
};

} // namespace yorb::test
