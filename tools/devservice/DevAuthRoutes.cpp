// Sign-in, token refresh, sign-out and the own profile.
#include "DevContext.h"

namespace yorb::devservice {

namespace {

const QString kApi = QStringLiteral("/v1");

} // namespace

// Shared by login and refresh, so both answers have the same shape. Of the account only its user
// object goes out, the one the profile route returns too.
Json grantJson(const DevContext& context, const DevTokenGrant& grant, const DevAccount& account) {
  Json data{{"access_token", toStd(grant.accessToken)},
            {"refresh_token", toStd(grant.refreshToken)},
            {"expires_in", grant.expiresInS},
            {"user", account.user}};
  // The client stores the socket endpoint only when the grant names a region.
  if (!context.state.region().isEmpty()) {
    data["region"] = toStd(context.state.region());
    data["ws_endpoint"] = toStd(context.wsEndpoint());
  }
  return data;
}

// Returns null and fills rejection when the bearer token matches no account; on success rejection
// is left untouched. It is written without a null check, so callers must pass a real reply.
const DevAccount* DevContext::authorize(const HttpCall& call, HttpReply* rejection) const {
  const DevAccount* account = state.accountForAccessToken(call.bearerToken());
  if (!account)
    *rejection = HttpReply::fail(401, codes::kUnauthorized, QStringLiteral("unauthorized"));
  return account;
}

// The handlers keep a reference to the context, which must outlive the routes.
void registerAuthRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();

  routes.add("POST", kApi + "/auth/login", [&context](const HttpCall& call) {
    // Without a JSON object the iterator is set to end() and no lookup is made. The condition
    // below tests for end() before it dereferences, so its order has to stay.
    const auto password = call.hasJsonObject() ? call.json.find("password") : call.json.end();
    const QString account = jsonText(call.json, "account");
    // Trimming serves only to refuse a blank account; findByLogin receives the text as sent.
    if (!call.hasJsonObject() || account.trimmed().isEmpty() || password == call.json.end() ||
        !password->is_string() || password->get<std::string>().empty()) {
      return HttpReply::fail(400, codes::kInvalidInput,
                             QStringLiteral("account and password are required"));
    }
    const DevAccount* found = context.state.findByLogin(account);
    // The password is compared as sent, untrimmed.
    if (!found || found->password != toQString(password->get<std::string>())) {
      // An unknown account and a wrong password get the same reply, so the answer does not tell
      // which logins exist.
      return HttpReply::fail(401, codes::kUnauthorized,
                             QStringLiteral("invalid account or password"));
    }
    return HttpReply::ok(grantJson(context, context.state.mintTokens(found->id), *found));
  });

  // The sign-in options of a region; without one, of the region the service runs in.
  routes.add("GET", kApi + "/auth/methods", [&context](const HttpCall& call) {
    QString region = call.query.queryItemValue(QStringLiteral("region"), QUrl::FullyDecoded);
    if (region.isEmpty()) region = context.state.region();
    const std::optional<Json> options = context.state.authMethods(region);
    if (!options)
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("unknown region"));
    Json data = *options;
    // Names the region that was used, so a caller that sent none learns which one the options
    // belong to.
    data["region"] = toStd(region);
    return HttpReply::ok(data);
  });

  routes.add("POST", kApi + "/auth/refresh", [&context](const HttpCall& call) {
    const QString refreshToken = jsonText(call.json, "refresh_token").trimmed();
    if (!call.hasJsonObject() || refreshToken.isEmpty()) {
      return HttpReply::fail(400, codes::kInvalidInput,
                             QStringLiteral("refresh_token is required"));
    }
    QString userId;
    const auto grant = context.state.refresh(refreshToken, &userId);
    // The user id is read only after a successful refresh. A grant whose account cannot be found
    // ends in the same 401 as a bad token.
    const DevAccount* account = grant ? context.state.findById(userId) : nullptr;
    if (!account) {
      return HttpReply::fail(401, codes::kInvalidRefreshToken,
                             QStringLiteral("invalid refresh token"));
    }
    return HttpReply::ok(grantJson(context, *grant, *account));
  });

  routes.add("POST", kApi + "/auth/logout", [&context](const HttpCall& call) {
    HttpReply rejection;
    if (!context.authorize(call, &rejection)) return rejection;
    // The grant is looked up by the token that made the call, so the request needs no body. The
    // authorize check comes first, and an unknown token is answered with its 401.
    context.state.revokeGrantOf(call.bearerToken());
    return HttpReply::ok();
  });

  routes.add("GET", kApi + "/users/profile", [&context](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    // The rejection is meaningful only when account is null, as authorize fills it in no other
    // case.
    return account ? HttpReply::ok(account->user) : rejection;
  });
}

} // namespace yorb::devservice
