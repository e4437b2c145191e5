// The user's skill library ("/skills"): each user starts with a system skill (owner "0", which
// cannot be changed or deleted) and two of their own, one listed without its content (its
// "/content" serves it) and versions written as text and as numbers, as the service's replies
// mix them. Created skills get version 1; an edit raises the version.
#include "DevContext.h"

#include <QDateTime>
#include <QHash>

#include <memory>
#include <vector>

namespace yorb::devservice {

namespace {

// The base path is shared by the five routes below, so a change here moves them together.
const QString kApi = QStringLiteral("/v1/skills");

struct DevSkill {
  QString id;
  QString name;
  QString ownerId;
  QString content;
  qint64 version = 1;
  bool versionAsText = false;
  bool listWithoutContent = false;
  qint64 updatedAt = 0;
};

// One book lives in memory for the whole service and is shared by the route handlers, so skills
// last as long as those handlers do.
struct DevSkillBook {
  QHash<QString, std::vector<DevSkill>> byUser; // user id -> skills, oldest first
  // The counter runs across users and never goes back, so the id of a deleted skill is not handed
  // out again.
  qint64 nextId = 1;

  // Seeds a user's list on first use and returns it by reference. Seeding another user may rehash
  // the table, so don't keep the reference across a call for a different user. A list that exists
  // is never seeded again, so a deleted starter skill stays deleted.
  std::vector<DevSkill>& of(const QString& userId) {
    auto it = byUser.find(userId);
    if (it != byUser.end()) return *it;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::vector<DevSkill> seeded;
    seeded.push_back({QStringLiteral("sys_yorb_basics"), QStringLiteral("yorb-basics"),
                      QStringLiteral("0"),
                      QStringLiteral("# Yorb basics\n\nAnswer in the language of the chat."), 2,
                      false, false, now});
    seeded.push_back({QStringLiteral("sk_review"), QStringLiteral("code-review"), userId,
                      QStringLiteral("# Code review\n\nLook for bugs first, style second."), 3,
                      true, true, now});
    seeded.push_back({QStringLiteral("sk_notes"), QStringLiteral("release-notes"), userId,
                      QStringLiteral("Summarize merged changes as release notes."), 1, false, false,
                      now});
    return *byUser.insert(userId, std::move(seeded));
  }
};

// The digest is taken from the stored content even where the listing blanks the content, so a
// listing still carries it. The version goes out as text or number according to the skill:
// sk_review gives "3", the system skill gives 2.
Json skillJson(const DevSkill& s, bool listed) {
  return Json{{"id", toStd(s.id)},
              {"name", toStd(s.name)},
              {"owner_id", toStd(s.ownerId)},
              {"content", listed && s.listWithoutContent ? std::string() : toStd(s.content)},
              {"version", s.versionAsText ? Json(std::to_string(s.version)) : Json(s.version)},
              {"digest", "sha256:" + std::to_string(qHash(s.content))},
              {"updated_at", s.updatedAt}};
}

// The pointer leads into the vector itself, so edits through it are stored. It must not be used
// after a skill is added to or erased from that vector.
DevSkill* findSkill(std::vector<DevSkill>& skills, const QString& id) {
  for (DevSkill& s : skills)
    if (s.id == id) return &s;
  return nullptr;
}

// The name and content of a create or an edit; an error reply when either is missing.
std::optional<HttpReply> invalidBody(const HttpCall& call) {
  if (!call.hasJsonObject())
    return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("a JSON object is required"));
  // Trimming serves this test alone: a name of spaces is refused, but an accepted name is stored
  // with its outer spaces.
  if (jsonText(call.json, "name").trimmed().isEmpty() ||
      jsonText(call.json, "content").trimmed().isEmpty())
    return HttpReply::fail(400, codes::kInvalidInput,
                           QStringLiteral("name and content are required"));
  return std::nullopt;
}

} // namespace

// The handlers keep a reference to the context and a shared pointer to the book. The context must
// therefore outlive the route table, while the book lives until the last handler is gone.
void registerSkillRoutes(DevContext& context) {
  auto book = std::make_shared<DevSkillBook>();
  DevRouteTable& routes = context.http.routes();

  routes.add("GET", kApi, [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    Json items = Json::array();
    for (const DevSkill& s : book->of(account->id))
      items.push_back(skillJson(s, true));
    return HttpReply::ok(Json{{"items", std::move(items)}});
  });

  routes.add("GET", kApi + "/{id}/content", [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    // The search covers the caller's own list, so an id that belongs to another user gets the same
    // 404 as an unknown one.
    DevSkill* skill = findSkill(book->of(account->id), call.params.value(QStringLiteral("id")));
    if (!skill) return HttpReply::fail(404, codes::kInvalidInput, QStringLiteral("no such skill"));
    return HttpReply::ok(skillJson(*skill, false));
  });

  routes.add("POST", kApi, [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    // The body is checked before an id is taken, so a refused request uses up no number.
    if (auto invalid = invalidBody(call)) return *invalid;
    DevSkill skill;
    // The first skill created gets sk_1 and the next sk_2, whichever user sends it. Seeded ids
    // have words after the prefix and cannot clash with these.
    skill.id = QStringLiteral("sk_%1").arg(book->nextId++);
    skill.name = jsonText(call.json, "name");
    skill.ownerId = account->id;
    skill.content = jsonText(call.json, "content");
    skill.updatedAt = QDateTime::currentMSecsSinceEpoch();
    book->of(account->id).push_back(skill);
    return HttpReply::ok(skillJson(skill, false));
  });

  routes.add("PUT", kApi + "/{id}", [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    DevSkill* skill = findSkill(book->of(account->id), call.params.value(QStringLiteral("id")));
    if (!skill) return HttpReply::fail(404, codes::kInvalidInput, QStringLiteral("no such skill"));
    // Ownership is tested before the body, so an edit of the system skill gets 403 even when its
    // body is invalid too.
    if (skill->ownerId == u"0")
      return HttpReply::fail(403, codes::kInvalidInput, QStringLiteral("system skill"));
    if (auto invalid = invalidBody(call)) return *invalid;
    skill->name = jsonText(call.json, "name");
    skill->content = jsonText(call.json, "content");
    // The way the version is written stays as it was: sk_review goes from "3" to "4", still as
    // text.
    skill->version += 1;
    // After an edit the listing shows the content as well, so sk_review is listed in full from
    // then on.
    skill->listWithoutContent = false;
    skill->updatedAt = QDateTime::currentMSecsSinceEpoch();
    return HttpReply::ok(skillJson(*skill, false));
  });

  routes.add("DELETE", kApi + "/{id}", [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    std::vector<DevSkill>& skills = book->of(account->id);
    const QString id = call.params.value(QStringLiteral("id"));
    DevSkill* skill = findSkill(skills, id);
    if (!skill) return HttpReply::fail(404, codes::kInvalidInput, QStringLiteral("no such skill"));
    if (skill->ownerId == u"0")
      return HttpReply::fail(403, codes::kInvalidInput, QStringLiteral("system skill"));
    // Erasing shifts the vector, which leaves the skill pointer stale. The owner check therefore
    // comes first, and the reply uses the separate copy of the id.
    std::erase_if(skills, [&id](const DevSkill& s) { return s.id == id; });
    return HttpReply::ok(Json{{"id", toStd(id)}});
  });
}

} // namespace yorb::devservice
