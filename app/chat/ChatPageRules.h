#pragma once

// What the chat page decides from state alone: the status line under an own bubble, the visitor
// banner's text, the group header's subtitle, and one-at-a-time menus.

#include "core/async/Task.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace yorb::chat {

// The line under an own bubble: a translation key (or the delivery label's), whether it is told
// in the error colour and whether the retry link follows.
struct BubbleStatusLine {
  QString key;
  bool error = false;
  bool retry = false;
};

std::optional<BubbleStatusLine> bubbleStatusLine(bool sending, bool failed, bool delegate,
                                                 bool deliveryFailure, bool showFailure,
                                                 const std::optional<QString>& deliveryLabel);

// The visitor banner: the site, the visitor (name, else e-mail) and the page, joined by "  ·  ";
// empty when the chat is no visitor chat or nothing is known.
QString visitorBannerText(bool isVisitor, const QString& siteName, const QString& visitorName,
                          const QString& visitorEmail, const QString& lastPageUrl);

// A member count and the word for members: `chat_members_one` for one, else `chat_members`.
QString memberCountText(qint64 count);

// A group's subtitle: `chat_group` before the member count is known, else the count and
// `chat_members`.
QString groupHeaderSubtitle(qint64 memberCount);

// Runs `action` unless one with the same key still runs; false when it did not run.
core::Task<bool> runOncePerKey(QString key, std::function<core::Task<void>()> action);
bool isRunningForKey(const QString& key);

} // namespace yorb::chat
