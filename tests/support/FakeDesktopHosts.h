/*
 * Splits each fake into a host, which the shell owns and calls, and a state struct, which the test
 * shares with it through a shared_ptr. The host's setters append a line to `calls` and, where
 * there is a matching field, update it; the getters read those fields back. The test prepares
 * conditions by writing fields directly, which records nothing, and plays the platform's part by
 * calling emitEvent(). Because the state is shared, the test can still read it after the host is
 * gone.
 */
#pragma once

// Fakes of the desktop shell's platform pieces: a window and a tray icon that record, in order,
// what was done to them, and can be told to fail or to be in a state.

#include "core/desktop/DesktopTrayHost.h"
#include "core/desktop/DesktopWindowHost.h"

#include <QStringList>

#include <memory>

namespace yorb::test {

struct FakeWindowState {
  QStringList calls; // e.g. "size 1280x800", "title Yorb", "preventClose on"
  bool fullScreen = false;
  bool maximized = false;
  bool minimized = false;
  bool visible = false;
  bool preventClose = false;
  // Makes setTitle() fail until it is cleared; the failed call leaves neither a record nor a new
  // title.
  bool failTitle = false;
  QPointF position{0, 0};
  QSizeF size{0, 0};
  QString title;
  core::DesktopWindowHost::EventListener listener;

  // A window event as the window manager would deliver it.
  void emitEvent(const QString& event) {
    // Events sent before a listener is set, or after it is cleared, are dropped without a trace.
    if (listener) listener(event);
  }
};

class FakeWindowHost : public core::DesktopWindowHost {
public:
  explicit FakeWindowHost(std::shared_ptr<FakeWindowState> state) : s_(std::move(state)) {}

  bool isFullScreen() const override { return s_->fullScreen; }
  void leaveFullScreen() override {
    record(QStringLiteral("leaveFullScreen"));
    s_->fullScreen = false;
  }
  bool isMaximized() const override { return s_->maximized; }
  void unmaximize() override {
    record(QStringLiteral("unmaximize"));
    s_->maximized = false;
  }
  bool isMinimized() const override { return s_->minimized; }
  void restore() override {
    record(QStringLiteral("restore"));
    s_->minimized = false;
  }
  void setSize(QSizeF size) override {
    // Whole numbers print without decimals, so QSizeF(1280, 800) is recorded as "size 1280x800"; a
    // width of 1280.5 would keep its fraction.
    record(QStringLiteral("size %1x%2").arg(size.width()).arg(size.height()));
    s_->size = size;
  }
  QSizeF size() const override { return s_->size; }
  // Recorded only: the current size is not raised to the minimum, so a test checks the call and
  // not its effect.
  void setMinimumSize(QSizeF size) override {
    record(QStringLiteral("minimumSize %1x%2").arg(size.width()).arg(size.height()));
  }
  void setPosition(QPointF p) override {
    record(QStringLiteral("position %1,%2").arg(p.x()).arg(p.y()));
    s_->position = p;
  }
  QPointF position() const override { return s_->position; }
  // Leaves `position` as it was, since the fake knows no screen to centre on.
  void center() override { record(QStringLiteral("center")); }
  core::Outcome<void> setTitle(const QString& title) override {
    if (s_->failTitle) return core::Outcome<void>::failure(QStringLiteral("no title today"));
    record(QStringLiteral("title ") + title);
    s_->title = title;
    return core::Outcome<void>::success();
  }
  // Stores the flag without acting on it: close() below hides the window whether or not it is set.
  void setPreventClose(bool prevent) override {
    record(prevent ? QStringLiteral("preventClose on") : QStringLiteral("preventClose off"));
    s_->preventClose = prevent;
  }
  void setEventListener(EventListener listener) override {
    // Tested before the move empties the parameter. Clearing the listener with an empty function
    // is not recorded, so "listen" stands for a real subscription.
    if (listener) record(QStringLiteral("listen"));
    s_->listener = std::move(listener);
  }
  void show() override {
    record(QStringLiteral("show"));
    s_->visible = true;
  }
  void focus() override { record(QStringLiteral("focus")); }
  void hide() override {
    record(QStringLiteral("hide"));
    s_->visible = false;
  }
  // Sends no event to the listener; a test that needs one calls emitEvent() itself. destroy() has
  // the same effect on the state and differs in the recorded name.
  void close() override {
    record(QStringLiteral("close"));
    s_->visible = false;
  }
  void destroy() override {
    record(QStringLiteral("destroy"));
    s_->visible = false;
  }

private:
  // Can be const because it changes the shared state and not the host itself.
  void record(const QString& call) const { s_->calls << call; }
  std::shared_ptr<FakeWindowState> s_;
};

struct FakeTrayState {
  QStringList calls;
  // Starts true, unlike the other flags, so a test has to opt in to a desktop without a tray.
  bool available = true;
  bool failIcon = false;
  QString icon;
  QString toolTip;
  QList<core::TrayMenuItem> menu;
  core::DesktopTrayHost::EventListener listener;

  // `itemId` matters for events about a menu entry; the others can leave it at 0.
  void emitEvent(core::TrayEventKind kind, int itemId = 0) {
    if (listener) listener(core::TrayEvent{kind, itemId});
  }
};

class FakeTrayHost : public core::DesktopTrayHost {
public:
  explicit FakeTrayHost(std::shared_ptr<FakeTrayState> state) : s_(std::move(state)) {}

  bool isAvailable() const override { return s_->available; }
  core::Outcome<void> setIcon(const QString& path) override {
    // Checked before recording, as in setTitle(), so a refused icon appears neither in `calls` nor
    // in `icon`.
    if (s_->failIcon) return core::Outcome<void>::failure(QStringLiteral("no icon"));
    s_->calls << QStringLiteral("icon ") + path;
    s_->icon = path;
    return core::Outcome<void>::success();
  }
  core::Outcome<void> setToolTip(const QString& text) override {
    s_->calls << QStringLiteral("toolTip ") + text;
    s_->toolTip = text;
    return core::Outcome<void>::success();
  }
  void setContextMenu(const QList<core::TrayMenuItem>& items) override {
    // The record holds just the word "menu"; the entries themselves are checked through `menu`,
    // which keeps the latest list.
    s_->calls << QStringLiteral("menu");
    s_->menu = items;
  }
  void popUpContextMenu() override { s_->calls << QStringLiteral("popUp"); }
  void setEventListener(EventListener listener) override {
    if (listener) s_->calls << QStringLiteral("listen");
    s_->listener = std::move(listener);
  }

private:
  std::shared_ptr<FakeTrayState> s_;
};

} // namespace yorb::test
