/*
 * Checks the agent routes over HTTP: who may see and change an agent, when its keys are shown, and
 * who owns its categories. Each test starts a service, gets tokens through tokenOf() and sends its
 * requests through call(), which adds the token and an optional JSON body. Refusals are read from
 * the HTTP status, and results from "data" in the body. Alice creates things, and bob is the
 * second user who should not reach them.
 */
#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevSeedAccount;
using yorb::test::DevService;
using yorb::test::httpCall;

class DevServiceAgentsTest : public QObject {
  Q_OBJECT

private:
  QNetworkAccessManager nam_;

  // Gives an empty string when the sign-in yields no token. The path includes "/v1" here, while
  // the paths given to call() do not, as the two go through different helpers.
  QString tokenOf(DevService& svc, const DevSeedAccount& account) {
    const auto reply = svc.request("POST", "/v1/auth/login",
                                   json{{"account", account.username.toStdString()},
                                        {"password", account.password.toStdString()}});
    return QString::fromStdString(reply.data().value("access_token", ""));
  }

  yorb::test::HttpResult call(DevService& svc, const QByteArray& method, const QString& path,
                              const QString& token, const json& body = nullptr) {
    // A null body, which is the default, sends no body at all. The path is joined as text, so an
    // escape such as "%2F" reaches the service as written.
    return httpCall(nam_, method, QUrl(svc.baseUrl().toString() + path),
                    body.is_null()
                        ? std::nullopt
                        : std::optional<QByteArray>(QByteArray::fromStdString(body.dump())),
                    token);
  }

private Q_SLOTS:
  void agentsBelongToTheirOwner() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const QString alice = tokenOf(svc, DevService::alice());
    const QString bob = tokenOf(svc, DevService::bob());
    QVERIFY(!alice.isEmpty() && !bob.isEmpty());

    // An empty token stands for a caller who is not signed in.
    QCOMPARE(call(svc, "GET", "/agents/list", {}).status, 401);
    // A name of spaces only counts as missing.
    QCOMPARE(call(svc, "POST", "/agents/create", alice, json{{"agent_name", " "}}).status, 400);
    const auto created = call(svc, "POST", "/agents/create", alice,
                              json{{"agent_name", "Relay"}, {"provider_type", 3}});
    QCOMPARE(created.status, 200);
    const json agent = created.body["data"];
    const QString id = QString::fromStdString(agent["id"]);
    // Ids are strings in the JSON, not numbers. Alice is "1001", and the share below goes to
    // "1002", which is bob.
    QCOMPARE(agent["owner_id"], json("1001"));
    QVERIFY(!agent.value("api_key", "").empty());

    const auto own = call(svc, "GET", "/agents/list", alice);
    QCOMPARE(own.body["data"]["list"].size(), 1u);
    QCOMPARE(call(svc, "GET", "/agents/list", bob).body["data"]["list"].size(), 0u);
    // Another user can neither read nor change it until it is shared.
    QCOMPARE(call(svc, "GET", "/agents/" + id, bob).status, 404);
    // The answer is 404 and not 403, so it does not tell bob that the id exists.
    QCOMPARE(call(svc, "PUT", "/agents/" + id, bob, json{{"agent_name", "Mine"}}).status, 404);
    QCOMPARE(
        call(svc, "POST", "/agents/" + id + "/shares", alice, json{{"shared_to", "1002"}}).status,
        200);
    // The same request was a 404 before the share, so the share alone made the difference.
    QCOMPARE(call(svc, "GET", "/agents/" + id, bob).status, 200);
    const auto shared = call(svc, "GET", "/agents/shared-with-me", bob);
    QCOMPARE(shared.body["data"]["list"][0]["id"], json(id.toStdString()));

    // An id is one path segment: an encoded "/" does not reach another route.
    QCOMPARE(call(svc, "GET", "/agents/" + id + "%2Fshares", alice).status, 404);

    const auto rule =
        call(svc, "POST", "/agents/" + id + "/ip-rules", alice,
             json{{"rule_type", "ban"}, {"ip_cidr", " 10.1.0.0/16 "}, {"remark", ""}});
    // The spaces around the address range are dropped before it is stored.
    QCOMPARE(rule.body["data"]["ip_cidr"], json("10.1.0.0/16"));
    // An unknown scope name is refused.
    QCOMPARE(call(svc, "PUT", "/agents/" + id + "/scopes", alice,
                  json{{"scopes", json::array({"root"})}})
                 .status,
             400);
    QCOMPARE(call(svc, "DELETE", "/agents/" + id, alice).status, 200);
    // Bob's list had one entry before, so deleting an agent also ends its shares.
    QCOMPARE(call(svc, "GET", "/agents/shared-with-me", bob).body["data"]["list"].size(), 0u);
  }

  // The full agent-API key is answered once, by the create or the rotation that made it; a voice
  // API key is never answered, only its hint.
  void secretsAreAnsweredOnce() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const QString alice = tokenOf(svc, DevService::alice());
    const json created = call(svc, "POST", "/agents/create", alice,
                              json{{"agent_name", "Relay"}, {"provider_type", 3}})
                             .body["data"];
    const std::string id = created["id"];
    const std::string first = created["api_key"];
    const auto path = QString::fromStdString("/agents/" + id);
    // The key is absent from the single agent and, in the next check, from the list as well.
    QVERIFY(!call(svc, "GET", path, alice).body["data"].contains("api_key"));
    QVERIFY(!call(svc, "GET", "/agents/list", alice).body["data"]["list"][0].contains("api_key"));
    const json rotated = call(svc, "POST", path + "/api/key/rotate", alice).body["data"];
    // Rotation must make a different key, not show the old one again.
    QVERIFY(rotated["api_key"] != first);
    // The hint is "..." followed by the last four characters of the key, taken from the key in
    // this same answer.
    QCOMPARE(rotated["api_key_hint"],
             json("..." + rotated["api_key"].get<std::string>().substr(
                              rotated["api_key"].get<std::string>().size() - 4)));
    QVERIFY(!call(svc, "GET", path, alice).body["data"].contains("api_key"));

    // The key is sent with a space on either side. Untrimmed, its last four characters would be
    // "788" and a space, so the hint checked below also proves the trimming.
    const json voiced =
        call(svc, "PUT", path, alice, json{{"voice_api_key", " vk-secret-7788 "}}).body["data"];
    QCOMPARE(voiced["voice_api_key_hint"], json("...7788"));
    QVERIFY(!voiced.contains("voice_api_key"));
    // Without a new key the hint stays.
    const json kept = call(svc, "PUT", path, alice, json{{"agent_name", "Relay 2"}}).body["data"];
    QCOMPARE(kept["voice_api_key_hint"], json("...7788"));
  }

  void categoriesArePerUser() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const QString alice = tokenOf(svc, DevService::alice());
    const QString bob = tokenOf(svc, DevService::bob());
    // Parent "0" puts a category at the top level; any other parent has to exist, as the refused
    // "nope" shows.
    const auto top = call(svc, "POST", "/agents/categories/create", alice,
                          json{{"name", "Work"}, {"parent_id", "0"}});
    QCOMPARE(top.status, 200);
    const std::string topId = top.body["data"]["id"];
    QCOMPARE(call(svc, "POST", "/agents/categories/create", alice,
                  json{{"name", "Sub"}, {"parent_id", "nope"}})
                 .status,
             400);
    const auto renamed = call(svc, "PUT", QString::fromStdString("/agents/categories/" + topId),
                              alice, json{{"name", "Jobs"}, {"parent_id", "0"}, {"sort_order", 5}});
    QCOMPARE(renamed.body["data"]["name"], json("Jobs"));
    QCOMPARE(renamed.body["data"]["sort_order"], json(5));
    // Still one entry: the refused category was not stored, and renaming changed the existing one
    // in place.
    QCOMPARE(call(svc, "GET", "/agents/categories/list", alice).body["data"]["list"].size(), 1u);
    QCOMPARE(call(svc, "GET", "/agents/categories/list", bob).body["data"]["list"].size(), 0u);
    // Bob cannot delete a category of alice's, and to him it does not exist.
    QCOMPARE(call(svc, "DELETE", QString::fromStdString("/agents/categories/" + topId), bob).status,
             404);
  }
};

YORB_TEST(DevServiceAgentsTest)
#include "DevServiceAgentsTest.moc"
