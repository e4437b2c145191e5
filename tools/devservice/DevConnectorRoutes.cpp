// The connector API of the stand-in: probe, local agents, agent client installs, upgrades and the
// relay proxy, answered from memory.
#include "DevConnectorServer.h"

namespace yorb::devservice {

namespace {

// The plain error shape, {"error": text}. The install route and the missing-credential answer
// build their own bodies because theirs carry a code.
HttpReply errorReply(int status, const QString& text) {
  return HttpReply::json(status, Json{{"error", toStd(text)}});
}

HttpReply noContent() {
  HttpReply reply;
  reply.status = 204;
  return reply;
}

// A text member that must be present and not empty.
bool requireText(const Json& body, const char* key, QString* out, HttpReply* rejection) {
  *out = body.is_object() && body.contains(key) && body[key].is_string()
             ? toQString(body[key].get<std::string>())
             : QString();
  // A body that is no object, a missing member, a member of another type and an empty string all
  // leave *out empty and so end in the same 400.
  if (!out->isEmpty()) return true;
  *rejection = errorReply(400, QStringLiteral("%1 is required").arg(QLatin1String(key)));
  return false;
}

} // namespace

// Called once from the constructor. The handlers work directly on state_, and what they throw,
// such as a JSON type error, is turned into a 400 by dispatch. Routes with {name} look the agent
// up first and answer 404 without changing anything when it is unknown.
void DevConnectorServer::registerRoutes() {
  routes_.add("GET", QStringLiteral("/api/probe"), [this](const HttpCall& call) {
    // Only the exact text "true" asks for a fresh probe; "1" or a missing value does not.
    const bool fresh = call.query.queryItemValue(QStringLiteral("fresh")) == u"true";
    return HttpReply::json(200, state_.probeJson(fresh));
  });

  routes_.add("GET", QStringLiteral("/api/agents"),
              [this](const HttpCall&) { return HttpReply::json(200, state_.agents); });

  routes_.add("POST", QStringLiteral("/api/agents"), [this](const HttpCall& call) {
    HttpReply rejection;
    QString name, agentId, apiKey, clientType;
    // The checks stop at the first failure, so the reply names one member: {"name": "a"} gives
    // "agent_id is required".
    if (!requireText(call.json, "name", &name, &rejection) ||
        !requireText(call.json, "agent_id", &agentId, &rejection) ||
        !requireText(call.json, "api_key", &apiKey, &rejection) ||
        !requireText(call.json, "client_type", &clientType, &rejection))
      return rejection;
    // Names identify agents in the other routes and in the relay data, so a second agent of the
    // same name is refused.
    if (state_.findAgent(name))
      return errorReply(409, QStringLiteral("agent %1 already exists").arg(name));
    // The API key is used to connect and never shown again.
    state_.agents.push_back(Json{{"name", toStd(name)},
                                 {"agentId", toStd(agentId)},
                                 {"clientType", toStd(clientType)},
                                 {"wsUrl", call.json.value("ws_url", "")},
                                 {"alive", true},
                                 {"busy", false},
                                 {"adapterType", "cli"},
                                 {"pool", {{"ready", 1}, {"total", 1}}}});
    return HttpReply::json(201, Json{{"name", toStd(name)}, {"created", true}});
  });

  routes_.add("DELETE", QStringLiteral("/api/agents/{name}"), [this](const HttpCall& call) {
    const QString name = call.params.value(QStringLiteral("name"));
    Json* agent = state_.findAgent(name);
    if (!agent) return errorReply(404, QStringLiteral("no agent %1").arg(name));
    // findAgent returns a pointer into the array, and its distance from the first element is the
    // index to erase. The pointer is invalid afterwards; the name is a separate string and can
    // still be used below.
    state_.agents.erase(state_.agents.begin() + (agent - &state_.agents[0]));
    // The relay switch and the credential are kept by name, outside the agent. Left behind, they
    // would pass to a later agent of the same name.
    state_.relayOn.remove(name);
    state_.credentials.erase(toStd(name));
    return noContent();
  });

  routes_.add("POST", QStringLiteral("/api/agents/{name}/restart"), [this](const HttpCall& call) {
    const QString name = call.params.value(QStringLiteral("name"));
    // A restart touches only the two flags on the stored agent; its pool, relay switch and
    // credential stay as they were.
    Json* agent = state_.findAgent(name);
    if (!agent) return errorReply(404, QStringLiteral("no agent %1").arg(name));
    (*agent)["alive"] = true;
    (*agent)["busy"] = false;
    return HttpReply::json(200, Json{{"restarted", true}});
  });

  routes_.add("POST", QStringLiteral("/api/install"), [this](const HttpCall& call) {
    const QString type = jsonText(call.json, "agentType");
    if (type.isEmpty())
      return HttpReply::json(
          400,
          Json{{"error", {{"code", "INVALID_AGENT_TYPE"}, {"message", "agentType is required"}}}});
    // Every accepted request is recorded, repeats included, while the client list has no second
    // entry added for a known type. Installing a new type twice gives two records and one client.
    state_.installs.push_back(toStd(type));
    bool known = false;
    for (Json& client : state_.installedClients) {
      if (jsonText(client, "client_type") == type) {
        client["installed"] = true;
        known = true;
      }
    }
    // A type not listed yet is added as installed, with the type itself as its command.
    if (!known)
      state_.installedClients.push_back(
          Json{{"client_type", toStd(type)}, {"command", toStd(type)}, {"installed", true}});
    return HttpReply::json(200, Json{{"accepted", true}, {"agentType", toStd(type)}});
  });

  routes_.add("GET", QStringLiteral("/api/upgrade"),
              [this](const HttpCall&) { return HttpReply::json(200, state_.upgrade); });
  routes_.add("POST", QStringLiteral("/api/upgrade"), [this](const HttpCall&) {
    // value() throws on anything but an object, so the type is tested first. A null upgrade
    // therefore means that none is available.
    const bool available = state_.upgrade.is_object() && state_.upgrade.value("available", false);
    if (!available) return errorReply(409, QStringLiteral("no upgrade available"));
    // Only the counter moves. The upgrade stays available, so a second POST is counted as well.
    ++state_.upgradesQueued;
    return HttpReply::json(200, Json{{"queued", true}});
  });

  // The npm registry's document of the package, so that tests and the demo need no network.
  routes_.add("GET", QStringLiteral("/npm-registry/yorb-connector/latest"),
              [this](const HttpCall&) {
                // A null version stands for a package the registry does not know.
                if (state_.npmLatest.is_null()) return errorReply(404, QStringLiteral("not found"));
                return HttpReply::json(
                    200, Json{{"name", "yorb-connector"}, {"version", state_.npmLatest}});
              });

  routes_.add("GET", QStringLiteral("/api/proxy"), [this](const HttpCall&) {
    Json names = Json::array();
    // Going through the agents gives the names in agent order and leaves out switched-on names
    // that have no agent.
    for (const Json& agent : state_.agents) {
      const QString name = jsonText(agent, "name");
      if (state_.relayOn.contains(name)) names.push_back(toStd(name));
    }
    return HttpReply::json(200, Json{{"relayAgents", names}});
  });

  routes_.add(
      "PUT", QStringLiteral("/api/proxy/agents/{name}/relay-credential"),
      [this](const HttpCall& call) {
        const QString name = call.params.value(QStringLiteral("name"));
        Json* agent = state_.findAgent(name);
        if (!agent) return errorReply(404, QStringLiteral("no agent %1").arg(name));
        HttpReply rejection;
        QString agentId, key, anthropic, openai;
        // All four texts are needed before anything is stored, so a refused request leaves an
        // earlier credential and the relay switch alone.
        if (!requireText(call.json, "agent_id", &agentId, &rejection) ||
            !requireText(call.json, "virtual_key", &key, &rejection) ||
            !requireText(call.json, "anthropic_base_url", &anthropic, &rejection) ||
            !requireText(call.json, "openai_base_url", &openai, &rejection))
          return rejection;
        // The virtual key itself is not kept, only the fact that one was given.
        Json credential{{"agent_id", toStd(agentId)},
                        {"anthropic_base_url", toStd(anthropic)},
                        {"openai_base_url", toStd(openai)},
                        {"has_virtual_key", true}};
        if (call.json.contains("model")) credential["model"] = call.json["model"];
        // This replaces the whole entry. A credential sent again without a model therefore drops
        // the model set before.
        state_.credentials[toStd(name)] = credential;
        // A credential handed over switches the agent onto the relay, as an older connector does.
        state_.relayOn.insert(name);
        return HttpReply::json(200, Json{{"ok", true}, {"busy", agent->value("busy", false)}});
      });

  routes_.add(
      "PUT", QStringLiteral("/api/proxy/agents/{name}/enabled"), [this](const HttpCall& call) {
        const QString name = call.params.value(QStringLiteral("name"));
        Json* agent = state_.findAgent(name);
        if (!agent) return errorReply(404, QStringLiteral("no agent %1").arg(name));
        // The order matters: [] on a const object needs the key to exist, so the object and the
        // member are tested before the type.
        if (!call.hasJsonObject() || !call.json.contains("enabled") ||
            !call.json["enabled"].is_boolean())
          return errorReply(400, QStringLiteral("enabled must be a boolean"));
        const bool enabled = call.json["enabled"].get<bool>();
        // Only switching on needs a credential; switching off works without one.
        if (enabled && !state_.credentials.contains(toStd(name)))
          return HttpReply::json(409, Json{{"code", "RELAY_CREDENTIAL_REQUIRED"},
                                           {"error", "no relay credential for the agent"}});
        if (enabled)
          state_.relayOn.insert(name);
        else
          state_.relayOn.remove(name);
        // The model can change while switching either way, but only on an existing credential.
        // Without that test, [] would create an entry holding just a model, and the check above
        // would then take it for a credential.
        if (call.json.contains("model") && state_.credentials.contains(toStd(name)))
          state_.credentials[toStd(name)]["model"] = call.json["model"];
        return HttpReply::json(
            200, Json{{"ok", true}, {"enabled", enabled}, {"busy", agent->value("busy", false)}});
      });
}

} // namespace yorb::devservice
