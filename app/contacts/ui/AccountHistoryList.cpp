/*
 * Shows an account's chat sessions as hand-painted tiles under a count and a search box. The
 * section writes the search text into the controller; refresh() reads the sessions back and
 * rebuilds the tiles when a key made from their contents has changed. Each tile paints from its
 * own copy of the session. A click opens the session through the controller, while a long press or
 * context menu starts a coroutine that shows an action sheet. Tiles can be deleted while it waits,
 * so it works through QPointers. The widgets hold the controller by reference, so it must outlive
 * them.
 */
#include "contacts/ui/AccountHistoryList.h"

#include "contacts/AccountInfoController.h"
#include "contacts/ui/ContactLabels.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/theme/Theme.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "im/ImService.h"
#include "richtext/ChatMessagePreview.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::contacts {

namespace {

using theme::AppIcon;
using theme::Theme;

const QColor kHistoryBlue = QColor::fromRgba(0xFF1473E6);
const QColor kHistoryRed = QColor::fromRgba(0xFFE63946);
const QColor kActivityGreen = QColor(0x2E, 0xB8, 0x5C);
constexpr int kTileHeight = 64;
constexpr int kPadding = 16;
constexpr int kLongPressMs = 500;

// Walks the outline clockwise from the top left, with radius 0 at the square ends. Each curve has
// the rectangle's corner as control point: with radius 12 the top right one starts 12 before the
// corner and ends 12 below it.
QPainterPath cornersPath(const QRectF& r, qreal radius, AccountHistoryTile::Corners corners) {
  const bool top =
      corners == AccountHistoryTile::Corners::top || corners == AccountHistoryTile::Corners::all;
  const bool bottom =
      corners == AccountHistoryTile::Corners::bottom || corners == AccountHistoryTile::Corners::all;
  QPainterPath path;
  const qreal tr = top ? radius : 0, br = bottom ? radius : 0;
  path.moveTo(r.left() + tr, r.top());
  path.lineTo(r.right() - tr, r.top());
  if (tr > 0) path.quadTo(r.topRight(), QPointF(r.right(), r.top() + tr));
  path.lineTo(r.right(), r.bottom() - br);
  if (br > 0) path.quadTo(r.bottomRight(), QPointF(r.right() - br, r.bottom()));
  path.lineTo(r.left() + br, r.bottom());
  if (br > 0) path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - br));
  path.lineTo(r.left(), r.top() + tr);
  if (tr > 0) path.quadTo(r.topLeft(), QPointF(r.left() + tr, r.top()));
  path.closeSubpath();
  return path;
}

// A rounded card of the page's surface colour.
class HistoryCard : public QWidget {
public:
  HistoryCard() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = core::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), t.radii.card, t.radii.card);
    p.fillPath(shape, t.palette.surface);
  }
};

// The thin divider between tiles, inset from both edges.
class TileDivider : public QWidget {
public:
  TileDivider() {
    setFixedHeight(1);
    setAttribute(Qt::WA_TranslucentBackground);
  }

protected:
  // The row is first filled with the surface colour from edge to edge, or a 1 px gap would split
  // the card between tiles. At width 320 the line starts at 16 and is 288 long; qMax keeps it from
  // going negative below 32.
  void paintEvent(QPaintEvent*) override {
    const Theme& t = core::themeOf(this);
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), t.palette.surface);
    p.fillRect(QRect(kPadding, 0, qMax(0, width() - 2 * kPadding), 1), t.palette.divider);
  }
};

} // namespace

// Zero and negative counts give no text, 99 stays "99" and 100 becomes "99+", which bounds the
// width of the badge.
QString historyBadgeText(qint64 unread) {
  if (unread <= 0) return {};
  return unread > 99 ? QStringLiteral("99+") : QString::number(unread);
}

// ---- AccountHistoryTile ------------------------------------------------------------------------

AccountHistoryTile::AccountHistoryTile(AccountInfoController& controller, im::SessionModel session,
                                       Corners corners, QWidget* parent)
    : QWidget(parent), controller_(controller), session_(std::move(session)), corners_(corners) {
  setObjectName(QStringLiteral("accountHistoryTile:") + session_.sessionId);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const QString title = text::trimmed(session_.title);
  const QString id = text::trimmed(session_.sessionId);
  // A title that only repeats the session id counts as none: with id "s1", the title " s1 " is
  // trimmed, found equal and dropped.
  threadTitle_ =
      !title.isEmpty() && title != id ? richtext::previewTitleText(session_.title) : QString();
  // A chat without a title of its own (a person's private chat) is named as it opens, never left
  // blank.
  if (threadTitle_.isEmpty())
    threadTitle_ = richtext::previewTitleText(controller_.historyOpenTitle(session_));
  // If the controller's title is blank too, or again just the id, the translated untitled label
  // takes its place, so a bare id is not shown as a name.
  if (text::trimmed(threadTitle_).isEmpty() || text::trimmed(threadTitle_) == id)
    threadTitle_ = i18n::tr(u"conversations_thread_untitled");
  preview_ = text::trimmed(richtext::previewText(session_.lastMessage));
  const auto& format = controller_.environment().formatChatTime;
  timeLabel_ = format ? format(session_.activityTime()) : QString();
  longPress_ = new QTimer(this);
  longPress_->setSingleShot(true);
  longPress_->setInterval(kLongPressMs);
  // Clearing pressed_ keeps the later button release from opening the chat as well, since
  // mouseReleaseEvent() acts only on a press that is still pending.
  connect(longPress_, &QTimer::timeout, this, [this] {
    pressed_ = false;
    showSessionActions();
  });
}

QString AccountHistoryTile::badgeText() const {
  return session_.isMuted ? QString() : historyBadgeText(session_.unreadCount);
}

bool AccountHistoryTile::isMarked() const {
  return controller_.openedSessionId.value() == session_.sessionId;
}

QSize AccountHistoryTile::sizeHint() const {
  // Without a preview the tile is 64 - 18 = 46 high, and paintEvent() then centres the 22 px title
  // line at (46 - 22) / 2 = 12, the same top offset as in a two-line tile.
  return {320, preview_.isEmpty() ? kTileHeight - 18 : kTileHeight};
}

void AccountHistoryTile::paintEvent(QPaintEvent*) {
  const Theme& t = core::themeOf(this);
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const QPainterPath shape = cornersPath(QRectF(rect()), t.radii.card, corners_);
  p.fillPath(shape, t.palette.surface);
  if (isMarked()) p.fillPath(shape, theme::withOpacity(kHistoryRed, 0.06));
  if (hovered_ || pressed_) p.fillPath(shape, theme::withOpacity(t.colors.onSurface, 0.04));

  const int right = width() - kPadding;
  const QString badge = badgeText();
  const bool twoLines = !preview_.isEmpty();
  const qreal firstY = twoLines ? 12 : (height() - 22) / 2.0;
  qreal x = kPadding;

  // At most one mark leads the title, and a pin wins over the green dot of a cached session. The
  // title starts at 16 + 13 + 6 = 35 after a pin, at 16 + 8 + 6 = 30 after a dot and at 16 with
  // neither.
  if (session_.isPinned) {
    core::paintIcon(p, QRectF(x, firstY + 4, 13, 13), AppIcon::pushPin, 13,
                    t.palette.secondaryText);
    x += 13 + 6;
  } else if (controller_.hasCachedSession(session_.sessionId)) {
    p.setPen(Qt::NoPen);
    p.setBrush(kActivityGreen);
    p.drawEllipse(QRectF(x, firstY + 7, 8, 8));
    x += 8 + 6;
  }

  theme::TextStyle timeStyle = t.text.bodySmall.withColor(t.palette.secondaryText);
  const QFont timeFont = t.font(timeStyle);
  const int timeWidth =
      timeLabel_.isEmpty() ? 0 : QFontMetrics(timeFont).horizontalAdvance(timeLabel_);
  // The time takes its width plus a gap of 8, the mute dot 6 plus a gap of 6. At width 320 with a
  // 40 px time and no marks, 304 - 16 - 48 = 240 is left. A narrow tile can make this negative,
  // hence the qMax where it is used.
  const qreal titleRoom = right - x - (timeWidth ? timeWidth + 8 : 0) - (session_.isMuted ? 12 : 0);
  theme::TextStyle titleStyle = t.text.bodyLarge.withWeight(600).withColor(t.palette.text);
  titleStyle.size = 15;
  const QFont titleFont = t.font(titleStyle);
  const QFontMetrics titleMetrics(titleFont);
  const QString shownTitle =
      titleMetrics.elidedText(threadTitle_, Qt::ElideRight, int(qMax<qreal>(0, titleRoom)));
  p.setFont(titleFont);
  p.setPen(titleStyle.color);
  const QRectF titleBox(x, firstY, qMax<qreal>(0, titleRoom), 22);
  p.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft, shownTitle);
  if (session_.isMuted) {
    const qreal markX =
        x + titleMetrics.horizontalAdvance(shownTitle) + (shownTitle.isEmpty() ? 0 : 6);
    p.setPen(Qt::NoPen);
    p.setBrush(kHistoryBlue);
    p.drawEllipse(QRectF(markX, firstY + 8, 6, 6));
  }
  if (timeWidth) {
    p.setFont(timeFont);
    p.setPen(timeStyle.color);
    p.drawText(QRectF(right - timeWidth, firstY, timeWidth, 22), Qt::AlignVCenter | Qt::AlignRight,
               timeLabel_);
  }

  qreal badgeWidth = 0;
  if (!badge.isEmpty()) {
    theme::TextStyle badgeStyle = t.text.labelSmall.withWeight(700).withColor(Qt::white);
    badgeStyle.size = 11;
    const QFont badgeFont = t.font(badgeStyle);
    // The minimum of 18 equals the badge's height, so a single digit gives a circle: a 7 px text
    // asks for 17 and gets 18. Wider text grows the badge to the left, as its right edge is fixed.
    badgeWidth = qMax<qreal>(18, QFontMetrics(badgeFont).horizontalAdvance(badge) + 10);
    const QRectF box(right - badgeWidth, twoLines ? firstY + 26 : firstY + 2, badgeWidth, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(kHistoryBlue);
    p.drawRoundedRect(box, 9, 9);
    p.setFont(badgeFont);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, badge);
  }
  if (twoLines) {
    theme::TextStyle previewStyle = t.text.bodyMedium.withColor(t.palette.secondaryText);
    const QFont previewFont = t.font(previewStyle);
    const qreal room = right - kPadding - (badgeWidth ? badgeWidth + 8 : 0);
    p.setFont(previewFont);
    p.setPen(previewStyle.color);
    p.drawText(QRectF(kPadding, firstY + 24, qMax<qreal>(0, room), 20),
               Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(previewFont).elidedText(preview_, Qt::ElideRight, int(room)));
  }
}

void AccountHistoryTile::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

// Leaving also drops the pending press and stops the timer, so neither the sheet nor the chat
// opens for a pointer that has gone elsewhere.
void AccountHistoryTile::leaveEvent(QEvent*) {
  hovered_ = false;
  pressed_ = false;
  longPress_->stop();
  update();
}

void AccountHistoryTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  longPress_->start();
  update();
}

void AccountHistoryTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  longPress_->stop();
  update();
  if (rect().contains(event->position().toPoint())) controller_.openHistorySession(session_);
}

void AccountHistoryTile::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  showSessionActions();
}

namespace {

// The session comes by value, so the pin and mute labels and the changes they request rest on one
// snapshot: a session pinned when the menu opened offers unpinning and sends false, even if the
// list is refreshed meanwhile.
core::Task<void> runSessionActions(QPointer<AccountHistoryTile> tile,
                                   QPointer<AccountInfoController> controller,
                                   im::SessionModel session) {
  if (!controller) co_return;
  core::Task<QStringList> listing = controller->favoriteIds();
  const QStringList favorites = co_await listing;
  // The favourites lookup may suspend, and a refresh() in that time can delete the tile, so both
  // pointers are checked again before the sheet is built.
  if (!tile || !controller) co_return;
  const bool favorite = favorites.contains(session.sessionId);
  QList<core::ActionSheetItem> items;
  // The actions hold the controller and not the tile, so a choice still takes effect after the
  // tile was rebuilt and does nothing once the controller is gone.
  items.append({i18n::tr(session.isPinned ? u"conversations_unpin" : u"conversations_pin"),
                AppIcon::pushPin, [controller, session] {
                  if (controller) controller->setHistorySessionPinned(session, !session.isPinned);
                }});
  items.append({i18n::tr(session.isMuted ? u"conversations_unmute_notifications"
                                         : u"conversations_mute_notifications"),
                session.isMuted ? AppIcon::volumeUp : AppIcon::volumeOff, [controller, session] {
                  if (controller) controller->setHistorySessionMuted(session, !session.isMuted);
                }});
  core::ActionSheetItem star{
      i18n::tr(favorite ? u"conversations_unfavorite" : u"conversations_favorite"),
      AppIcon::starBorder, [controller, session, favorite] {
        if (controller) controller->toggleHistoryFavorite(session, favorite);
      }};
  if (favorite) star.color = kHistoryRed;
  items.append(star);
  core::Task<void> showing = core::showActionSheet(tile, std::move(items));
  co_await showing;
}

} // namespace

void AccountHistoryTile::showSessionActions() {
  // Long press and context menu both come here; a second request is dropped until the first sheet
  // has ended.
  if (busy_) return;
  busy_ = true;
  QPointer<AccountHistoryTile> self = this;
  // The lambda captures nothing and takes all it needs as parameters: a coroutine frame keeps its
  // parameters, but not the captures of a lambda object that is gone after this statement. The
  // flag is also released after the early returns of runSessionActions(), provided the tile still
  // exists.
  [](QPointer<AccountHistoryTile> self, QPointer<AccountInfoController> controller,
     im::SessionModel session) -> core::Task<void> {
    core::Task<void> running = runSessionActions(self, controller, session);
    co_await running;
    if (self) self->busy_ = false;
  }(self, &controller_, session_);
}

// ---- AccountHistorySection ---------------------------------------------------------------------

AccountHistorySection::AccountHistorySection(AccountInfoController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("accountHistorySection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(4, 0, 0, 0);
  row->setSpacing(12);
  count_ = contactLabel(QString(), 14, 600);
  count_->setObjectName(QStringLiteral("accountHistoryCount"));
  row->addWidget(count_, 1);
  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("accountHistorySearch"));
  search_->setPlaceholderText(i18n::tr(u"account_info_history_search_hint"));
  // Set before textChanged is connected, so restoring the stored query does not write it back to
  // the controller.
  search_->setText(controller_.historyQuery.value());
  search_->setProperty("dense", true);
  search_->addAction(core::glyphIcon(AppIcon::search, 18, QColor(0x88, 0x88, 0x88)),
                     QLineEdit::LeadingPosition);
  clear_ = search_->addAction(core::glyphIcon(AppIcon::close, 18, QColor(0x88, 0x88, 0x88)),
                              QLineEdit::TrailingPosition);
  clear_->setObjectName(QStringLiteral("accountHistoryClear"));
  clear_->setVisible(!controller_.historyQuery.value().isEmpty());
  connect(clear_, &QAction::triggered, search_, &QLineEdit::clear);
  // The clear action ends up here too, because clearing the field emits textChanged. Only the
  // query is stored; the tiles follow when refresh() next runs.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    clear_->setVisible(!text.isEmpty());
    controller_.historyQuery = text;
  });
  row->addWidget(search_, 1);
  column->addLayout(row);

  auto* listBox = new QWidget;
  list_ = new QVBoxLayout(listBox);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  column->addWidget(listBox);
  refresh();
}

void AccountHistorySection::refresh() {
  // Updated before the early return below, as the count is not part of the key.
  count_->setText(
      i18n::tr(u"account_info_history_count",
               {{QStringLiteral("count"), QString::number(controller_.historyCount())}}));
  const QList<im::SessionModel> sessions = controller_.historySessions();
  // Rebuilt only when what the tiles show changed.
  QString key = controller_.openedSessionId.value() + u'|' + controller_.historyQuery.value();
  // The flags fold into one number: pinned 1, muted 2, both 3. A further session field shown by
  // the tiles has to be added here, or a change to it alone would not rebuild the list.
  for (const im::SessionModel& s : sessions)
    key += u'|' + s.sessionId + u'/' + s.title + u'/' + s.lastMessage + u'/' +
           QString::number(s.activityTime()) + u'/' + QString::number(s.unreadCount) + u'/' +
           QString::number(int(s.isPinned) + 2 * int(s.isMuted));
  if (key == shownKey_ && list_->count() > 0) return;
  shownKey_ = key;
  // takeAt() hands over the layout item but does not free its widget, so both are dealt with.
  // deleteLater() matters because a refresh can be set off from a tile's own mouse handler, which
  // must not lose its object midway.
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (sessions.isEmpty()) {
    auto* card = new HistoryCard;
    card->setObjectName(QStringLiteral("accountHistoryEmpty"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 24, 16, 24);
    // A query of blanks counts as no search, so the card then says that the history is empty, not
    // that nothing matched.
    const bool searching = !text::trimmed(controller_.historyQuery.value()).isEmpty();
    auto* text = contactLabel(
        i18n::tr(searching ? u"account_info_history_search_empty" : u"account_info_history_empty"),
        14, 400, 0.6);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    list_->addWidget(card);
    return;
  }
  for (qsizetype i = 0; i < sessions.size(); ++i) {
    using Corners = AccountHistoryTile::Corners;
    const bool first = i == 0, last = i == sessions.size() - 1;
    // The tiles together form one rounded card: a single session gets all corners, and of three
    // the first gets the top ones, the second none and the last the bottom ones.
    const Corners corners = first && last ? Corners::all
                            : first       ? Corners::top
                            : last        ? Corners::bottom
                                          : Corners::none;
    if (i > 0) list_->addWidget(new TileDivider);
    list_->addWidget(new AccountHistoryTile(controller_, sessions[i], corners));
  }
}

} // namespace yorb::contacts
