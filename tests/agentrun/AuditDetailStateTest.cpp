// The audit detail state over a scripted socket with a fake clock: the manifest with its target
// selector, span paging, the checks every content chunk passes (byte range, cursor, budgets),
// shared in-flight loads and the generation that discards stale ones.
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "agentrun/AuditDetailState.h"
#include "core/i18n/Translations.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::agentrun::AuditContentLoad;
using yorb::agentrun::AuditDetailState;

namespace {

// The reason given for a reply that arrives but breaks the rules; contentFailed() wraps it into
// the snack text the user sees.
QString malformed() {
  return yorb::i18n::tr(u"chat_audit_detail_response_malformed");
}
QString contentFailed(const QString& error) {
  return yorb::i18n::tr(u"chat_audit_detail_content_load_failed", {{"error", error}});
}

} // namespace

// The tests play the server by hand. A method of the state sends a request, answer() or a
// hand-built frame delivers the reply, and settling the main lane lets the state take it in before
// anything is checked. Replies therefore come exactly when and in the order a test wants, and
// time-outs happen when the fake clock is advanced.
class AuditDetailStateTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ImHarness> h_;
  std::unique_ptr<AuditDetailState> state_;

  yorb::im::ImService& im() { return *h_->im; }
  std::vector<Json> sent(const std::string& cmd) { return h_->record().sent(cmd); }
  // Gives null when nothing was sent, and looking up a key in that yields null again instead of
  // throwing. A check that a key is absent therefore passes without any request too.
  Json lastSent(const std::string& cmd) {
    const auto all = sent(cmd);
    return all.empty() ? Json() : all.back();
  }
  // Answers the newest request of `cmd`.
  void answer(const std::string& cmd, const Json& payload) {
    // `seq` ties a reply to its request. As this takes the newest one, tests that answer several
    // open requests of the same command build their frames themselves.
    const Json seq = lastSent(cmd)["seq"];
    h_->channel().deliver(Json{{"cmd", cmd + "_resp"}, {"seq", seq}, {"payload", payload}});
    QVERIFY(h_->settleMainLane());
  }
  void answerChunk(const Json& result) { answer("audit_get_content_chunk", {{"result", result}}); }
  // A loaded manifest of revision `revision`, without spans.
  void loadManifest(qint64 revision = 1) {
    auto load = state_->load();
    // With has_spans false the load asks for no span page, so this single answer finishes it.
    answer("audit_get_manifest", {{"revision", revision}, {"result", {{"has_spans", false}}}});
    QVERIFY(load.isFinished());
    QVERIFY(!state_->loading() && state_->manifest());
  }

private Q_SLOTS:
  void init() {
    h_ = std::make_unique<ImHarness>();
    QVERIFY(h_->connectAndAuthenticate());
    h_->connection().lastPongAtMs = 0;
    state_ = std::make_unique<AuditDetailState>(h_->im.get(), "s1", "m1");
  }
  void cleanup() {
    // The state was given a raw pointer into the harness, so it has to go first.
    state_.reset();
    h_.reset();
  }

  void twoTargetsShowTheSelectorUntilOneIsChosen() {
    // The second target has neither state nor revision and must still get its card.
    const Json targets = Json::array(
        {Json{{"agent_id", "a1"}, {"state", "ready"}, {"revision", 2}}, Json{{"agent_id", "a2"}}});
    auto load = state_->load();
    QVERIFY(!lastSent("audit_get_manifest")["payload"].contains("agent_id"));
    // The reply carries a usable result beside the two targets. The choice comes first: no
    // manifest is taken and no spans are requested, although has_spans is true.
    answer("audit_get_manifest", {{"targets", targets}, {"result", {{"has_spans", true}}}});
    QVERIFY(load.isFinished());
    QCOMPARE(state_->targets().size(), 2);
    QVERIFY(!state_->manifest());
    QVERIFY(sent("audit_list_spans").empty());
    QCOMPARE(state_->buildTargetSelector().cards.size(), 2);

    // A blank id chooses nothing. The task is finished at once and the count of manifest requests
    // stays at one.
    auto chosen = state_->selectTarget(" ");
    QVERIFY(chosen.isFinished());
    QCOMPARE(sent("audit_get_manifest").size(), std::size_t(1));

    auto select = state_->selectTarget("a2");
    QCOMPARE(lastSent("audit_get_manifest")["payload"]["agent_id"], Json("a2"));
    // Targets of a later reply are not offered again.
    answer("audit_get_manifest",
           {{"targets", targets}, {"revision", "3"}, {"result", {{"has_spans", true}}}});
    QVERIFY(state_->targets().isEmpty());
    QVERIFY(state_->manifest());
    // The revision came as the text "3", is read as a number and goes out as the number 3 in the
    // span request, together with the chosen agent.
    QCOMPARE(state_->revision().value_or(0), qint64(3));
    const Json spans = lastSent("audit_list_spans")["payload"];
    QCOMPARE(spans["agent_id"], Json("a2"));
    QCOMPARE(spans["revision"], Json(3));
    QVERIFY(!spans.contains("cursor"));
  }

  void spanPagesJoinAndFollowTheCursor() {
    auto load = state_->load();
    // Here the revision stands inside the result and not beside it as in the other tests; the
    // state has to find it in both places.
    answer("audit_get_manifest", {{"result", {{"has_spans", true}, {"revision", 4}}}});
    QCOMPARE(lastSent("audit_list_spans")["payload"]["revision"], Json(4));
    // The item 7 is no object and is dropped, so this page of two items adds one span.
    const Json firstPage{
        {"result",
         {{"items", {Json{{"kind", "turn"}, {"duration_ms", 9}}, Json(7)}}, {"has_more", true}}}};
    answer("audit_list_spans", firstPage);
    QVERIFY(load.isFinished());
    QCOMPARE(state_->spans().size(), 1);
    QVERIFY(state_->hasMore() && state_->spansLoaded() && !state_->loading());
    // has_more without a cursor: the next page goes out without one.
    auto more = state_->loadMoreSpans();
    // A page is already on its way, so this call finishes at once and the number of requests stays
    // at two.
    auto again = state_->loadMoreSpans();
    QVERIFY(again.isFinished());
    QCOMPARE(sent("audit_list_spans").size(), std::size_t(2));
    QVERIFY(!lastSent("audit_list_spans")["payload"].contains("cursor"));
    // A page without has_more is the last one. Its span joins the earlier one, 1 + 1 = 2, and the
    // call after it sends nothing.
    answer("audit_list_spans", {{"result", {{"items", {{{"kind", "tool_call"}}}}}}});
    QCOMPARE(state_->spans().size(), 2);
    QVERIFY(!state_->hasMore());
    auto none = state_->loadMoreSpans();
    QCOMPARE(sent("audit_list_spans").size(), std::size_t(2));

    QSignalSpy snacks(state_.get(), &AuditDetailState::snackRequested);
    // The returned task is dropped, yet the reload runs on, as the answers below show. The
    // manifest succeeds and the span page fails: that is reported as a snack, and the two old
    // spans are gone.
    state_->refresh();
    answer("audit_get_manifest", {{"result", {{"has_spans", true}, {"revision", 4}}}});
    answer("audit_list_spans", {{"error_code", "AUDIT_GONE"}, {"error_message", "expired"}});
    QCOMPARE(snacks.size(), 1);
    QCOMPARE(snacks[0][0].toString(), QStringLiteral("AUDIT_GONE: expired"));
    QVERIFY(state_->spans().isEmpty());
  }

  void manifestFailures_data() {
    QTest::addColumn<bool>("timeOut");
    QTest::addColumn<Json>("payload");
    QTest::addColumn<QString>("error");
    // The reply has a code but no message, so the general request-failed text takes the place
    // after the colon.
    QTest::newRow("error code") << false << Json{{"error_code", "AUDIT_NOT_FOUND"}}
                                << "AUDIT_NOT_FOUND: " +
                                       yorb::i18n::tr(u"chat_audit_detail_request_failed");
    // A service error is shown as code and text, whereas a time-out is wrapped in the
    // manifest-load-failed text. The payload of this row is not used.
    QTest::newRow("time-out")
        << true << Json()
        << yorb::i18n::tr(u"chat_audit_detail_manifest_load_failed",
                          {{"error", yorb::i18n::tr(u"chat_audit_detail_request_timeout")}});
  }
  void manifestFailures() {
    QFETCH(bool, timeOut);
    QFETCH(Json, payload);
    QFETCH(QString, error);
    auto load = state_->load();
    // 15 s on the fake clock let the request expire without any reply.
    if (timeOut)
      h_->clock->advance(15000);
    else
      answer("audit_get_manifest", payload);
    QVERIFY(awaitDone(load));
    QCOMPARE(state_->error().value_or(QString()), error);
    QVERIFY(!state_->loading());
  }

  void chunkChecks_data() {
    QTest::addColumn<Json>("result");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("loadedBytes");
    // The base is a valid chunk of three bytes that is not the last. A row names just the fields
    // it adds or replaces, so it shows the one rule it breaks.
    const auto chunk = [](Json extra) {
      Json r{{"value", "abc"}, {"next_cursor", "k1"}};
      // chunk({}) passes null, not an empty object, and update() throws on null.
      if (extra.is_object()) r.update(extra);
      return r;
    };
    // The range fields may be missing altogether; the bytes are then counted from the text.
    QTest::newRow("no range") << chunk({}) << true << qint64(3);
    QTest::newRow("whole range") << chunk({{"byte_start", 0}, {"byte_end", 3}, {"total_bytes", 9}})
                                 << true << qint64(3);
    // The range is all or nothing: start and end without a total are refused, even though they fit
    // the text.
    QTest::newRow("range without total")
        << chunk({{"byte_start", 0}, {"byte_end", 3}}) << false << qint64(0);
    // The range 1 to 4 has the right length of three, but nothing is loaded yet, so the chunk must
    // start at 0.
    QTest::newRow("start off") << chunk({{"byte_start", 1}, {"byte_end", 4}, {"total_bytes", 9}})
                               << false << qint64(0);
    QTest::newRow("total below end")
        << chunk({{"byte_start", 0}, {"byte_end", 3}, {"total_bytes", 2}}) << false << qint64(0);
    // The end is announced after 3 of 9 bytes, which would pass a cut-off text for the whole one.
    QTest::newRow("eof before the total")
        << chunk({{"eof", true}, {"byte_start", 0}, {"byte_end", 3}, {"total_bytes", 9}}) << false
        << qint64(0);
    QTest::newRow("eof at the total")
        << chunk({{"eof", true}, {"byte_start", 0}, {"byte_end", 3}, {"total_bytes", 3}}) << true
        << qint64(3);
    // An empty chunk that is not the last brings the load no further, so following its cursor
    // could go on without end.
    QTest::newRow("empty and not last") << chunk({{"value", ""}}) << false << qint64(0);
    // The text "null" counts as no cursor, and without one there is no way to ask for the rest.
    QTest::newRow("no cursor and not last")
        << chunk({{"next_cursor", "null"}}) << false << qint64(0);
    // é takes two bytes in UTF-8 and 中 three, so the range ends at 5.
    QTest::newRow("utf-8 bytes") << Json{{"value", "é中"},
                                         {"eof", true},
                                         {"byte_start", 0},
                                         {"byte_end", 5},
                                         {"total_bytes", 5}}
                                 << true << qint64(5);
    // The same text with its range counted in characters, 2 instead of 5.
    QTest::newRow("characters are no bytes") << Json{{"value", "é中"},
                                                     {"eof", true},
                                                     {"byte_start", 0},
                                                     {"byte_end", 2},
                                                     {"total_bytes", 2}}
                                             << false << qint64(0);
    // 64 MiB are 67108864 bytes, and this total is one more. The announcement is enough for the
    // refusal, although three bytes have come.
    QTest::newRow("announced beyond 64 MiB")
        << chunk({{"byte_start", 0}, {"byte_end", 3}, {"total_bytes", 67108865}}) << false
        << qint64(0);
  }
  void chunkChecks() {
    QFETCH(Json, result);
    QFETCH(bool, accepted);
    QFETCH(qint64, loadedBytes);
    loadManifest();
    QSignalSpy snacks(state_.get(), &AuditDetailState::snackRequested);
    auto load = state_->loadContentChunk("c1");
    const Json payload = lastSent("audit_get_content_chunk")["payload"];
    QCOMPARE(payload["max_bytes"], Json(32768));
    QCOMPARE(payload["content_id"], Json("c1"));
    // The flag is set as soon as the request is out and cleared by the reply, whether the chunk is
    // accepted or refused.
    QVERIFY(state_->contentLoad("c1").loading);
    answerChunk(result);
    QVERIFY(load.isFinished());
    const AuditContentLoad after = state_->contentLoad("c1");
    QVERIFY(!after.loading);
    QCOMPARE(after.loadedBytes, loadedBytes);
    // An accepted chunk is silent; a refused one gives exactly one snack with the same malformed
    // text, whichever check it failed.
    QCOMPARE(snacks.size(), accepted ? 0 : 1);
    if (!accepted) QCOMPARE(snacks[0][0].toString(), contentFailed(malformed()));
  }

  void aRepeatedCursorIsRefused() {
    loadManifest();
    QSignalSpy snacks(state_.get(), &AuditDetailState::snackRequested);
    state_->loadContentChunk("c1");
    answerChunk({{"value", "ab"}, {"next_cursor", "k1"}});
    state_->loadContentChunk("c1");
    QCOMPARE(lastSent("audit_get_content_chunk")["payload"]["cursor"], Json("k1"));
    // The reply names the cursor it was asked with, so following it would fetch the same piece
    // again and again. The chunk is refused as a whole: "cd" does not join the text.
    answerChunk({{"value", "cd"}, {"next_cursor", "k1"}});
    QCOMPARE(snacks.size(), 1);
    QCOMPARE(state_->contentLoad("c1").text, QStringLiteral("ab"));
  }

  void theChunkAfterTheFiveHundredTwelfthIsNotRequested() {
    loadManifest();
    QSignalSpy snacks(state_.get(), &AuditDetailState::snackRequested);
    // Each reply has one byte and a fresh cursor, k0 to k511, and no range. The checks for empty
    // text, repeated cursors and size stay quiet, so the number of chunks alone stops the load.
    for (int i = 0; i < 512; ++i) {
      state_->loadContentChunk("c1");
      answerChunk({{"value", "x"}, {"next_cursor", "k" + std::to_string(i)}});
    }
    QCOMPARE(state_->chunkCount("c1"), 512);
    QCOMPARE(snacks.size(), 0);
    // The refusal comes before sending: the task is finished at once, the request count stays at
    // 512, and the user gets the malformed text.
    auto refused = state_->loadContentChunk("c1");
    QVERIFY(refused.isFinished());
    QCOMPARE(sent("audit_get_content_chunk").size(), std::size_t(512));
    QCOMPARE(snacks.size(), 1);
    QCOMPARE(snacks[0][0].toString(), contentFailed(malformed()));
  }

  void twoQuickLoadsShareOneRequest() {
    loadManifest();
    auto first = state_->loadFullContent("c1", {});
    // Joins the load already in flight instead of sending a request of its own.
    auto second = state_->loadFullContent("c1", {});
    QCOMPARE(sent("audit_get_content_chunk").size(), std::size_t(1));
    QCOMPARE(lastSent("audit_get_content_chunk")["payload"]["max_bytes"], Json(131072));
    answerChunk({{"value", "hello "}, {"next_cursor", "k1"}});
    // One reply leads to one follow-up request. If both tasks followed the cursor separately,
    // there would be three requests by now.
    QCOMPARE(sent("audit_get_content_chunk").size(), std::size_t(2));
    answerChunk({{"value", "world"}, {"eof", true}});
    const auto a = awaitTask(first);
    const auto b = awaitTask(second);
    QVERIFY(a && b && a->ok() && b->ok());
    QCOMPARE(*a->value, QStringLiteral("hello world"));
    QCOMPARE(*b->value, QStringLiteral("hello world"));
    // A content at its end is not asked for again.
    auto third = state_->loadFullContent("c1", {});
    QVERIFY(third.isFinished());
    QCOMPARE(*third.result()->value, QStringLiteral("hello world"));
    QCOMPARE(sent("audit_get_content_chunk").size(), std::size_t(2));
  }

  void aRefreshDiscardsTheChunkInFlight() {
    loadManifest();
    QSignalSpy snacks(state_.get(), &AuditDetailState::snackRequested);
    auto full = state_->loadFullContent("c1", {});
    // Taken before the refresh, so that the late reply further down still answers the old request.
    const Json staleSeq = lastSent("audit_get_content_chunk")["seq"];
    auto refresh = state_->refresh();
    // The revision is 1 again, so it is the refresh itself and not a changed revision that makes
    // the chunk stale.
    answer("audit_get_manifest", {{"revision", 1}, {"result", {{"has_spans", false}}}});
    h_->channel().deliver(Json{{"cmd", "audit_get_content_chunk_resp"},
                               {"seq", staleSeq},
                               {"payload", {{"result", {{"value", "old"}, {"eof", true}}}}}});
    QVERIFY(h_->settleMainLane());
    const auto out = awaitTask(full);
    // The waiting task ends as cancelled and not as failed. The late text is not stored, and the
    // user sees no snack for a load that was given up on purpose.
    QVERIFY(out && out->cancelled);
    QVERIFY(state_->contentLoads().isEmpty());
    QCOMPARE(snacks.size(), 0);
  }

  void aNewRevisionDropsContentsButKeepsSpans() {
    auto load = state_->load();
    answer("audit_get_manifest", {{"revision", 1}, {"result", {{"has_spans", true}}}});
    answer("audit_list_spans",
           {{"result", {{"items", {{{"kind", "turn"}}, {{"kind", "tool_call"}}}}}}});
    state_->loadContentChunk("c1");
    answerChunk({{"value", "abc"}, {"eof", true}});
    QCOMPARE(state_->contentLoad("c1").text, QStringLiteral("abc"));
    const qint64 generation = state_->generation();

    // A second load() and not refresh(): the new revision makes the texts of the old one invalid
    // and raises the generation, so chunks still under way for it can be told apart.
    auto retry = state_->load();
    answer("audit_get_manifest", {{"revision", 2}, {"result", {{"has_spans", true}}}});
    QVERIFY(retry.isFinished());
    QVERIFY(state_->contentLoads().isEmpty());
    QVERIFY(state_->generation() > generation);
    // The spans stay and no page is requested again, unlike after refresh(), which empties them.
    QCOMPARE(state_->spans().size(), 2);
    QCOMPARE(sent("audit_list_spans").size(), std::size_t(1));
  }

  void theSheetCollectsTextsAndErrorsOfItsContents() {
    loadManifest();
    yorb::agentrun::AuditSpanContentState sheet(state_.get());
    QSignalSpy loaded(&sheet, &yorb::agentrun::AuditSpanContentState::contentsLoaded);
    // Both contents are requested at once, without waiting for the first to end.
    auto all = sheet.loadAllContent({"c1", "c2"});
    const auto frames = sent("audit_get_content_chunk");
    QCOMPARE(frames.size(), std::size_t(2));
    // The second request is answered first, so each result has to find its content by `seq` and
    // not by the order of arrival.
    h_->channel().deliver(Json{{"cmd", "audit_get_content_chunk_resp"},
                               {"seq", frames[1]["seq"]},
                               {"payload", {{"error_code", "AUDIT_GONE"}}}});
    h_->channel().deliver(Json{{"cmd", "audit_get_content_chunk_resp"},
                               {"seq", frames[0]["seq"]},
                               {"payload", {{"result", {{"value", "{}"}, {"eof", true}}}}}});
    QVERIFY(awaitDone(all));
    // The signal comes once for the batch, although one of the two contents failed.
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(sheet.texts().value("c1"), QStringLiteral("{}"));
    QVERIFY(sheet.errors().value("c2").startsWith(QStringLiteral("AUDIT_GONE: ")));
    QVERIFY(!sheet.errors().contains("c1") && !sheet.texts().contains("c2"));
  }

  void theSheetRetriesOnlyItsFailedContents() {
    loadManifest();
    yorb::agentrun::AuditSpanContentState sheet(state_.get());
    // c1 appears twice and is pending once. "b" already has a content key, but its null counts as
    // not loaded.
    sheet.start(Json{{"a", {{"content_id", "c1"}}},
                     {"b", {{"content_id", "c2"}, {"content", nullptr}}},
                     {"c", {{"content_id", "c1"}}}});
    QCOMPARE(sheet.pendingIds(), QStringList({"c1", "c2"}));
    // The sheet counts as loading from start() on, before loadPending() has sent anything.
    QVERIFY(sheet.loading() && !sheet.canCopy());
    auto batch = sheet.loadPending();
    auto frames = sent("audit_get_content_chunk");
    QCOMPARE(frames.size(), std::size_t(2));
    // The order of the two requests is left open here; the replies are matched to the content id
    // each request carries.
    const bool firstIsC1 = frames[0]["payload"]["content_id"] == Json("c1");
    h_->channel().deliver(Json{{"cmd", "audit_get_content_chunk_resp"},
                               {"seq", frames[firstIsC1 ? 0 : 1]["seq"]},
                               {"payload", {{"result", {{"value", "one"}, {"eof", true}}}}}});
    h_->channel().deliver(Json{{"cmd", "audit_get_content_chunk_resp"},
                               {"seq", frames[firstIsC1 ? 1 : 0]["seq"]},
                               {"payload", {{"error_code", "AUDIT_GONE"}}}});
    QVERIFY(awaitDone(batch));
    // The one text of c1 fills both places that refer to it, while "b" keeps its null after the
    // failure.
    QCOMPARE(sheet.resolvedSpan()["a"]["content"], nlohmann::ordered_json("one"));
    QCOMPARE(sheet.resolvedSpan()["c"]["content"], nlohmann::ordered_json("one"));
    QVERIFY(sheet.resolvedSpan()["b"]["content"].is_null());
    QVERIFY(sheet.errorSummary().startsWith(QStringLiteral("c2: AUDIT_GONE: ")));
    // A single failed content is enough to keep the span from being copied.
    QVERIFY(!sheet.canCopy());

    auto retry = sheet.retryFailed();
    // The old errors go as soon as the retry starts, before its reply.
    QVERIFY(sheet.loading() && sheet.errors().isEmpty());
    frames = sent("audit_get_content_chunk");
    // Two requests from the batch and one from the retry: c2 alone is asked for again, and the
    // text of c1 is kept.
    QCOMPARE(frames.size(), std::size_t(3));
    QCOMPARE(frames[2]["payload"]["content_id"], Json("c2"));
    answerChunk({{"value", "two"}, {"eof", true}});
    QVERIFY(awaitDone(retry));
    QCOMPARE(sheet.resolvedSpan()["b"]["content"], nlohmann::ordered_json("two"));
    QCOMPARE(sheet.texts().value("c1"), QStringLiteral("one"));
    QVERIFY(sheet.canCopy());
  }

  void aClosedSheetTakesNoLateResults() {
    loadManifest();
    yorb::agentrun::AuditSpanContentState sheet(state_.get());
    sheet.start(Json{{"content_id", "c1"}});
    // Attached after start(), so it counts what happens from here on.
    QSignalSpy changed(&sheet, &yorb::agentrun::AuditSpanContentState::changed);
    auto batch = sheet.loadPending();
    answerChunk({{"value", "a"}, {"next_cursor", "k1"}});
    // The first chunk has come and the request for the second is out, so the sheet closes in the
    // middle of a content.
    sheet.close();
    answerChunk({{"value", "b"}, {"next_cursor", "k2"}});
    // The batch still has to end, although its last reply announces a further cursor. None of its
    // text reaches the sheet or the resolved span.
    QVERIFY(awaitDone(batch));
    QCOMPARE(changed.size(), 0);
    QVERIFY(sheet.texts().isEmpty() && sheet.errors().isEmpty());
    QVERIFY(!sheet.resolvedSpan().contains("content"));
  }

  void theGoingPageCancelsTheSheetsLoads() {
    loadManifest();
    bool sheetGone = false;
    // The callback tells the load whether its caller has gone. It holds `sheetGone` by reference,
    // so the variable must outlive the load.
    auto full = state_->loadFullContent("c1", [&] { return sheetGone; });
    answerChunk({{"value", "a"}, {"next_cursor", "k1"}});
    sheetGone = true;
    // The reply offers a cursor, but the caller is gone by now: the load ends as cancelled and no
    // third request goes out.
    answerChunk({{"value", "b"}, {"next_cursor", "k2"}});
    const auto out = awaitTask(full);
    QVERIFY(out && out->cancelled);
    QCOMPARE(sent("audit_get_content_chunk").size(), std::size_t(2));

    auto other = state_->loadFullContent("c2", {});
    // Leaving the page cancels from the state's side, even for a load without a callback and even
    // though the reply would have completed the content.
    state_->detach();
    answerChunk({{"value", "z"}, {"eof", true}});
    QVERIFY(awaitTask(other)->cancelled);
  }
};

YORB_TEST(AuditDetailStateTest)
#include "AuditDetailStateTest.moc"
