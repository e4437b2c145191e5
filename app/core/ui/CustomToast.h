#pragma once

// Toasts: short messages over every screen that go away by themselves, red for a failure and green
// for a success. One process-wide CustomToast keeps the visible toasts in call order and draws them
// in one entry of the root overlay; each toast lives 3 s from its own show(). Toasts take no
// input: clicks reach the screen beneath.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace yorb::core {

class TimerSource;
class ToastOverlay;

struct ToastEntry {
  QString text;
  bool isError = true;
  quint64 key = 0; // identity: two toasts of one text are two entries
};

class CustomToast : public QObject {
  Q_OBJECT
public:
  static constexpr int kLifetimeMs = 3000;

  explicit CustomToast(TimerSource* timers = nullptr, QObject* parent = nullptr);
  ~CustomToast() override;

  static CustomToast& instance();

  // Shows `text` as it is. When the root overlay does not exist yet, it is tried once more after
  // the next frame (retryAfterFrame), then dropped.
  void show(const QString& text, bool isError = true, bool retryAfterFrame = true);

  const QList<ToastEntry>& queue() const { return queue_; }
  // The overlay entry drawing the queue: none, created (waiting for the next frame) or inserted.
  ToastOverlay* overlayEntry() const { return entry_; }
  bool isEntryInserted() const;

  // Where timers and "after the next frame" come from (tests drive them by hand).
  void setTimerSource(TimerSource* timers);

private:
  void showOrThrow(const QString& text, bool isError, bool retryAfterFrame);
  void expire(quint64 key);
  void insertEntry(ToastOverlay* created);
  void dropEntry();

  TimerSource* timers_;
  QList<ToastEntry> queue_;
  QPointer<ToastOverlay> entry_;
  quint64 nextKey_ = 1;
};

// Shows a toast of the trimmed text (nothing for a blank one), in the error style unless told
// otherwise.
void showToast(const QString& text, bool isError = true);

} // namespace yorb::core
