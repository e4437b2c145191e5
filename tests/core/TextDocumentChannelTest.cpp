/*
 * Drives TextDocumentChannel against a MethodChannel that plays the native side, checking how
 * documents arrive, wait their turn, and are written or closed. init() builds a new pair for each
 * test and sets a page pusher that notes the handle in shown_ and returns a task ending when gate_
 * emits opened(). A test closes a page by emitting that signal and holds pages back through
 * ready_. Native calls go in through callFromNative(); calls made by the queue come out at the
 * handler a test installs.
 */
#include "TestRegistry.h"

#include "core/async/Awaiters.h"
#include "core/textdoc/TextDocumentChannel.h"

#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using namespace yorb::core;

namespace {

class Gate : public QObject {
  Q_OBJECT
Q_SIGNALS:
  void opened();
};

// Stays suspended until the next opened(), like a page that stays on screen until it is closed. A
// Qt signal is not stored, so an emission made before the wait begins does not end it.
Task<void> untilOpened(Gate* gate) {
  co_await awaitSignal(gate, &Gate::opened);
}

QVariantMap documentMap(const QString& handle, const QByteArray& bytes = "text") {
  return {{QStringLiteral("descriptor"), QVariantMap{{QStringLiteral("handle"), handle}}},
          {QStringLiteral("bytes"), bytes}};
}

} // namespace

class TextDocumentChannelTest : public QObject {
  Q_OBJECT
  std::unique_ptr<MethodChannel> native_;
  // Built on a raw pointer to native_, so it has to go first; cleanup() and the declaration order
  // both see to that.
  std::unique_ptr<TextDocumentChannel> queue_;
  Gate gate_;
  QStringList shown_; // handles, in the order their pages were pushed
  bool ready_ = true;

private Q_SLOTS:
  void init() {
    native_ = std::make_unique<MethodChannel>(QStringLiteral("pub.qzm.yorb/text_document"));
    queue_ = std::make_unique<TextDocumentChannel>(native_.get());
    shown_.clear();
    ready_ = true;
    // Both lambdas read the members when they are called, so a test can still change ready_ after
    // this.
    queue_->setPagePusher(
        [this](QByteArray, TextDocumentDescriptor d) {
          shown_ << d.handle;
          return untilOpened(&gate_);
        },
        [this] { return ready_; });
  }
  void cleanup() {
    queue_.reset();
    native_.reset();
  }

  void initialDocumentOnce() {
    int asked = 0;
    native_->setMethodCallHandler([&](const MethodCall& call) {
      if (call.method == u"getInitialDocument") ++asked;
      return MethodResult::success(documentMap(QStringLiteral("first")));
    });
    queue_->openInitialTextDocument();
    // The gate has not opened, so the first page still holds the queue; a repeated request would
    // show in asked, not in shown_.
    queue_->openInitialTextDocument();
    QCOMPARE(asked, 1);
    QCOMPARE(shown_, QStringList{QStringLiteral("first")});
  }

  void withoutNativeSide() {
    // Every call answers missing-plugin: nothing opens and nothing fails.
    queue_->openInitialTextDocument();
    QVERIFY(shown_.isEmpty());
    QCOMPARE(queue_->queuedCount(), 0);
    QVERIFY(!queue_->writeDocument(QStringLiteral("h"), "x").ok());
    queue_->closeDocument(QStringLiteral("h"));
  }

  void documentsOpenOneAfterAnother() {
    queue_->openInitialTextDocument();
    QVERIFY(native_->callFromNative(QStringLiteral("documentOpened"), documentMap("a")).ok());
    QVERIFY(native_->callFromNative(QStringLiteral("documentOpened"), documentMap("b")).ok());
    // Ignored: an empty handle, a map without bytes, another method.
    native_->callFromNative(QStringLiteral("documentOpened"), documentMap(QString()));
    native_->callFromNative(QStringLiteral("documentOpened"),
                            QVariantMap{{QStringLiteral("descriptor"), QVariantMap{}}});
    native_->callFromNative(QStringLiteral("somethingElse"), documentMap("c"));
    // Page "a" was pushed at once and is still open, so it no longer counts as queued; the 1 is
    // "b".
    QCOMPARE(shown_, QStringList{QStringLiteral("a")});
    QCOMPARE(queue_->queuedCount(), 1);
    Q_EMIT gate_.opened(); // the first page closes
    QTRY_COMPARE_WITH_TIMEOUT(shown_, (QStringList{QStringLiteral("a"), QStringLiteral("b")}),
                              2000);
    Q_EMIT gate_.opened();
    QTRY_VERIFY_WITH_TIMEOUT(!queue_->isDraining(), 2000);
    QCOMPARE(shown_.size(), 2);
  }

  void waitsForTheWindow() {
    ready_ = false;
    queue_->enqueueTextDocument("x", TextDocumentDescriptor{});
    // Runs the event loop for a while, so that a push made a little later would be seen too.
    QTest::qWait(50);
    QVERIFY(shown_.isEmpty());
    ready_ = true;
    // No signal tells of the change to ready_, so the queue has to notice it without help within
    // two seconds.
    QTRY_COMPARE_WITH_TIMEOUT(shown_.size(), 1, 2000);
  }

  void writesAndCloses() {
    QList<MethodCall> calls;
    native_->setMethodCallHandler([&](const MethodCall& call) {
      calls << call;
      return MethodResult::success();
    });
    QVERIFY(queue_->writeDocument(QStringLiteral("h1"), "bytes").ok());
    queue_->closeDocument(QString()); // nothing for an empty handle
    queue_->closeDocument(QStringLiteral("h1"));
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[0].method, QStringLiteral("writeDocument"));
    QCOMPARE(calls[0].arguments.toMap().value(QStringLiteral("bytes")).toByteArray(),
             QByteArray("bytes"));
    QCOMPARE(calls[1].method, QStringLiteral("closeDocument"));
    QCOMPARE(calls[1].arguments.toMap().value(QStringLiteral("handle")).toString(),
             QStringLiteral("h1"));
  }
};

YORB_TEST(TextDocumentChannelTest)
#include "TextDocumentChannelTest.moc"
