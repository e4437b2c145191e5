/*
 * Feeds text documents to a page one at a time through a single queue. Arrivals from the channel
 * pass handleDocumentMap() and join enqueueTextDocument(), which appends and calls drain(). That
 * method starts the coroutine drainQueue() only when no run is active, a pusher is set and the
 * window is ready. The pusher, the native calls and the queue share no lock here.
 */
#include "core/textdoc/TextDocumentChannel.h"

#include "core/async/Awaiters.h"
#include "core/log/Log.h"

#include <QCoreApplication>
#include <QTimer>

namespace yorb::core {

namespace {

// How long to wait for the root window before trying again: about one frame.
constexpr int kNextFrameMs = 16;

} // namespace

TextDocumentChannel& TextDocumentChannel::instance() {
  // The first call must come after the QCoreApplication exists: it becomes the parent and so
  // deletes the queue.
  static auto* queue =
      new TextDocumentChannel(MethodChannel::named(QString::fromLatin1(kTextDocumentChannelName)),
                              QCoreApplication::instance());
  return *queue;
}

TextDocumentChannel::TextDocumentChannel(MethodChannel* channel, QObject* parent)
    : QObject(parent), channel_(channel) {}

// An empty `ready` counts as ready; an empty `pusher` stops the queue once the open page closes.
void TextDocumentChannel::setPagePusher(PagePusher pusher, NavigatorReady ready) {
  pusher_ = std::move(pusher);
  ready_ = std::move(ready);
  drain();
}

void TextDocumentChannel::openInitialTextDocument() {
  if (started_) return;
  started_ = true;
  // Set before the handler and the request below, because handleDocumentMap() drops whatever comes
  // while this is false.
  handlerRegistered_ = true;
  channel_->setLibraryCallHandler([this](const MethodCall& call) {
    if (call.method == u"documentOpened") handleDocumentMap(call.arguments);
    return MethodResult::success();
  });
  const MethodResult initial = channel_->invokeMethod(QStringLiteral("getInitialDocument"));
  if (initial.ok()) {
    handleDocumentMap(initial.value);
  } else if (initial.kind == MethodResult::Kind::notImplemented) {
    writeLog(QStringLiteral("⚠️ [TextDocumentChannel] getInitialDocument is not implemented"));
  }
  // A missing native side or its platform error leaves nothing to open.
}

void TextDocumentChannel::handleDocumentMap(const QVariant& value) {
  std::optional<TextDocumentArrival> arrival = parseTextDocumentMap(value);
  if (!arrival || arrival->descriptor.handle.isEmpty() || !handlerRegistered_) return;
  enqueueTextDocument(std::move(arrival->bytes), std::move(arrival->descriptor));
}

void TextDocumentChannel::enqueueTextDocument(QByteArray bytes, TextDocumentDescriptor descriptor) {
  queue_.append({std::move(bytes), std::move(descriptor)});
  drain();
}

void TextDocumentChannel::drain() {
  if (draining_ || queue_.isEmpty() || !pusher_) return;
  if (ready_ && !ready_()) {
    // One timer is enough however many documents arrive while waiting, since its drain() looks at
    // the whole queue.
    if (retryScheduled_) return;
    retryScheduled_ = true;
    QTimer::singleShot(kNextFrameMs, this, [this] {
      retryScheduled_ = false;
      drain();
    });
    return;
  }
  // Set before the loop starts, so that a document queued while a page is open is only appended
  // and the running loop picks it up.
  draining_ = true;
  drainQueue();
}

Task<void> TextDocumentChannel::drainQueue() {
  co_await bindTo(this);
  while (!queue_.isEmpty() && pusher_) {
    // Taken off before its page opens, so queuedCount() leaves out the document on screen.
    const TextDocumentArrival next = queue_.takeFirst();
    Task<void> shown = pusher_(next.bytes, next.descriptor);
    co_await shown;
  }
  draining_ = false;
  // A pusher removed while a page was open leaves the rest for the next one.
}

MethodResult TextDocumentChannel::writeDocument(const QString& handle,
                                                const QByteArray& bytes) const {
  return channel_->invokeMethod(
      QStringLiteral("writeDocument"),
      QVariantMap{{QStringLiteral("handle"), handle}, {QStringLiteral("bytes"), bytes}});
}

void TextDocumentChannel::closeDocument(const QString& handle) const {
  if (handle.isEmpty()) return;
  channel_->invokeMethod(QStringLiteral("closeDocument"),
                         QVariantMap{{QStringLiteral("handle"), handle}});
}

} // namespace yorb::core
