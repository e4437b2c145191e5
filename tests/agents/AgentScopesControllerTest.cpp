// The scopes controller against the local service: the offered and granted lists normalised, a
// granted scope no longer offered shown last and dropped by select all, the titles of known and
// unknown ids, a type that is not the agent API's doing nothing, the save that replaces the scopes
// and closes with true (once, however often it is pressed), and a failed load or save.
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/AgentScopesController.h"
#include "agents/AgentService.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using agents::AgentScopesController;
using test::finish;
using Json = nlohmann::json;

namespace {

// alice owns s1 (an agent-API agent offered repeats and blanks, granted a scope no longer
// offered) and r1 (a remote model agent).
QByteArray scopesSeed() {
  // Starts from the default seed and replaces the agents of one account, so signing in works as in
  // the other tests.
  Json doc = Json::parse(test::DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"])
    if (account.value("id", "") == "1001")
      account["agents"] = Json::array({
          Json{{"id", "s1"},
               {"agent_name", "Relay"},
               {"provider_type", 3},
               {"available_scopes", Json::array({"session.send", " ", "media.upload",
                                                 " session.send ", "calendar.read"})},
               {"scopes", Json::array({"files.legacy", "session.send"})}},
          Json{{"id", "r1"}, {"agent_name", "Remote"}, {"provider_type", 1}},
      });
  return QByteArray::fromStdString(doc.dump());
}

// Without a type the key is left out altogether, so the controller has to take the type from the
// agent's record.
QVariantMap target(const char* id, const QVariant& type = {}) {
  QVariantMap map{{QStringLiteral("agent_id"), QString::fromLatin1(id)}};
  if (type.isValid()) map.insert(QStringLiteral("provider_type"), type);
  return map;
}

} // namespace

class AgentScopesControllerTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<AgentScopesController> c_;
  // Toast texts in order, with " (error)" added to those shown as errors, so one comparison covers
  // both text and kind.
  QStringList toasts_;
  // One entry per close, so its size shows how often the controller closed.
  QList<QVariant> results_;

  // The callbacks are set before initialize because the first load runs inside it and may already
  // show an error. The result says that the work ended, not that the scopes were loaded: a refused
  // load also returns true.
  bool start(const QVariant& arguments) {
    c_ = std::make_unique<AgentScopesController>(agents_.get());
    c_->showToast = [this](QString text, bool isError) {
      toasts_ << text + (isError ? QStringLiteral(" (error)") : QString());
    };
    c_->closeWithResult = [this](QVariant result) { results_ << result; };
    return finish(c_->initialize(arguments));
  }
  QList<Json> puts() const {
    QList<Json> out;
    // Loading uses the same path, so the requests are narrowed to the PUT ones that save.
    for (const Json& r : env_->requests(QStringLiteral("/agents/s1/scopes")))
      if (r.value("method", "") == "PUT") out << r["body"];
    return out;
  }

private Q_SLOTS:
  void init() {
    // With an empty table a translated text comes out as its key, which is what the toasts and
    // titles are compared with.
    i18n::setTranslationTable({});
    toasts_.clear();
    results_.clear();
    env_ = std::make_unique<test::SignedInService>(scopesSeed());
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    agents_ = std::make_unique<agents::AgentService>();
    agents_->bindAuth(env_->binder());
    env_->clearRequests();
  }
  void cleanup() {
    // The controller holds a plain pointer to the agent service, so it must go first.
    c_.reset();
    agents_.reset();
    env_.reset();
  }

  void normalises_data() {
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("expected");
    // Trimming comes before the comparison, so " a " and "a" are one scope. The first occurrence
    // decides the place: a, b, c.
    QTest::newRow("repeats and blanks")
        << QStringList{" a ", "", "b", "a", "\t", "c", "b "} << QStringList{"a", "b", "c"};
    QTest::newRow("empty") << QStringList{} << QStringList{};
  }
  void normalises() {
    QFETCH(QStringList, given);
    QTEST(agents::normalizeScopes(given), "expected");
  }

  // Dots in a known id become underscores between the prefix and, for descriptions, "_desc". An
  // unknown id is shown as it is instead of a missing key.
  void titlesOfKnownAndUnknownIds() {
    QCOMPARE(agents::scopeTitleKey(QStringLiteral("group.member.role.update")),
             QStringLiteral("ai_agent_scope_group_member_role_update"));
    QCOMPARE(agents::scopeDescription(QStringLiteral("app.open_chat")),
             QStringLiteral("ai_agent_scope_app_open_chat_desc"));
    QCOMPARE(agents::scopeTitle(QStringLiteral("calendar.read")), QStringLiteral("calendar.read"));
    QCOMPARE(agents::scopeDescription(QStringLiteral("calendar.read")),
             QStringLiteral("calendar.read"));
  }

  void showsOfferedThenGrantedAndSaves() {
    // The type may arrive as padded text and still counts as 3.
    QVERIFY(start(target("s1", " 3 ")));
    QCOMPARE(c_->availableScopes.value(),
             (QStringList{"session.send", "media.upload", "calendar.read"}));
    QCOMPARE(c_->selectedScopes.value(), (QStringList{"files.legacy", "session.send"}));
    // The granted scope no longer offered comes last and can be unticked and ticked again.
    QCOMPARE(c_->displayedScopes(),
             (QStringList{"session.send", "media.upload", "calendar.read", "files.legacy"}));
    c_->toggleScope(QStringLiteral("files.legacy"), false);
    QCOMPARE(c_->selectedScopes.value(), QStringList{"session.send"});
    // A scope that is no longer offered is shown while it is selected. Unticking it takes the list
    // from 4 to 3.
    QCOMPARE(c_->displayedScopes().size(), 3);
    c_->toggleScope(QStringLiteral("media.upload"), true);
    // Ticking a selected scope again adds no second entry. A new one goes to the end of the
    // selection.
    c_->toggleScope(QStringLiteral("media.upload"), true);
    QCOMPARE(c_->selectedScopes.value(), (QStringList{"session.send", "media.upload"}));
    c_->clearAll();
    QVERIFY(c_->selectedScopes.value().isEmpty());
    c_->selectAll();
    // Select all takes the offered list, so files.legacy does not come back.
    QCOMPARE(c_->selectedScopes.value(), c_->availableScopes.value());

    // Pressed twice: one request, one close with true.
    env_->clearRequests();
    // The first save is started and left pending: it must mark itself as saving before its reply
    // arrives. The second call sees that, ends without a request, and the first is awaited last.
    auto first = c_->save();
    QVERIFY(c_->saving.value());
    QVERIFY(finish(c_->save()));
    QVERIFY(finish(std::move(first)));
    const QList<Json> sent{
        Json{{"scopes", Json::array({"session.send", "media.upload", "calendar.read"})}}};
    QCOMPARE(puts(), sent);
    QCOMPARE(toasts_, QStringList{QStringLiteral("ai_agent_scope_save_success")});
    QCOMPARE(results_, QList<QVariant>{QVariant(true)});
    QCOMPARE(c_->selectedScopes.value(), c_->availableScopes.value());
    QVERIFY(!c_->saving.value());
  }

  // A granted scope the offer dropped may be kept.
  void keepsAGrantNoLongerOffered() {
    QVERIFY(start(target("s1", 3)));
    // The selection was never touched, so files.legacy goes out with it. The single close shows
    // that the save was accepted.
    QVERIFY(finish(c_->save()));
    QCOMPARE(results_.size(), 1);
    QCOMPARE(c_->selectedScopes.value(), (QStringList{"files.legacy", "session.send"}));
  }

  // Not an agent-API agent (given or read): nothing loads, the selection does not change.
  void otherTypesDoNothing_data() {
    QTest::addColumn<QVariantMap>("arguments");
    // r1 is given without a type, so the value 1 comes from its record. For s1 the given 2 counts,
    // although its record says 3.
    QTest::newRow("read from the record") << target("r1");
    QTest::newRow("given") << target("s1", 2);
  }
  void otherTypesDoNothing() {
    QFETCH(QVariantMap, arguments);
    QVERIFY(start(arguments));
    QVERIFY(!c_->isAgentApi());
    QVERIFY(env_->requests(QStringLiteral("/agents/") + c_->agentId.value() + "/scopes").empty());
    c_->toggleScope(QStringLiteral("session.send"), true);
    c_->selectAll();
    // The save ends normally but sends nothing and does not close. The request check is repeated
    // below to cover these calls as well.
    QVERIFY(finish(c_->save()));
    QVERIFY(c_->selectedScopes.value().isEmpty());
    QVERIFY(results_.isEmpty());
    QVERIFY(env_->requests(QStringLiteral("/agents/") + c_->agentId.value() + "/scopes").empty());
  }

  void failuresKeepTheSelection() {
    // Limited to GET, so the prepared refusal meets the load and not a save on the same path.
    QVERIFY(env_->service.failNext(QStringLiteral("/agents/s1/scopes"),
                                   Json{{"method", "GET"}, {"code", 42}, {"msg", "no scopes"}}));
    QVERIFY(start(target("s1", 3)));
    QCOMPARE(toasts_, QStringList{QStringLiteral("no scopes (error)")});
    QVERIFY(c_->displayedScopes().isEmpty());
    // The refusal was used up, so loading again on the same controller succeeds and brings the
    // real lists.
    QVERIFY(finish(c_->loadScopes()));
    c_->toggleScope(QStringLiteral("media.upload"), true);
    QVERIFY(env_->service.failNext(QStringLiteral("/agents/s1/scopes"),
                                   Json{{"method", "PUT"}, {"code", 42}, {"msg", "not saved"}}));
    QVERIFY(finish(c_->save()));
    QCOMPARE(toasts_.last(), QStringLiteral("not saved (error)"));
    QVERIFY(results_.isEmpty());
    // The tick made before the failed save is kept, and saving is switched off again, so the user
    // can press save once more without choosing anew.
    QCOMPARE(c_->selectedScopes.value(),
             (QStringList{"files.legacy", "session.send", "media.upload"}));
    QVERIFY(!c_->saving.value());
  }
};

YORB_TEST(AgentScopesControllerTest)
#include "AgentScopesControllerTest.moc"
