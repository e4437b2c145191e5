#pragma once

// StreamingTextStore: the texts of agent replies while they stream, keyed by message id, for the
// whole process. Deltas are put in chunk order, the observable live text follows the buffered
// text at most once per 80 ms, and the last full text of the 256 most recent keys is remembered
// after a reply ends. UI thread only.

#include "im/connection/ImScheduler.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace yorb::im {

// What the chat bubble watches while a reply streams. The store owns it and closes it when the
// reply completes or is released; after that its value no longer changes.
class StreamingLiveText : public QObject {
  Q_OBJECT
public:
  QString value() const { return value_; }
  bool isClosed() const { return closed_; }

Q_SIGNALS:
  void valueChanged(const QString& value);
  void closed();

private:
  friend class StreamingTextStore;
  void setValue(const QString& value);
  void close();

  QString value_;
  bool closed_ = false;
};

class StreamingTextStore {
public:
  StreamingTextStore() = delete;

  static constexpr qint64 kFlushMs = 80;
  static constexpr int kRememberedKeys = 256;

  // The key's live text, created with an empty value when absent.
  static std::shared_ptr<StreamingLiveText> liveText(const QString& key);
  // The buffered text when not empty, else the live text's value, else "".
  static QString textOf(const QString& key);
  // textOf when not empty, else the remembered text, else "".
  static QString displayText(const QString& key);
  // A buffer, a pending flush or deltas waiting for an earlier one exist.
  static bool hasPendingText(const QString& key);

  // Appends in arrival order; the live text follows within 80 ms.
  static void appendText(const QString& key, const QString& delta);
  // A positive chunk number goes in chunk order, anything else is appended at once; an empty
  // delta is ignored.
  static void recordDelta(const QString& key, const QString& delta,
                          std::optional<qint64> chunkSeq = std::nullopt);
  static void recordOrderedDelta(const QString& key, qint64 chunkSeq, const QString& delta);
  static void drainOrderedChunks(const QString& key);
  static void rememberText(const QString& key, const QString& text);
  // Everything of `oldKey` continues under `newKey` (a temporary id replaced by the final one).
  static void moveKey(const QString& oldKey, const QString& newKey);
  // Ends the key: its text is remembered, its live text takes `finalText` and is closed. An empty
  // final text remembers what was received.
  static void complete(const QString& key, const QString& finalText);
  // Drops everything of the key; its live text is closed as it is.
  static void release(const QString& key);

  // The timers of the flushes (the wall clock with Qt timers unless replaced, as tests do).
  static void setScheduler(std::shared_ptr<ImScheduler> scheduler);
};

} // namespace yorb::im
