#pragma once

// Text documents the system hands over, through the channel "pub.qzm.yorb/text_document": the
// document the process was started with, documents opened later, and files named on the command
// line all join one queue, and their pages open one after the other, oldest first, each after
// the previous one closed. The channel's native side may be missing; then no document arrives
// that way and writes fail.

#include "core/async/Task.h"
#include "core/channel/MethodChannel.h"
#include "core/textdoc/TextDocumentDescriptor.h"

#include <QList>
#include <QObject>

#include <functional>

namespace yorb::core {

inline constexpr const char* kTextDocumentChannelName = "pub.qzm.yorb/text_document";

class TextDocumentChannel : public QObject {
  Q_OBJECT
public:
  // Shows the page of a document; the task ends when the page has closed.
  using PagePusher = std::function<Task<void>(QByteArray, TextDocumentDescriptor)>;
  // Whether pages can be shown yet (the root window is there).
  using NavigatorReady = std::function<bool()>;

  // The process-wide queue on the process-wide channel.
  static TextDocumentChannel& instance();
  explicit TextDocumentChannel(MethodChannel* channel, QObject* parent = nullptr);

  // Who shows the pages; set before documents can open, and documents waiting till then drain.
  void setPagePusher(PagePusher pusher, NavigatorReady ready);

  // Once per process: starts taking documents from the channel and asks it for the document the
  // process was started with. Later calls do nothing.
  void openInitialTextDocument();
  // Queues a document and opens it when its turn comes.
  void enqueueTextDocument(QByteArray bytes, TextDocumentDescriptor descriptor);
  // A document map from the channel; anything that is not a valid one with a handle is ignored.
  void handleDocumentMap(const QVariant& value);

  qsizetype queuedCount() const { return queue_.size(); }
  bool isDraining() const { return draining_; }

  // Writes bytes back to the document behind `handle`: success, or what the native side said.
  MethodResult writeDocument(const QString& handle, const QByteArray& bytes) const;
  // Tells the native side the page of `handle` closed; a missing native side is fine.
  void closeDocument(const QString& handle) const;

private:
  void drain();
  Task<void> drainQueue();

  MethodChannel* channel_;
  QList<TextDocumentArrival> queue_;
  PagePusher pusher_;
  NavigatorReady ready_;
  bool draining_ = false;
  bool retryScheduled_ = false;
  bool started_ = false;
  bool handlerRegistered_ = false;
};

} // namespace yorb::core
