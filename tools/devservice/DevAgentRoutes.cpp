// The "/agents" family: the user's own agents, sharing, the agent-API key, context file, voice
// catalogue, install guides, connection rules, scopes and the avatar. Agents may come from the
// seed, owned by the account that lists them.
#include "DevAgentBook.h"
#include "DevContext.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <memory>

namespace yorb::devservice {

namespace {

// Prefix of the routes below. Two stay outside it: the avatar picture, under "/agent-avatars", and
// the online switch, under "/_control".
const QString kApi = QStringLiteral("/v1/agents");

// Keys a client may set on create and update; everything else is the service's own.
const char* const kWritableKeys[] = {"agent_name",
                                     "introduction",
                                     "model_provider",
                                     "system_prompt",
                                     "provider_type",
                                     "agent_client_type",
                                     "local_endpoint",
                                     "local_model_name",
                                     "category_id",
                                     "sort_order",
                                     "media_capability",
                                     "voice_provider",
                                     "voice_model",
                                     "voice_endpoint",
                                     "voice_id",
                                     "voice_max_call_seconds",
                                     "voice_daily_call_limit",
                                     "voice_allow_visitor",
                                     "voice_welcome_i18n",
                                     "context_file"};

// Milliseconds since the epoch, used for created_at and updated_at and as the leading digits of a
// new agent-API key.
qint64 nowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

// The value a request's path gave for a placeholder of its route. The name must be spelled as in
// the pattern, so "id" goes with "{id}" and "rule" with "{rule}".
QString param(const HttpCall& call, const char* name) {
  return call.params.value(QLatin1String(name));
}

HttpReply invalid(const QString& msg) {
  return HttpReply::fail(400, codes::kInvalidInput, msg);
}

// One answer for an agent that does not exist and for one the caller may not use, so the reply
// does not tell the two apart.
HttpReply notFound() {
  return HttpReply::fail(404, 40004, QStringLiteral("agent not found"));
}

// A new agent-API key. The stored agent keeps only its hint: the full key is answered once, by
// the create or the rotation that made it (withKey).
QString rotateKey(Json& agent, DevAgentBook& book) {
  // The counter keeps two keys made in the same millisecond apart. At time 1700000000000 with
  // nextId 12 the key is "yak_170000000000012" and the hint "...0012".
  const QString key = QStringLiteral("yak_%1%2").arg(nowMs()).arg(book.nextId++);
  // A seeded agent is merged from its seed as written and may carry a full key of its own; it is
  // dropped here, since the stored agent is what the read routes send out.
  agent.erase("api_key");
  agent["api_key_hint"] = toStd(QStringLiteral("...") + key.right(4));
  // The key is filed under the agent's id, so the agent must have its id before this is called.
  // The create route sets it first.
  book.apiKeys.insert(jsonText(agent, "id"), key);
  return key;
}

// Takes the agent by value: the full key goes on this copy, which is the answer, and the stored
// agent stays without it.
Json withKey(Json agent, const QString& key) {
  agent["api_key"] = toStd(key);
  return agent;
}

// A voice API key is kept out of the agent; the agent shows its hint.
void applyVoiceKey(Json& agent, const Json& body, DevAgentBook& book) {
  const QString key = jsonText(body, "voice_api_key").trimmed();
  // Blank text changes nothing, so an update that does not mention the voice key keeps the key and
  // hint it had.
  if (key.isEmpty()) return;
  book.voiceKeys.insert(jsonText(agent, "id"), key);
  agent["voice_api_key_hint"] = toStd(QStringLiteral("...") + key.right(4));
}

// Copies the writable keys from the body and returns an error message, or an empty string when all
// is well. It writes as it goes, so after an error the agent may be half changed. Callers
// therefore pass an object they can throw away: create a new one, update a copy.
QString applyFields(Json& agent, const Json& body) {
  for (const char* key : kWritableKeys) {
    // A key left out keeps its present value, which lets one function serve both a full create and
    // a partial update.
    if (!body.contains(key)) continue;
    const Json& v = body[key];
    // strcmp gives 0 for equal text, hence the negation. These two are read as integers elsewhere,
    // by the list's sort and by the agent-API checks; the other keys are copied whatever their
    // type.
    const bool isInt = !std::strcmp(key, "provider_type") || !std::strcmp(key, "sort_order");
    if (isInt && !v.is_number_integer()) return QString::fromLatin1(key) + " must be an integer";
    agent[key] = v;
  }
  // Checked after the copying, on the result and not on the body: a create without a name fails,
  // an update that blanks the name fails, and an update that leaves it out passes on the stored
  // name. A missing name becomes null here, which is_string refuses.
  const Json& name = agent["agent_name"];
  if (!name.is_string() || toQString(name.get<std::string>()).trimmed().isEmpty())
    return QStringLiteral("agent_name is required");
  return {};
}

// The answer shape shared by the list routes: an object with the array under "list". No items
// gives an empty array, not null.
Json list(std::vector<Json> items) {
  return Json{{"list", Json(std::move(items))}};
}

Json voiceCatalogue() {
  // Fixed data: one provider with one voice. Json::array keeps "voices" a list although it holds a
  // single entry.
  return list({Json{{"id", "dev-voice"},
                    {"label", "Dev voice"},
                    {"provider", "devvoice"},
                    {"model", "dv-1"},
                    {"endpoint", "wss://voice.yorb.test/v1"},
                    {"voices", Json::array({Json{{"id", "aria"}, {"label", "Aria"}}})}}});
}

// Fixed guides, one per client type, with default_type naming one of them. The marks in double
// braces, such as {{agent_id}}, are sent as they stand; nothing here fills them in. A guide in
// "text" mode has a content_template, one in "link" mode a link_label and link_url instead.
Json installGuides() {
  return Json{
      {"default_type", "claude"},
      {"list",
       Json::array({Json{{"type", "claude"},
                         {"label", "Claude Code"},
                         {"intro", "Connect a Claude Code session"},
                         {"content_mode", "text"},
                         {"content_template", "Install the plugin, then {{api_key}}"},
                         {"copy_template", "Connect to {{api_endpoint}} with {{api_key}}"}},
                    Json{{"type", "codex"},
                         {"label", "Codex CLI"},
                         {"intro", "Run the agent inside a Codex CLI session"},
                         {"content_mode", "text"},
                         {"content_template",
                          "Add an agent named {{agent_name}} to your Codex configuration and "
                          "connect it with the id {{agent_id}}."},
                         {"copy_template", "Set up the Yorb agent \"{{agent_name}}\" in Codex.\n"
                                           "Agent id: {{agent_id}}\nEndpoint: {{api_endpoint}}\n"
                                           "API key: {{api_key}}"}},
                    Json{{"type", "openclaw"},
                         {"label", "OpenClaw"},
                         {"intro", "Follow the web guide to connect an OpenClaw agent"},
                         {"content_mode", "link"},
                         {"link_label", "Open the OpenClaw guide"},
                         {"link_url", "https://docs.yorb.test/guides/openclaw?agent={{agent_id}}"},
                         {"copy_template", ""}},
                    Json{{"type", "other"},
                         {"label", "Other client"},
                         {"intro", "Any program that speaks the agent API"},
                         {"content_mode", "text"},
                         {"content_template",
                          "Connect to {{api_endpoint}} as {{agent_id}} with the agent's API key."},
                         {"copy_template",
                          "Connect your client to {{api_endpoint}} as agent {{agent_id}}."}}})}};
}

// The name is the one the client sent, not yet encoded for a URL. The bytes are the part's content
// without its headers and closing line break.
struct UploadedFile {
  QString name;
  QByteArray bytes;
};

// The multipart part named "file": its file name and bytes, or none.
std::optional<UploadedFile> uploadedFile(const HttpCall& call) {
  const QByteArray type = call.header("Content-Type");
  if (!type.startsWith("multipart/form-data")) return std::nullopt;
  // Nine is the length of "boundary=". A type ending in boundary="abc" yields the quoted text
  // first, then abc once the quotes are off, and so the delimiter --abc.
  const qsizetype at = type.indexOf("boundary=");
  if (at < 0) return std::nullopt;
  QByteArray boundary = type.mid(at + 9).trimmed();
  // The size check keeps a lone quotation mark, which both starts and ends the text, from counting
  // as a pair.
  if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
    boundary = boundary.mid(1, boundary.size() - 2);
  // An empty boundary would leave "--" as the delimiter, and that could match anywhere in the
  // body.
  if (boundary.isEmpty()) return std::nullopt;
  const QByteArray delimiter = "--" + boundary;
  // Static, so the expression is compiled on the first upload only. It wants name before filename,
  // both in quotes, and ignores case because header names may come in either.
  static const QRegularExpression disposition(
      QStringLiteral(
          "Content-Disposition:\\s*form-data;\\s*name=\"file\";\\s*filename=\"([^\"]*)\""),
      QRegularExpression::CaseInsensitiveOption);
  // Each part lies between one delimiter and the next. The closing delimiter is the same text with
  // two more dashes, so the search finds it too and the last part has an end.
  for (qsizetype from = call.body.indexOf(delimiter); from >= 0;) {
    const qsizetype next = call.body.indexOf(delimiter, from + delimiter.size());
    // Without a further delimiter the part is cut short or the closing one has been reached;
    // either way nothing is left to read.
    if (next < 0) break;
    const QByteArray part = call.body.mid(from + delimiter.size(), next - from - delimiter.size());
    // Moves on before the checks below, since they skip a part with continue and would otherwise
    // look at the same part forever.
    from = next;
    // A blank line ends the part's headers. A part without one cannot be told from others and is
    // skipped.
    const qsizetype headerEnd = part.indexOf("\r\n\r\n");
    if (headerEnd < 0) continue;
    // Only the headers are decoded as text. The content stays raw bytes, as a picture would not
    // survive the conversion.
    const auto match = disposition.match(QString::fromUtf8(part.left(headerEnd)));
    if (!match.hasMatch()) continue;
    QByteArray bytes = part.mid(headerEnd + 4);
    // The line break before a delimiter belongs to the delimiter, not the file. Just one is cut,
    // so a file that itself ends in a line break keeps its own.
    if (bytes.endsWith("\r\n")) bytes.chop(2);
    return UploadedFile{match.captured(1), bytes};
  }
  return std::nullopt;
}

} // namespace

// Walks the agents and gives the first with this id, or null. The pointer leads into the book's
// own list, so edits through it are stored at once, and it must not be used after an agent is
// added or removed.
Json* DevAgentBook::find(const QString& agentId) {
  for (Json& agent : agents)
    if (jsonText(agent, "id") == agentId) return &agent;
  return nullptr;
}

// Null both for an unknown id and for another user's agent. A user the agent is shared with does
// not count as its owner.
Json* DevAgentBook::owned(const QString& agentId, const QString& userId) {
  Json* agent = find(agentId);
  return agent && jsonText(*agent, "owner_id") == userId ? agent : nullptr;
}

// Looks only at the shares, so the owner is not included and callers that admit both must test
// both. An id without shares gives an empty set and adds no entry.
bool DevAgentBook::sharedWith(const QString& agentId, const QString& userId) const {
  return shares.value(agentId).contains(userId);
}

// The offer for agents whose seed brings none of its own. The scope routes check requests against
// it and show it as available_scopes.
QStringList devAvailableScopes() {
  return {QStringLiteral("session.send"),     QStringLiteral("session.search"),
          QStringLiteral("contact.search"),   QStringLiteral("media.upload"),
          QStringLiteral("agent.task.query"), QStringLiteral("app.open_chat")};
}

// Loads the seeded agents into the book first, then adds the routes. The handlers hold the book by
// shared pointer, which keeps it alive, but some hold the context by reference, so the context
// must outlive the route table's use of them.
void registerAgentRoutes(DevContext& context, const std::shared_ptr<DevAgentBook>& book) {
  DevRouteTable& routes = context.http.routes();
  // An account's seed may hold its agents ("agents"), each shared with the users its
  // "shared_with" names.
  for (const DevAccount& account : context.state.accounts()) {
    const Json seeded = account.seedEntry.value("agents", Json::array());
    if (!seeded.is_array()) continue;
    // Each agent is a copy that the steps below may strip. The account's own seed stays whole, and
    // registerAgentToolbarCommands reads "working_sessions" from it.
    for (Json agent : seeded) {
      const QString id = jsonText(agent, "id").trimmed();
      // Shares, rules, scopes and logs are all filed by id, so an entry without one is of no use
      // and is skipped.
      if (!agent.is_object() || id.isEmpty()) continue;
      const Json sharedWith = agent.value("shared_with", Json::array());
      agent.erase("shared_with");
      agent.erase("working_sessions"); // the socket's binding list serves them
      // Must run before the merge below: it moves the rules, logs and scopes into the book, and
      // what it leaves on the agent is served as the agent's own fields.
      takeAgentSecuritySeed(*book, id, agent);
      // Defaults for fields a seed may leave out. They match what the create route gives a new
      // agent, apart from the two timestamps.
      Json made{{"owner_id", toStd(account.id)},
                {"provider_type", 1},
                {"status", 1},
                {"online", false},
                {"sort_order", 0},
                {"category_id", "0"},
                {"profile", Json{{"avatar_url", ""}}}};
      // The seed wins over the defaults, key by key at the top level: a seeded "profile" replaces
      // the default one whole.
      made.update(agent);
      // Set again because the seed may carry an owner_id; the account that lists the agent is its
      // owner whatever the seed says.
      made["owner_id"] = toStd(account.id);
      if (sharedWith.is_array())
        for (const Json& user : sharedWith)
          book->shares[id].insert(jsonText(user).trimmed());
      book->agents.push_back(std::move(made));
    }
  }
  // Runs `handler` for a signed-in caller, with the caller's account.
  const auto signedIn = [&context](auto handler) {
    return [&context, handler](const HttpCall& call) {
      HttpReply rejection;
      const DevAccount* account = context.authorize(call, &rejection);
      return account ? handler(call, *account) : rejection;
    };
  };
  // The same for an agent the caller owns (404 otherwise).
  const auto ownAgent = [signedIn, book](auto handler) {
    return signedIn([book, handler](const HttpCall& call, const DevAccount& account) {
      Json* agent = book->owned(param(call, "id"), account.id);
      return agent ? handler(call, account, *agent) : notFound();
    });
  };

  // Fixed paths come first: "{id}" would match them too.
  routes.add("GET", kApi + "/list", signedIn([book](const HttpCall&, const DevAccount& account) {
               // The agents are copied out, so sorting them leaves the order of the book as it is.
               std::vector<Json> own;
               for (const Json& agent : book->agents)
                 if (jsonText(agent, "owner_id") == account.id) own.push_back(agent);
               // Stable, so agents with equal sort_order keep the order of the book: A, B and C
               // with 2, 0 and 0 come out as B, C, A. A missing sort_order counts as 0.
               std::stable_sort(own.begin(), own.end(), [](const Json& a, const Json& b) {
                 return a.value("sort_order", 0) < b.value("sort_order", 0);
               });
               return HttpReply::ok(list(std::move(own)));
             }));
  routes.add("GET", kApi + "/shared-with-me",
             signedIn([book](const HttpCall&, const DevAccount& account) {
               // These come in the order of the book; the owner's sort_order is not applied for
               // the people an agent is shared with.
               std::vector<Json> shared;
               for (const Json& agent : book->agents)
                 if (book->sharedWith(jsonText(agent, "id"), account.id)) shared.push_back(agent);
               return HttpReply::ok(list(std::move(shared)));
             }));
  routes.add("POST", kApi + "/create",
             signedIn([book](const HttpCall& call, const DevAccount& account) {
               if (!call.hasJsonObject()) return invalid(QStringLiteral("body must be an object"));
               // Defaults first, the client's fields over them. The id, the owner, status, online,
               // profile and the timestamps are not among the writable keys, so a body cannot set
               // them.
               Json agent{{"id", toStd(book->mintId("agent"))},
                          {"owner_id", toStd(account.id)},
                          {"provider_type", 1},
                          {"status", 1},
                          {"online", false},
                          {"sort_order", 0},
                          {"category_id", "0"},
                          {"profile", Json{{"avatar_url", ""}}},
                          {"created_at", nowMs()},
                          {"updated_at", nowMs()}};
               // A refused body leaves nothing behind, because the agent is still a local object
               // here and joins the book only at the end.
               const QString error = applyFields(agent, call.json);
               if (!error.isEmpty()) return invalid(error);
               applyVoiceKey(agent, call.json, *book);
               QString key;
               // Type 3 is the agent-API kind, the one the rotate route accepts. It alone gets an
               // endpoint and a key.
               if (agent["provider_type"] == 3) {
                 agent["api_endpoint"] = "wss://agents.yorb.test/v1/agent-api";
                 key = rotateKey(agent, *book);
               }
               book->agents.push_back(agent);
               // The agent went into the book without the key; the copy answered here carries it
               // when one was made.
               return HttpReply::ok(key.isEmpty() ? agent : withKey(agent, key));
             }));
  routes.add("PUT", kApi + "/batch-sort",
             signedIn([book](const HttpCall& call, const DevAccount& account) {
               // No body, or a body without "items", gives null, which the list check then
               // refuses.
               const Json items = call.hasJsonObject() ? call.json.value("items", Json()) : Json();
               if (!items.is_array()) return invalid(QStringLiteral("items must be a list"));
               for (const Json& item : items) {
                 Json* agent = book->owned(jsonText(item, "agent_id"), account.id);
                 // Another user's agent is refused like an unknown one. The order must be an
                 // integer because the list route compares it as one.
                 if (!agent || !item.value("sort_order", Json()).is_number_integer())
                   return invalid(QStringLiteral("unknown agent or bad sort_order"));
                 (*agent)["category_id"] = toStd(jsonText(item, "category_id"));
                 (*agent)["sort_order"] = item["sort_order"];
               }
               return HttpReply::ok();
             }));
  routes.add("GET", kApi + "/voice-models", signedIn([](const HttpCall&, const DevAccount&) {
               return HttpReply::ok(voiceCatalogue());
             }));
  routes.add(
      "GET", kApi + "/agent-api/install-guides",
      signedIn([](const HttpCall&, const DevAccount&) { return HttpReply::ok(installGuides()); }));

  routes.add(
      "GET", kApi + "/{id}", signedIn([book](const HttpCall& call, const DevAccount& account) {
        const QString id = param(call, "id");
        Json* agent = book->find(id);
        // Reading is open to the owner and to the users the agent is shared with. The routes below
        // that use ownAgent are for the owner alone.
        if (!agent ||
            (jsonText(*agent, "owner_id") != account.id && !book->sharedWith(id, account.id)))
          return notFound();
        return HttpReply::ok(*agent);
      }));
  routes.add("PUT", kApi + "/{id}",
             ownAgent([book](const HttpCall& call, const DevAccount&, Json& agent) {
               if (!call.hasJsonObject()) return invalid(QStringLiteral("body must be an object"));
               // Work goes on a copy because applyFields may fail midway. With agent_name "A" and
               // sort_order "x" the name is already copied when the order is refused, and the
               // stored agent must not show it.
               Json changed = agent;
               const QString error = applyFields(changed, call.json);
               if (!error.isEmpty()) return invalid(error);
               applyVoiceKey(changed, call.json, *book);
               changed["updated_at"] = nowMs();
               // The stored agent is replaced in one step, after the checks have passed.
               agent = changed;
               return HttpReply::ok(agent);
             }));
  routes.add("DELETE", kApi + "/{id}",
             ownAgent([book](const HttpCall& call, const DevAccount&, Json&) {
               // The id is copied out first: the erase below destroys the agent that the handler's
               // reference leads to, so the steps after it go by the id.
               const QString id = param(call, "id");
               std::erase_if(book->agents, [&](const Json& a) { return jsonText(a, "id") == id; });
               book->shares.remove(id);
               book->ipRules.remove(id);
               book->scopes.remove(id);
               return HttpReply::ok();
             }));
  routes.add("POST", kApi + "/{id}/api/key/rotate",
             ownAgent([book](const HttpCall&, const DevAccount&, Json& agent) {
               // An agent without a provider_type counts as 0 here and is refused too.
               if (agent.value("provider_type", 0) != 3)
                 return invalid(QStringLiteral("only agent-API agents have a key"));
               // Changes the hint on the stored agent through the reference. The full key appears
               // only in this answer.
               const QString key = rotateKey(agent, *book);
               return HttpReply::ok(withKey(agent, key));
             }));
  routes.add("PUT", kApi + "/{id}/context",
             ownAgent([](const HttpCall& call, const DevAccount&, Json& agent) {
               // The body is searched only when it is an object. The check below asks that first
               // as well, so the iterator is read only when it points at a real entry. An empty
               // text passes and clears the context.
               const auto text =
                   call.hasJsonObject() ? call.json.find("context_file") : call.json.end();
               if (!call.hasJsonObject() || text == call.json.end() || !text->is_string())
                 return invalid(QStringLiteral("context_file must be text"));
               agent["context_file"] = *text;
               return HttpReply::ok();
             }));
  // The picture is kept and served at a new URL for every upload, so a cached old one is never
  // mistaken for it.
  routes.add("POST", kApi + "/{id}/avatar",
             ownAgent([book, &context](const HttpCall& call, const DevAccount&, Json& agent) {
               const std::optional<UploadedFile> file = uploadedFile(call);
               // The name is required along with the bytes because it forms the last piece of the
               // picture's URL.
               if (!file || file->name.isEmpty() || file->bytes.isEmpty())
                 return invalid(QStringLiteral("file is required"));
               const QString id = jsonText(agent, "id");
               // Taken from the counter that also numbers the keys, so versions grow with each
               // upload but need not follow one another.
               const QString version = QString::number(book->nextId++);
               // Encoded so that spaces, slashes and letters outside ASCII fit in one piece of the
               // path: "my cat.png" becomes "my%20cat.png".
               const QString name = QString::fromLatin1(QUrl::toPercentEncoding(file->name));
               book->avatars.insert(id, DevAgentAvatar{version, file->name, file->bytes});
               // The last three values go in with a single arg call on purpose. An encoded id may
               // hold text such as "%2F", and a later arg call could take its "%2" for a place
               // marker.
               agent["profile"]["avatar_url"] =
                   toStd(QStringLiteral("http://127.0.0.1:%1/agent-avatars/%2/%3/%4")
                             .arg(context.port)
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(id)), version, name));
               return HttpReply::ok(agent);
             }));
  routes.add("GET", QStringLiteral("/agent-avatars/{id}/{version}/{name}"),
             [book](const HttpCall& call) {
               // Only the version on record is served, so the URL of a replaced picture answers
               // 404. The name in the path is not compared.
               const auto it = book->avatars.constFind(param(call, "id"));
               if (it == book->avatars.constEnd() || it->version != param(call, "version"))
                 return HttpReply::fail(404, 404, QStringLiteral("no such avatar"));
               HttpReply reply;
               reply.body = it->bytes;
               // The type is judged by the first four bytes, not by the file name. Whatever does
               // not start like a PNG is sent as JPEG.
               reply.contentType = it->bytes.startsWith("\x89PNG") ? "image/png" : "image/jpeg";
               return reply;
             });

  // Sharing.
  routes.add("GET", kApi + "/{id}/shares",
             ownAgent([book](const HttpCall& call, const DevAccount&, Json&) {
               std::vector<Json> out;
               // The users are kept in a set without a fixed order; sorting gives the same list on
               // every call.
               QStringList users = book->shares.value(param(call, "id")).values();
               users.sort();
               for (const QString& user : users)
                 out.push_back(Json{{"shared_to", toStd(user)}});
               return HttpReply::ok(list(std::move(out)));
             }));
  routes.add("POST", kApi + "/{id}/shares",
             ownAgent([book, &context](const HttpCall& call, const DevAccount& account, Json&) {
               const QString to = jsonText(call.json, "shared_to").trimmed();
               // The other user must be an account this service knows, and not the owner, who has
               // access already.
               if (to.isEmpty() || to == account.id || !context.state.findById(to))
                 return invalid(QStringLiteral("shared_to must be another user"));
               // A set, so sharing twice with the same user changes nothing.
               book->shares[param(call, "id")].insert(to);
               return HttpReply::ok();
             }));
  routes.add("DELETE", kApi + "/{id}/shares/{user}",
             ownAgent([book](const HttpCall& call, const DevAccount&, Json&) {
               // Removing a user who has no share does nothing and is still answered with success.
               book->shares[param(call, "id")].remove(param(call, "user"));
               return HttpReply::ok();
             }));

  // Connection security of agent-API agents.
  routes.add("GET", kApi + "/{id}/ip-rules",
             ownAgent([book](const HttpCall& call, const DevAccount&, Json&) {
               // An agent without rules gives an empty "items".
               return HttpReply::ok(Json{{"items", Json(book->ipRules.value(param(call, "id")))}});
             }));
  routes.add("POST", kApi + "/{id}/ip-rules",
             ownAgent([book](const HttpCall& call, const DevAccount&, Json&) {
               // Kept as text after trimming; blank text is the one thing refused.
               const QString cidr = jsonText(call.json, "ip_cidr").trimmed();
               if (cidr.isEmpty()) return invalid(QStringLiteral("ip_cidr is required"));
               // The minted id is what the delete route looks for. Seeded rules without an id get
               // theirs from the same mint.
               const Json rule{{"id", toStd(book->mintId("rule"))},
                               {"rule_type", toStd(jsonText(call.json, "rule_type"))},
                               {"ip_cidr", toStd(cidr)},
                               {"remark", toStd(jsonText(call.json, "remark"))},
                               {"created_at", nowMs()}};
               book->ipRules[param(call, "id")].push_back(rule);
               return HttpReply::ok(rule);
             }));
  routes.add("DELETE", kApi + "/{id}/ip-rules/{rule}",
             ownAgent([book](const HttpCall& call, const DevAccount&, Json&) {
               const QString rule = param(call, "rule");
               // An id that matches no rule removes nothing, and the answer is still success.
               std::erase_if(book->ipRules[param(call, "id")],
                             [&](const Json& r) { return jsonText(r, "id") == rule; });
               return HttpReply::ok();
             }));
  routes.add("GET", kApi + "/{id}/connection-logs",
             ownAgent([book](const HttpCall& call, const DevAccount&, Json&) {
               // Reads a whole number from the query, with the fallback when it is absent or not a
               // number. Ranges are left to connectionLogPage: page=abc becomes 1 here, while
               // page_size=500 passes and is cut to 100 there.
               const auto number = [&call](const char* key, int fallback) {
                 bool ok = false;
                 const int n = call.query.queryItemValue(QLatin1String(key)).toInt(&ok);
                 return ok ? n : fallback;
               };
               return HttpReply::ok(connectionLogPage(*book, param(call, "id"), number("page", 1),
                                                      number("page_size", 20)));
             }));

  // Scopes.
  // An agent with its own seeded offer is served that offer as it was written.
  const auto offeredTo = [book](const QString& id) {
    // Tests for the entry and not for its content, since a seeded empty list is an offer of
    // nothing and must not turn into the default one.
    if (!book->offeredScopes.contains(id)) return devAvailableScopes();
    QStringList offered;
    for (const Json& s : book->offeredScopes.value(id))
      offered << jsonText(s).trimmed();
    return offered;
  };
  // The answer of both scope routes: what is granted and what may be chosen. The seeded offer goes
  // out as written, while offeredTo trims it for comparing.
  const auto scopesOf = [book](const QString& id) {
    Json granted = Json::array();
    for (const QString& s : book->scopes.value(id))
      granted.push_back(toStd(s));
    // An agent without an offer of its own gives null here, and the default list is filled in.
    Json offered = book->offeredScopes.value(id);
    if (!offered.is_array()) {
      offered = Json::array();
      for (const QString& s : devAvailableScopes())
        offered.push_back(toStd(s));
    }
    return Json{{"scopes", granted}, {"available_scopes", offered}};
  };
  routes.add("GET", kApi + "/{id}/scopes",
             ownAgent([scopesOf](const HttpCall& call, const DevAccount&, Json&) {
               return HttpReply::ok(scopesOf(param(call, "id")));
             }));
  routes.add("PUT", kApi + "/{id}/scopes",
             ownAgent([book, scopesOf, offeredTo](const HttpCall& call, const DevAccount&, Json&) {
               const Json requested =
                   call.hasJsonObject() ? call.json.value("scopes", Json()) : Json();
               if (!requested.is_array()) return invalid(QStringLiteral("scopes must be a list"));
               // A scope granted before may be kept after the offer dropped it.
               const QString id = param(call, "id");
               // Once a request leaves such a scope out, it is gone from both lists and cannot be
               // asked for again.
               const QStringList allowed = offeredTo(id) + book->scopes.value(id);
               QStringList granted;
               // Collected aside and stored after the loop, so one unknown scope refuses the
               // request and keeps the old grant. The list replaces the grant whole: repeats count
               // once, and an empty list takes every scope away.
               for (const Json& s : requested) {
                 const QString scope = jsonText(s);
                 if (scope.isEmpty() || !allowed.contains(scope))
                   return invalid(QStringLiteral("unknown scope ") + scope);
                 if (!granted.contains(scope)) granted << scope;
               }
               book->scopes[param(call, "id")] = granted;
               return HttpReply::ok(scopesOf(param(call, "id")));
             }));

  // An agent's client connects or leaves, as a test or the demo plays it: {online? (default
  // true)} sets the agent's `online` flag and tells the owner's sockets with "agent_state_sync"
  // (an online report carries a lease of an hour and a new connection epoch).
  const auto epochs = std::make_shared<qint64>(0);
  routes.add(
      "POST", QStringLiteral("/_control/agents/{id}/online"),
      [&context, book, epochs](const HttpCall& call) {
        Json* agent = book->find(param(call, "id"));
        if (!agent) return notFound();
        // A missing body is treated as an empty object, which means online.
        const Json spec = call.hasJsonObject() ? call.json : Json::object();
        const auto flag = spec.find("online");
        if (flag != spec.end() && !flag->is_boolean())
          return invalid(QStringLiteral("online must be a boolean"));
        const bool online = flag == spec.end() || flag->get<bool>();
        (*agent)["online"] = online;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const Json frame{
            {"cmd", "agent_state_sync"},
            {"payload",
             {{"agent_id", toStd(param(call, "id"))},
              {"state", online ? "online" : "offline"},
              {"extra",
               {{"lease_until", online ? now + 3600 * 1000 : 0},
                {"connected", online},
                {"connection_epoch", ++*epochs}}}}}};
        // Picks the sockets by the owner's user id; users the agent is shared with are not told.
        SocketSelector owner;
        owner.userId = jsonText(*agent, "owner_id");
        const int told = context.hub.inject(owner, frame, std::nullopt);
        return HttpReply::ok(Json{{"online", online}, {"told", told}});
      });
}

} // namespace yorb::devservice
