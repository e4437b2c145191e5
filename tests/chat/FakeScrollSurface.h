#pragma once

// A message list without widgets for the viewport tests: one row per message of the chat's view,
// stacked in view order with the heights the test gives (40 by default), a viewport of the
// test's height, and a record of every move. Laying it out tells the viewport when the extent
// changed, as the list's scroll notifications do.

#include "chat/ChatController.h"
#include "chat/ChatViewportDelegate.h"
#include "chat/ChatViewportTypes.h"
#include "records/MessageIdentityKey.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace yorb::test {

class FakeScrollSurface : public chat::ChatScrollSurface {
public:
  explicit FakeScrollSurface(chat::ChatController& controller, double viewport = 400)
      : c_(controller), viewport_(viewport) {
    c_.viewport().attachSurface(this);
    layout();
  }
  ~FakeScrollSurface() override { c_.viewport().detachSurface(this); }

  QHash<QString, double> heights; // by message id
  QHash<QString, chat::ChatViewportBox> inputs;
  int jumps = 0;
  int animations = 0;

  // Recomputes the rows; a changed extent (or the first one) is reported.
  void layout() {
    tops_.clear();
    double y = 0;
    for (const im::MessageModel& m : c_.messageView().messages) {
      const double h = heights.value(m.msgId, 40);
      tops_.insert(im::messageIdentityKey(m), {y, h});
      y += h;
    }
    const double max = std::max(0.0, y - viewport_);
    pixels_ = std::min(pixels_, max);
    const bool changed = !max_ || *max_ != max;
    max_ = max;
    if (changed) c_.viewport().onScrollMetricsChanged(max, pixels_);
  }
  // The viewport's height changes (a keyboard takes room below the list).
  void setViewport(double height) {
    viewport_ = height;
    layout();
  }
  // The user moved the list by wheel to `pixels`.
  void wheelTo(double pixels) {
    pixels_ = std::clamp(pixels, 0.0, *max_);
    c_.viewport().onScroll();
    c_.viewport().onWheelScroll();
  }
  // The top of the message's row in the viewport.
  double topOf(const QString& msgId) const {
    for (const im::MessageModel& m : c_.messageView().messages)
      if (m.msgId == msgId) return tops_.value(im::messageIdentityKey(m)).top - pixels_;
    return -1e9;
  }
  bool atEnd() const { return std::abs(*max_ - pixels_) < 1; }

  bool hasPosition() const override { return max_.has_value(); }
  double pixels() const override { return pixels_; }
  double minScrollExtent() const override { return 0; }
  double maxScrollExtent() const override { return max_.value_or(0); }
  double viewportHeight() const override { return viewport_; }
  std::optional<chat::ChatViewportBox> rowBox(const QString& key) const override {
    const auto it = tops_.constFind(key);
    if (it == tops_.cend()) return std::nullopt;
    return chat::ChatViewportBox{it->top - pixels_, it->height};
  }
  std::optional<chat::ChatViewportBox> inputBox(const QString& key) const override {
    const auto it = inputs.constFind(key);
    if (it == inputs.cend()) return std::nullopt;
    return chat::ChatViewportBox{it->top - pixels_, it->height};
  }
  bool jumpTo(double pixels, QString*) override {
    ++jumps;
    move(pixels);
    return true;
  }
  bool animateTo(double pixels, int, std::function<void(bool)> done, QString*) override {
    ++animations;
    move(pixels);
    if (done) done(true);
    return true;
  }

private:
  void move(double pixels) {
    pixels_ = std::clamp(pixels, 0.0, max_.value_or(0));
    c_.viewport().onScroll();
  }

  chat::ChatController& c_;
  double viewport_;
  double pixels_ = 0;
  std::optional<double> max_;
  QHash<QString, chat::ChatViewportBox> tops_; // content coordinates
};

} // namespace yorb::test
