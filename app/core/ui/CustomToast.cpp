/*
 * Keeps a queue of short messages and draws them through one overlay widget, made when a toast
 * finds none and dropped when the queue runs empty. show() appends the toast, leaves inserting a
 * new widget to a zero-delay timer and starts the toast's own expiry timer. Expiry removes the
 * toast by key, then redraws or drops the widget. Queue and widget change apart, so toasts can
 * wait in the queue with no widget on screen.
 */
#include "core/ui/CustomToast.h"

#include "core/async/TimerSource.h"
#include "core/text/TextTrim.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ToastOverlay.h"

#include <QDebug>

#include <exception>

namespace yorb::core {

namespace {

OverlayHost* availableOverlay() {
  OverlayHost* host = OverlayHost::root();
  return host && host->isMounted() ? host : nullptr;
}

} // namespace

CustomToast::CustomToast(TimerSource* timers, QObject* parent)
    : QObject(parent), timers_(timers ? timers : &TimerSource::system()) {}

CustomToast::~CustomToast() {
  // The pointer is null once the overlay widget has been deleted elsewhere, and deleting null does
  // nothing.
  delete entry_.data();
}

CustomToast& CustomToast::instance() {
  static CustomToast* toast = new CustomToast; // lives for the process
  return *toast;
}

void CustomToast::setTimerSource(TimerSource* timers) {
  timers_ = timers ? timers : &TimerSource::system();
}

bool CustomToast::isEntryInserted() const {
  OverlayHost* host = availableOverlay();
  return entry_ && host && host->contains(entry_);
}

void CustomToast::show(const QString& text, bool isError, bool retryAfterFrame) {
  try {
    showOrThrow(text, isError, retryAfterFrame);
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("CustomToast.show failed: ") + QString::fromUtf8(e.what());
  } catch (...) {
    qDebug().noquote() << QStringLiteral("CustomToast.show failed: unknown error");
  }
}

void CustomToast::showOrThrow(const QString& text, bool isError, bool retryAfterFrame) {
  if (!availableOverlay()) {
    if (retryAfterFrame) {
      // The second try passes false, so a message that finds no overlay is tried at most twice.
      timers_->singleShot(0, this, [this, text, isError] { show(text, isError, false); });
    }
    return;
  }
  const ToastEntry entry{text, isError, nextKey_++};
  queue_.append(entry);
  // A widget still waiting for its insertion gets nothing here: insertEntry() hands it the whole
  // queue, this toast included.
  if (!entry_) {
    auto* created = new ToastOverlay;
    entry_ = created;
    QPointer<ToastOverlay> guard(created);
    timers_->singleShot(0, this, [this, guard] { insertEntry(guard); });
  } else if (isEntryInserted()) {
    entry_->setEntries(queue_);
  }
  const quint64 key = entry.key;
  timers_->singleShot(kLifetimeMs, this, [this, key] { expire(key); });
}

void CustomToast::insertEntry(ToastOverlay* created) {
  // The timer can outlast the widget it was set for, which may by now be deleted, or dropped and
  // replaced by one with its own timer.
  if (!created || created != entry_) return;
  OverlayHost* host = availableOverlay();
  if (!host) {
    // The queued toasts stay until their timers take them; the next toast makes a new entry.
    dropEntry();
    return;
  }
  entry_->setEntries(queue_);
  host->insert(entry_, OverlayHost::toastLayer);
}

void CustomToast::expire(quint64 key) {
  queue_.removeIf([key](const ToastEntry& e) { return e.key == key; });
  if (!queue_.isEmpty()) {
    if (isEntryInserted()) entry_->setEntries(queue_);
    return;
  }
  dropEntry();
}

void CustomToast::dropEntry() {
  ToastOverlay* entry = entry_;
  entry_ = nullptr;
  if (!entry) return;
  if (OverlayHost* host = availableOverlay()) host->remove(entry);
  entry->deleteLater();
}

void showToast(const QString& text, bool isError) {
  const QString trimmed = text::trimmed(text);
  if (trimmed.isEmpty()) return;
  CustomToast::instance().show(trimmed, isError);
}

} // namespace yorb::core
