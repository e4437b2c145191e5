/*
 * Shows the conversation list's menus and its session picker as bottom sheets, and paints their
 * rows. A menu runs as a coroutine started under a once-per-key guard: it opens a sheet of rows,
 * waits for the index of the chosen row and then calls the matching action. The picker works by
 * callbacks instead: a painted tile emits a signal, the tile hosting it passes the session on, the
 * route is dismissed and the session is opened. The actions object is held by plain pointer or
 * reference, so callbacks first test a QPointer to the opening widget, and the menu coroutines are
 * bound to that widget.
 */
#include "conversations/ui/ConversationSheets.h"

#include "calls/CallController.h"
#include "chat/ChatPageRules.h"
#include "conversations/ConversationItemActions.h"
#include "conversations/ConversationListController.h"
#include "conversations/ConversationTileTexts.h"
#include "conversations/ConversationTileTime.h"
#include "conversations/ui/ConversationThreadTile.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/theme/Theme.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/RootDialog.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"
#include "im/ImService.h"
#include "richtext/ChatMessagePreview.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace yorb::conversations {

namespace {

// Laid across a row from the left these are 20 of padding, a 22 wide icon and a gap of 16, so a
// label starts at x = 58.
constexpr int kRowHeight = 52;
constexpr int kRowPadding = 20;
constexpr int kRowIcon = 22;
constexpr int kRowGap = 16;
// How long the left button must be held on a picker tile before it counts as a long press.
constexpr int kLongPressMs = 500;

// Measuring and painting code both take fonts from here; they must pass the same size and weight,
// or a measured width no longer fits the drawn text.
QFont styled(qreal size, int weight) {
  theme::TextStyle style;
  style.size = size;
  style.weight = weight;
  return theme::fontFor(style);
}

QScrollArea* scrolling(QWidget* content) {
  auto* scroll = core::makeVerticalScrollArea(content);
  return scroll;
}

} // namespace

QIcon conversationGlyphIcon(theme::AppIcon icon, qreal size, const QColor& color) {
  return core::glyphIcon(icon, size, color);
}

// The content is wrapped in a scroll area while the header is handed over beside it, so the header
// is not part of what scrolls.
QWidget* buildConversationSheet(core::DialogContext& ctx, QWidget* header, QWidget* content,
                                qreal maxFraction) {
  return core::buildScrolledBottomSheet(ctx.route(), scrolling(content), maxFraction, header);
}

namespace {

// A row has no id of its own: its position in the list is what the sheet returns. An invalid
// colour makes the row fall back to the theme's colours, and an empty `observe` leaves it as first
// built.
struct MenuRow {
  theme::AppIcon icon;
  QString label;
  QColor color;
  std::function<void(ConversationSheetRow*)> observe; // keeps the row current while open
};

// Opens the rows as a bottom sheet; the index of the chosen row once the sheet has closed, or -1.
core::Task<int> runMenuSheet(const QWidget* context, QList<MenuRow> rows, qreal maxFraction) {
  // The builder keeps its own copy of the rows, so it does not depend on the coroutine's
  // parameter.
  core::DialogBuilder builder = [rows, maxFraction](core::DialogContext& ctx) -> QWidget* {
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    // The route is the context object of the click connections, so they end with it.
    core::ModalRoute* route = ctx.route();
    for (int i = 0; i < rows.size(); ++i) {
      auto* row = new ConversationSheetRow(rows[i].icon, rows[i].label, rows[i].color);
      row->setObjectName(QStringLiteral("sheetRow%1").arg(i));
      // The popped value is an int because the result is read back as an int below.
      QObject::connect(row, &QAbstractButton::clicked, route, [route, i] { route->pop(i); });
      if (rows[i].observe) rows[i].observe(row);
      column->addWidget(row);
    }
    return buildConversationSheet(ctx, nullptr, list, maxFraction);
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  // A sheet that could not be opened looks to the caller like one closed without a choice.
  if (!route) co_return -1;
  auto closing = core::awaitRouteResult(route);
  // The coroutine rests here until the sheet has closed, so an action chosen in it starts after
  // that. Closing without a row leaves no int in the result, which becomes -1.
  const std::optional<std::any> result = co_await std::move(closing);
  co_return core::routeResultAs<int>(result).value_or(-1);
}

// The favorite row's label and colour follow the list's favorite ids while the sheet is open.
std::function<void(ConversationSheetRow*)> favoriteObserver(ConversationListController& list,
                                                            const QString& sessionId) {
  // The list is captured by reference and must outlive the row. The row's first state comes from
  // favoriteRow, because adding a notifier does not call it; later changes go through `apply`.
  return [&list, sessionId](ConversationSheetRow* row) {
    auto apply = [&list, sessionId, row] {
      const bool favorite = list.favoriteSessionIds().contains(sessionId);
      row->setRow(theme::AppIcon::starBorder,
                  i18n::tr(favorite ? u"conversations_unfavorite" : u"conversations_favorite"),
                  favorite ? kUnfavoriteColor : QColor());
    };
    // The notifier stops observing when it is destroyed, so something must own it as long as the
    // row lives. The empty slot below does that: its capture is released together with the row's
    // connections, after which `apply` can no longer reach the dead row.
    auto notifier =
        std::make_shared<QPropertyNotifier>(list.bindableFavoriteSessionIds().addNotifier(apply));
    QObject::connect(row, &QObject::destroyed, [notifier] {});
  };
}

// The state is read once for the first display and the observer keeps it current. Both must choose
// label and colour by the same rule.
MenuRow favoriteRow(ConversationListController& list, const QString& sessionId) {
  const bool favorite = list.favoriteSessionIds().contains(sessionId);
  return {theme::AppIcon::starBorder,
          i18n::tr(favorite ? u"conversations_unfavorite" : u"conversations_favorite"),
          favorite ? kUnfavoriteColor : QColor(), favoriteObserver(list, sessionId)};
}

// The rows are appended in the order that the switch at the end expects: pin, read state, mute,
// favorite, delete. Adding or moving a row means renumbering the cases.
core::Task<void> itemMenu(QPointer<const QWidget> context, ConversationItemActions* actions,
                          ConversationItemPtr item) {
  // The actions live with the page the menu was opened from: nothing runs once it is gone.
  if (!context) co_return;
  // Ties the rest of the coroutine to the widget's life, which matters because `actions` is a
  // plain pointer used again after the wait. The cast is needed as the guard holds a const widget.
  co_await core::bindTo(const_cast<QWidget*>(context.data()));
  // An item can hold several sessions; the favorite row shows the state of the latest one.
  const QString latestId = item->latest.sessionId;
  QList<MenuRow> rows;
  rows << MenuRow{theme::AppIcon::pushPin,
                  i18n::tr(item->pinned ? u"conversations_unpin" : u"conversations_pin"),
                  {},
                  {}};
  // An item with a count of 0 offers to be marked unread, one with a count of 1 or more to be
  // marked read.
  rows << MenuRow{
      theme::AppIcon::chatBubbleOutline,
      i18n::tr(item->unreadCount < 1 ? u"conversations_mark_unread" : u"conversations_mark_read"),
      {},
      {}};
  rows << MenuRow{item->allMuted ? theme::AppIcon::visibility : theme::AppIcon::visibilityOff,
                  i18n::tr(item->allMuted ? u"conversations_unmute_notifications"
                                          : u"conversations_mute_notifications"),
                  {},
                  {}};
  rows << favoriteRow(actions->list(), latestId);
  rows << MenuRow{theme::AppIcon::deleteForever, i18n::tr(u"common_delete"), kDeleteColor, {}};
  auto sheet = runMenuSheet(context, rows, 0.65);
  const int chosen = co_await std::move(sheet);
  // The index is the row's position above. A sheet dismissed without a choice gives -1 and ends in
  // the default branch.
  switch (chosen) {
  case 0: {
    // The returned object is kept but not awaited, here and in the cases below, so the menu does
    // not wait for the outcome.
    auto pin = actions->togglePin(item);
    Q_UNUSED(pin);
    break;
  }
  case 1: {
    auto read = actions->toggleReadState(item);
    Q_UNUSED(read);
    break;
  }
  case 2: {
    auto mute = actions->toggleMute(item);
    Q_UNUSED(mute);
    break;
  }
  case 3: {
    auto favorite = actions->toggleFavorite(item);
    Q_UNUSED(favorite);
    break;
  }
  case 4: {
    auto deletion = actions->deleteLocally(item);
    Q_UNUSED(deletion);
    break;
  }
  default:
    break;
  }
}

// Works like itemMenu but for a single session and with three rows, so the numbers differ: 2 is
// favorite here and mute there. The session is a copy taken when the menu was asked for, and the
// pin and mute labels show that state.
core::Task<void> sessionMenu(QPointer<const QWidget> context, ConversationItemActions* actions,
                             im::SessionModel session) {
  if (!context) co_return;
  co_await core::bindTo(const_cast<QWidget*>(context.data()));
  QList<MenuRow> rows;
  rows << MenuRow{theme::AppIcon::pushPin,
                  i18n::tr(session.isPinned ? u"conversations_unpin" : u"conversations_pin"),
                  {},
                  {}};
  rows << MenuRow{session.isMuted ? theme::AppIcon::visibility : theme::AppIcon::visibilityOff,
                  i18n::tr(session.isMuted ? u"conversations_unmute_notifications"
                                           : u"conversations_mute_notifications"),
                  {},
                  {}};
  rows << favoriteRow(actions->list(), session.sessionId);
  auto sheet = runMenuSheet(context, rows, 0.65);
  const int chosen = co_await std::move(sheet);
  if (chosen == 0) {
    auto pin = actions->toggleSessionPin(session);
    Q_UNUSED(pin);
  } else if (chosen == 1) {
    auto mute = actions->toggleSessionMute(session);
    Q_UNUSED(mute);
  } else if (chosen == 2) {
    // Goes to the list with the session's id, since there is no conversation item here to hand to
    // the actions.
    auto favorite = actions->list().toggleFavorite(session.sessionId);
    Q_UNUSED(favorite);
  }
}

} // namespace

// ---- Rows

ConversationSheetRow::ConversationSheetRow(theme::AppIcon icon, const QString& label, QColor color,
                                           QWidget* parent)
    : QAbstractButton(parent), icon_(icon), color_(color) {
  setText(label);
  // Strong focus lets the row be reached by Tab as well as by click; paintEvent shades the focused
  // row so that it can be seen.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

// An invalid colour returns the row to the theme's colours, as happens when a favorite is removed.
// The explicit update is needed for a change of icon or colour alone, since setting an equal text
// repaints nothing.
void ConversationSheetRow::setRow(theme::AppIcon icon, const QString& label, QColor color) {
  icon_ = icon;
  color_ = color;
  setText(label);
  update();
}

// The fixed parts add up to 2 * 20 + 22 + 16 = 78, so a label 100 wide asks for 178 by 52.
QSize ConversationSheetRow::sizeHint() const {
  const theme::Theme& t = core::themeOf(this);
  const QFontMetrics fm(t.font(t.text.bodyLarge));
  return {2 * kRowPadding + kRowIcon + kRowGap + fm.horizontalAdvance(text()), kRowHeight};
}

void ConversationSheetRow::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void ConversationSheetRow::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void ConversationSheetRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const theme::Theme& t = core::themeOf(this);
  // A pressed row gets the stronger shade, even when it is also hovered or focused.
  if (isDown() || hovered_ || hasFocus())
    p.fillRect(rect(), theme::withOpacity(t.colors.onSurface, isDown() ? 0.12 : 0.06));
  // Centred vertically: in a row 52 high the 22 high icon starts at y = 15.
  const QRectF icon(kRowPadding, (height() - kRowIcon) / 2.0, kRowIcon, kRowIcon);
  core::paintIcon(p, icon, icon_, kRowIcon, color_.isValid() ? color_ : t.colors.onSurfaceVariant);
  const theme::TextStyle style = t.text.bodyLarge;
  p.setFont(t.font(style));
  p.setPen(color_.isValid() ? color_ : style.color);
  // In a row 300 wide the icon ends at 42, so the label starts at 58 and has 300 - 42 - 16 - 20 =
  // 222 left. Longer text is elided to that width.
  const QRectF label(icon.right() + kRowGap, 0, width() - icon.right() - kRowGap - kRowPadding,
                     height());
  p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
             p.fontMetrics().elidedText(text(), Qt::ElideRight, int(label.width())));
}

// ---- Menus

void showItemMenu(const QWidget* context, ConversationItemActions& actions,
                  ConversationItemPtr item) {
  if (!item) return;
  // The menu may start or continue after this call has returned, so it gets a guarded pointer
  // rather than the bare widget.
  QPointer<const QWidget> guard = context;
  ConversationItemActions* target = &actions;
  // The lambda is not a coroutine itself; it passes its captures by value to itemMenu, whose frame
  // then holds its own copies and does not rely on the lambda staying alive.
  std::function<core::Task<void>()> open = [guard, target, item] {
    return itemMenu(guard, target, item);
  };
  auto once = chat::runOncePerKey(QStringLiteral("session_menu"), std::move(open));
  Q_UNUSED(once);
}

void showSessionMenu(const QWidget* context, ConversationItemActions& actions,
                     im::SessionModel session) {
  QPointer<const QWidget> guard = context;
  ConversationItemActions* target = &actions;
  std::function<core::Task<void>()> open = [guard, target, session] {
    return sessionMenu(guard, target, session);
  };
  // The key differs from the item menu's, so the two kinds do not block each other.
  auto once = chat::runOncePerKey(QStringLiteral("session_tile_menu"), std::move(open));
  Q_UNUSED(once);
}

// ---- The picker

QString sessionPickerTitle(ConversationItemActions& actions, const im::SessionModel& session) {
  // Candidates are tried in order and the first usable one is returned trimmed. For the id "s1"
  // the text " s1 " is refused as well, because both sides are trimmed before they are compared.
  const QString id = text::trimmed(session.sessionId);
  const auto usable = [&id](const QString& text) {
    const QString t = text::trimmed(text);
    return !t.isEmpty() && t != id;
  };
  const QString own = richtext::previewTitleText(session.title);
  if (usable(own)) return text::trimmed(own);
  const QString display = richtext::previewTitleText(
      actions.texts().im().sessionDisplayTitle(session.sessionId, QString()));
  if (usable(display)) return text::trimmed(display);
  const QString message = actions.texts().previewOf(session.lastMessage);
  if (!text::trimmed(message).isEmpty()) return text::trimmed(message);
  return i18n::tr(u"conversations_thread_untitled");
}

// `handed_` stays as the caller gave it and serves as the fallback; `session_` is what is shown
// and is replaced on each refresh.
SessionPickerTile::SessionPickerTile(ConversationItemActions& actions, im::SessionModel session,
                                     QWidget* parent)
    : QWidget(parent), actions_(actions), handed_(std::move(session)),
      longPress_(new QTimer(this)) {
  setCursor(Qt::PointingHandCursor);
  longPress_->setSingleShot(true);
  longPress_->setInterval(kLongPressMs);
  // Fires while the button is still down, so the menu opens without waiting for the release. The
  // flag tells the release that follows not to count as a tap.
  connect(longPress_, &QTimer::timeout, this, [this] {
    longPressed_ = true;
    Q_EMIT longPressed(session_);
  });
  im::ImService& im = actions_.texts().im();
  connect(&im.sessionList(), &im::SessionListModel::changed, this, &SessionPickerTile::refresh);
  // The agent-at-work marker follows the runs and who composes.
  const auto refreshBusy = [this] { refresh(); };
  // The callbacks capture `this`, so the notifiers are kept in a member and end with the tile.
  busyNotifiers_.push_back(im.bindableAgentOutputStates().addNotifier(refreshBusy));
  busyNotifiers_.push_back(im.bindableSessionActivities().addNotifier(refreshBusy));
  // Fills the title, preview and time before the first size request or paint.
  refresh();
}

// Derives everything the tile shows from the chat service again. The lookup uses the id of the
// handed session, so a session missing from the service falls back to that copy and can be picked
// up again later.
void SessionPickerTile::refresh() {
  im::ImService& im = actions_.texts().im();
  session_ = im.findSession(handed_.sessionId).value_or(handed_);
  title_ = sessionPickerTitle(actions_, session_);
  // A reply being streamed takes precedence over the last stored message.
  const QString stream = im.streamPreviewTexts().value(session_.sessionId);
  const QString preview =
      text::trimmed(actions_.texts().previewOf(stream.isEmpty() ? session_.lastMessage : stream));
  // The title may itself have come from the last message; an equal preview is dropped so the same
  // text does not appear twice, and the tile becomes a single line.
  preview_ = preview != title_ ? preview : QString();
  // Without a positive message time the time of the last update is shown.
  const qint64 at = session_.lastMessageTime > 0 ? session_.lastMessageTime : session_.updatedAt;
  time_ = formatTileTime(at);
  busy_ = im.isSessionBusy(session_.sessionId);
  core::ServiceRegistry& registry = core::ServiceRegistry::instance();
  // The registration test comes first because the result of find is dereferenced. The tile does
  // not observe calls itself; in the picker its host builds a new tile when the active calls
  // change.
  voice_ = registry.isRegistered<calls::CallController>() &&
           registry.find<calls::CallController>()->hasActiveVoiceCall(session_.sessionId);
  // The size hint depends on whether there is a preview, so the layout must be told as well as the
  // painting.
  updateGeometry();
  update();
}

QSize SessionPickerTile::sizeHint() const {
  return {320, preview_.isEmpty() ? 48 : 64};
}

void SessionPickerTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Cleared on each left press, so an earlier long press does not swallow the next tap.
  longPressed_ = false;
  longPress_->start();
}

// A right click acts as a long press at once. Otherwise a release is a tap if the timer is still
// running and the pointer is inside: after 300 ms it taps, after 600 ms the timer has already
// fired and it does not.
void SessionPickerTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    Q_EMIT longPressed(session_);
    return;
  }
  const bool wasLong = longPressed_ || !longPress_->isActive();
  // Stopped before the signal goes out, so no long press can follow a tap.
  longPress_->stop();
  if (!wasLong && rect().contains(event->position().toPoint())) Q_EMIT tapped(session_);
}

namespace {

// Muted sessions get no number. A count of 99 is shown as it is, 100 becomes "99+", and an empty
// result means no badge.
QString unreadBadgeText(const im::SessionModel& session) {
  if (session.unreadCount <= 0 || session.isMuted) return {};
  return session.unreadCount < 100 ? QString::number(session.unreadCount) : QStringLiteral("99+");
}

} // namespace

QRectF SessionPickerTile::unreadBadgeRect() const {
  const QString count = unreadBadgeText(session_);
  if (count.isEmpty()) return {};
  // The width is the text plus 12 but at least 20, the badge's height, so a single digit gives a
  // circle. The font must match the one paintEvent uses for the count.
  const qreal w = qMax<qreal>(20, QFontMetricsF(styled(10, 700)).horizontalAdvance(count) + 12);
  // Centred on the title line, so that a two-line row keeps it clear of the preview.
  const qreal line1 = preview_.isEmpty() ? height() / 2.0 : (6 + height() / 2.0 + 4) / 2.0;
  return {width() - 20 - w, line1 - 10, w, 20};
}

void SessionPickerTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const theme::Theme& t = core::themeOf(this);
  const QColor textColor = t.colors.onSurface;
  const qreal left = 20, right = width() - 20;
  const QFont titleFont = styled(15, 600), previewFont = styled(13, 400),
              timeFont = styled(12, 400);
  // Here `line1` is the bottom of the title row, not its centre. A tile 64 high has the title
  // between 6 and 36 and the preview below; without a preview the title takes the full height.
  const qreal line1 = preview_.isEmpty() ? height() : height() / 2.0 + 4;
  const QRectF row1(left, preview_.isEmpty() ? 0 : 6, right - left,
                    line1 - (preview_.isEmpty() ? 0 : 6));

  // `x` moves right past the leading marks and `end` moves left past the trailing ones; the title
  // is drawn last into what remains between them. A pinned and busy session starts its title at 20
  // + 19 + 14 = 53.
  qreal x = left;
  // Pin and agent-at-work marker.
  if (session_.isPinned) {
    core::paintIcon(p, QRectF(x, row1.top(), 13, row1.height()), theme::AppIcon::pushPin, 13,
                    theme::withOpacity(t.colors.primary, 0.9));
    x += 13 + 6;
  }
  if (busy_) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4C, 0xAF, 0x50));
    p.drawEllipse(QRectF(x, row1.center().y() - 4, 8, 8));
    x += 8 + 6;
  }
  // Trailing: the unread badge, then the time before it.
  qreal end = right;
  if (const QRectF badge = unreadBadgeRect(); !badge.isEmpty()) {
    const QString count = unreadBadgeText(session_);
    const QFont badgeFont = styled(10, 700);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x14, 0x73, 0xE6));
    p.drawRoundedRect(badge, 10, 10);
    p.setFont(badgeFont);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, count);
    end = badge.left() - 8;
  }
  if (!time_.isEmpty()) {
    p.setFont(timeFont);
    p.setPen(theme::withOpacity(textColor, 0.7));
    const qreal w = QFontMetricsF(timeFont).horizontalAdvance(time_);
    p.drawText(QRectF(end - w, row1.top(), w, row1.height()), Qt::AlignRight | Qt::AlignVCenter,
               time_);
    end -= w + 8;
  }
  // A muted session has no unread badge, so this dot stands left of the time, which itself starts
  // from the right edge.
  if (session_.isMuted) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x14, 0x73, 0xE6));
    p.drawEllipse(QRectF(end - 6, row1.center().y() - 3, 6, 6));
    end -= 6 + 8;
  }
  if (voice_) {
    const QString label = i18n::tr(u"call_ai_voice_active");
    const QFont voiceFont = styled(11, 500);
    const qreal w = QFontMetricsF(voiceFont).horizontalAdvance(label);
    p.setFont(voiceFont);
    p.setPen(QColor(0x44, 0x8A, 0xFF));
    p.drawText(QRectF(end - w, row1.top(), w, row1.height()), Qt::AlignRight | Qt::AlignVCenter,
               label);
    // The 13 wide icon starts 16 before the label, which leaves 3 between them; the step below
    // takes the same 16 plus a gap of 8.
    core::paintIcon(p, QRectF(end - w - 16, row1.top(), 13, row1.height()), theme::AppIcon::call,
                    13, QColor(0x44, 0x8A, 0xFF));
    end -= w + 16 + 8;
  }
  p.setFont(titleFont);
  p.setPen(textColor);
  // On a narrow tile the trailing parts can pass `x`; the width is then held at 0 instead of
  // turning negative.
  p.drawText(QRectF(x, row1.top(), qMax<qreal>(0, end - x), row1.height()),
             Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(titleFont).elidedText(title_, Qt::ElideRight, qMax<qreal>(0, end - x)));
  if (!preview_.isEmpty()) {
    p.setFont(previewFont);
    p.setPen(theme::withOpacity(textColor, 0.6));
    // For a height of 64 this runs from 36 to 56, one line with 8 left free below.
    const QRectF row2(left, line1, right - left, height() - line1 - 8);
    p.drawText(row2, Qt::AlignLeft | Qt::AlignTop,
               QFontMetricsF(previewFont).elidedText(preview_, Qt::ElideRight, row2.width()));
  }
}

namespace {

// The visitor entry's avatar: the support icon on a circle, both in the accent colour.
class SupportMark : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = core::themeOf(this).colors.primary;
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(accent, 0.15));
    p.drawEllipse(QRectF(rect()));
    // Inset by 5 on each side, so the 28 wide mark of the picker header holds an 18 wide icon.
    core::paintIcon(p, QRectF(5, 5, width() - 10, height() - 10), theme::AppIcon::supportAgent,
                    width() - 10, accent);
  }
};

// The tap target of the picker header: the avatar (a child) and the title, one line of at most
// 80 points; a press shades it.
class ProfileTarget : public QAbstractButton {
public:
  static constexpr int kTitleMax = 80;
  ProfileTarget(QWidget* avatar, const QString& title) : avatar_(avatar) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setText(title);
    // The avatar becomes a child here, so Qt deletes it with the button and it is placed by
    // resizeEvent, not by a layout.
    avatar_->setParent(this);
    setFixedHeight(36);
  }
  // Used for both the size hint and the painting, so the button is as wide as the shortened title
  // it draws.
  QString shownTitle() const {
    return QFontMetricsF(styled(15, 600)).elidedText(text(), Qt::ElideRight, kTitleMax);
  }
  QSize sizeHint() const override {
    const qreal w = QFontMetricsF(styled(15, 600)).horizontalAdvance(shownTitle());
    // Avatar 28, gap 8, the title rounded up and 4 to spare: a title 50.3 wide asks for 91. The 36
    // before the title is also where paintEvent starts the text.
    return {28 + 8 + int(std::ceil(w)) + 4, 36};
  }

protected:
  void resizeEvent(QResizeEvent*) override { avatar_->move(0, (height() - 28) / 2); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const theme::Theme& t = core::themeOf(this);
    // A disabled target, such as the visitor entry's, shows no shade, as a click on it does
    // nothing.
    if (isEnabled() && (isDown() || underMouse())) {
      p.setPen(Qt::NoPen);
      p.setBrush(theme::withOpacity(t.colors.onSurface, isDown() ? 0.12 : 0.06));
      p.drawRoundedRect(rect(), 6, 6);
    }
    p.setFont(styled(15, 600));
    p.setPen(t.colors.onSurface);
    p.drawText(QRectF(36, 0, width() - 36, height()), Qt::AlignLeft | Qt::AlignVCenter,
               shownTitle());
  }

private:
  QWidget* avatar_;
};

// The picker's header: the profile target (avatar and title), the count, the new-session button.
QWidget* pickerHeader(core::ModalRoute* route, ConversationItemActions& actions,
                      const ConversationListItem& item, bool visitor,
                      std::function<void()> openProfile, std::function<void()> newSession) {
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("sessionPickerHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(20, 0, 20, 8);
  row->setSpacing(8);
  QWidget* avatar = nullptr;
  if (visitor) {
    avatar = new SupportMark;
    avatar->setObjectName(QStringLiteral("sessionPickerSupport"));
  } else {
    core::LetterAvatarConfig config;
    config.isGroup = !item.isPrivate();
    config.name = actions.texts().itemTitle(item);
    config.color = core::avatarColorFor(actions.texts().avatarColorKey(item));
    config.imageUrl = actions.texts().avatarUrlOf(item.latest, !item.isPrivate());
    config.size = 28;
    avatar = new core::LetterAvatar(config);
  }
  avatar->setFixedSize(28, 28);
  const QString titleText =
      visitor ? i18n::tr(u"conversations_customer_service_title") : actions.texts().itemTitle(item);
  auto* target = new ProfileTarget(avatar, titleText);
  target->setObjectName(QStringLiteral("sessionPickerProfile"));
  // Disabled for the visitor entry and for an item whose latest session has no id, so the profile
  // callback is not reached for them.
  target->setEnabled(!visitor && !text::trimmed(item.latest.sessionId).isEmpty());
  // The sheet is dismissed before the profile opens, so the two do not overlap as the user's
  // current step.
  QObject::connect(target, &QAbstractButton::clicked, route, [route, openProfile] {
    route->dismiss();
    openProfile();
  });
  row->addWidget(target);
  row->addStretch(1);
  // The item's own thread count wins when it is set; otherwise the sessions it carries are
  // counted.
  const qint64 count = item.threadCount.value_or(item.sessions.size());
  auto* countLabel = new QLabel(threadCountText(count));
  countLabel->setObjectName(QStringLiteral("sessionPickerCount"));
  theme::TextStyle countStyle;
  countStyle.size = 13;
  countStyle.color = core::themeOf(route).palette.secondaryText;
  core::applyTextStyle(countLabel, countStyle);
  row->addWidget(countLabel);
  if (!visitor && actions.canStartNewSession(item)) {
    auto* add = new core::IconButton(theme::AppIcon::add, i18n::tr(u"conversations_new_session"));
    add->setObjectName(QStringLiteral("sessionPickerNew"));
    QObject::connect(add, &QAbstractButton::clicked, route, [route, newSession] {
      route->dismiss();
      if (newSession) newSession();
    });
    row->addWidget(add);
  }
  return header;
}

} // namespace

void showSessionPicker(const QWidget* context, ConversationItemActions& actions,
                       ConversationItemPtr item, QList<im::SessionModel> sessions) {
  if (!item) return;
  ConversationItemActions* target = &actions;
  // The visitor group is recognised by its key; it gets the support mark and a fixed title, and no
  // new-session button.
  const bool visitor = item->key == kVisitorGroupKey;
  QPointer<const QWidget> guard = context;
  // The builder captures the item pointer and the session list by value, as it must not refer to
  // the arguments of a call that returns at once.
  core::DialogBuilder builder = [target, item, sessions, visitor,
                                 guard](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    QWidget* header = pickerHeader(
        route, *target, *item, visitor,
        [guard, target, item] {
          // The actions belong to the page behind the sheet, so they are not touched once that
          // page is gone.
          if (guard) target->openProfile(*item);
        },
        [guard, target, item] {
          if (guard) target->startNewSession(*item);
        });
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("sessionPickerList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 16); // the bottom safe area
    column->setSpacing(0);
    // Taken once when the sheet is built; whichever row is picked passes this same list to
    // openSession.
    const QList<core::SessionMember> members = target->pickerMembers(*item);
    // Each row is built again whenever what it shows may have changed: the live list, a streamed
    // preview, an agent's run, a voice call.
    ConversationThreadTile::ContentBuilder content = [target, guard](ConversationThreadTile& host,
                                                                     QWidget* parent) -> QWidget* {
      auto* tile = new SessionPickerTile(*target, host.session(), parent);
      tile->setObjectName(QStringLiteral("sessionPickerTile_") + host.sessionId());
      // The tap goes through the host, which calls the callback given to it below. The host is the
      // context object, so the connection ends with it.
      QObject::connect(tile, &SessionPickerTile::tapped, &host,
                       [&host](const im::SessionModel& picked) { host.tap(picked); });
      QObject::connect(tile, &SessionPickerTile::longPressed, &host,
                       [target, guard](const im::SessionModel& pressed) {
                         if (guard) showSessionMenu(guard, *target, pressed);
                       });
      return tile;
    };
    for (const im::SessionModel& s : sessions) {
      auto* tile = new ConversationThreadTile(
          core::ServiceRegistry::instance(), target->texts().im(), target->list(), s,
          [route, guard, target, members](const im::SessionModel& picked) {
            // Closing the sheet does not depend on the page, while opening the session does, so
            // the guard stands between the two.
            route->dismiss();
            if (guard) target->openSession(picked, members);
          },
          content);
      column->addWidget(tile);
    }
    return buildConversationSheet(ctx, header, list, 0.75);
  };
  core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
}

} // namespace yorb::conversations
