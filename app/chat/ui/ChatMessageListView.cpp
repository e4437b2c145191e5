/*
 * Turns the controller's message view into a scrolling list of painted rows with live message
 * bodies placed over them. A change of messages, session, senders or theme runs rebuildRows, which
 * reuses the rows whose signature is unchanged and then has relayout measure the others and stack
 * them into tops_. Painting, hit tests and the selection marks read that shared geometry: rows_
 * and tops_ run in parallel, in content coordinates, and the scroll bar's value turns them into
 * viewport coordinates. Horizontal positions are kept from the leading edge and mirrored when
 * painted, while pointer positions are mirrored before a hit test.
 */
#include "chat/ui/ChatMessageListView.h"

#include "chat/ui/ChatMessageListRow.h"
#include "chat/ui/QuickBindDirectoryPanel.h"
#include "chat/ui/SelectableMessageRow.h"

#include "agents/AgentService.h"
#include "chat/ChatController.h"
#include "chat/ChatMessageMenu.h"
#include "chat/ChatPageRules.h"
#include "chat/ChatStatusLineDelegate.h"
#include "chat/ChatTimeFormat.h"
#include "chat/MessageRowLabels.h"
#include "chat/composer/RecentBoundDirectoryStore.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/theme/AppIcons.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/Mirroring.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"
#include "im/ImService.h"
#include "records/MessageIdentityKey.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace yorb::chat {

namespace {

constexpr int kPadTop = 12;
constexpr int kPadBottom = 12;
constexpr int kPadSide = kListPadSide;
constexpr int kHistoryRowHeight = 28;
constexpr int kAvatarInset = kListAvatarInset;
constexpr int kAvatarSize = kListAvatarSize;
constexpr int kBoxPad = 12;
constexpr int kStatusInsetRight = 62;
const QColor kErrorRed(0xD6, 0x49, 0x49);

} // namespace

namespace messagelist {

QColor faded(QColor color, qreal opacity) {
  color.setAlphaF(color.alphaF() * opacity);
  return color;
}

// Shared by ensureLayout, which sizes the pill from this font, and by paintHistoryPill; a
// different font in either one would make the text miss its pill.
QFont loadingPillFont(const theme::Theme& t, double scale) {
  return t.font(theme::TextStyle{}.withSize(11 * scale).withWeight(500));
}

// Takes the pill in leading-edge coordinates and mirrors each rectangle only as it is drawn, so
// the offsets below hold for both directions.
void paintHistoryPill(QPainter& p, const theme::Theme& t, const core::Mirror& m, const QRectF& pill,
                      const QString& text, bool loading, double scale) {
  p.setPen(Qt::NoPen);
  p.setBrush(faded(t.colors.surface, 0.88));
  const QRectF shown = m.rect(pill);
  p.drawRoundedRect(shown, shown.height() / 2, shown.height() / 2);
  p.setFont(loadingPillFont(t, scale));
  p.setPen(faded(t.colors.onSurface, 0.85));
  if (!loading) {
    p.drawText(shown, Qt::AlignCenter, text);
    return;
  }
  const QRectF spinner(pill.left() + 12, pill.center().y() - 6, 12, 12);
  p.save();
  QPen pen(t.colors.primary, 1.8);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // QPainter counts angles in sixteenths of a degree, counterclockwise from three o'clock. The arc
  // starts at the top and runs clockwise through 270 degrees, which leaves a quarter open.
  p.drawArc(m.rect(spinner), 90 * 16, -270 * 16);
  // Brings back the text pen set above, which the spinner's pen replaced.
  p.restore();
  QRectF textRect = pill;
  textRect.setLeft(spinner.right() + 6);
  p.drawText(m.rect(textRect.adjusted(0, 0, -12, 0)), Qt::AlignVCenter | Qt::AlignLeft, text);
}

} // namespace messagelist

using namespace messagelist;

ChatMessageListView::ChatMessageListView(ChatController& controller, QWidget* parent)
    : QAbstractScrollArea(parent), c_(controller) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAttribute(Qt::WA_TranslucentBackground);
  verticalScrollBar()->setSingleStep(40);
  // Rebuilding on every change stays cheap because unchanged messages keep their measured rows.
  // The repaint is asked for separately, as rebuildRows itself changes only data and geometry.
  auto refresh = [this] {
    rebuildRows();
    viewport()->update();
  };
  // A Qt property notifier ends its subscription when it is destroyed, so each one is kept in
  // notifiers_ for as long as the list lives.
  notifiers_.push_back(c_.bindableMessageViewRevision().addNotifier(refresh));
  notifiers_.push_back(c_.bindableSessionType().addNotifier(refresh));
  notifiers_.push_back(c_.bindableLoadingOlder().addNotifier(refresh));
  notifiers_.push_back(c_.bindableHasMoreOlder().addNotifier(refresh));
  if (im::ImService* im = c_.chatService()) {
    notifiers_.push_back(im->bindableSessionActivities().addNotifier(refresh));
    // rebuildRows does not read the first-load state, so a change of it needs no new rows, just
    // the quick bind and a repaint.
    notifiers_.push_back(im->bindableFirstWindowLoadingSession().addNotifier([this] {
      updateQuickBind();
      viewport()->update();
    }));
  }
  QObject::connect(&c_, &ChatController::senderRevisionChanged, this, [this] {
    rebuildRows();
    viewport()->update();
  });
  QObject::connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, [this] {
    rebuildRows();
    viewport()->update();
  });
  notifiers_.push_back(c_.bindableSelectionMode().addNotifier([this] { applySelectionMode(); }));
  // Whether the empty view offers the quick bind follows the agent list and the session's peer.
  if (im::ImService* im = c_.chatService())
    notifiers_.push_back(
        im->bindableSessionListVersion().addNotifier([this] { updateQuickBind(); }));
  if (c_.registry().isRegistered<agents::AgentService>())
    if (auto* agents = c_.registry().find<agents::AgentService>())
      notifiers_.push_back(agents->agents.addNotifier([this] { updateQuickBind(); }));
  marks_ = new SelectionMarksLayer(viewport(), [this](QPainter& p) { paintSelectionMarks(p); });
  rebuildRows();
}

ChatMessageListView::~ChatMessageListView() = default;

// Read anew at each layout and paint, so both have to see the same value. Without a font size
// service the factor 1.0 leaves the sizes as written.
double ChatMessageListView::fontScale() const {
  core::ServiceRegistry& registry = core::ServiceRegistry::instance();
  if (registry.isRegistered<core::ChatFontSizeService>())
    if (auto* service = registry.find<core::ChatFontSizeService>()) return service->scale();
  return 1.0;
}

// Excludes the first load, so an empty message view is in exactly one of the two states: loading
// or really empty.
bool ChatMessageListView::isShowingEmptyState() const {
  return c_.messageView().isEmpty() && !isShowingFirstLoad();
}

bool ChatMessageListView::isShowingFirstLoad() const {
  if (!c_.messageView().isEmpty()) return false;
  im::ImService* im = c_.chatService();
  if (!im) return false;
  const QString loading = im->bindableFirstWindowLoadingSession().value();
  // The emptiness test keeps a session without an id from matching the empty value that stands for
  // no loading session.
  return !loading.isEmpty() && loading == c_.sessionId().trimmed();
}

// Builds the history row, one row per message and the status row, in that order: three messages
// make five rows, and message 0 sits in rows_[1]. Hidden messages keep a row of height 0. Code
// that needs the message has to use row.index, not the position in rows_.
void ChatMessageListView::rebuildRows() {
  const ChatMessageView& view = c_.messageView();
  const QString me = c_.myUserId();
  const bool dark = core::themeOf(this).isDark();
  // Goes into the signatures, so a change of font scale or of light and dark gives new rows
  // instead of ones measured with the old font. Scale 1.25 in a light theme gives "1.25l".
  const QString look = QString::number(fontScale()) + (dark ? u'd' : u'l');
  std::vector<std::shared_ptr<Row>> rows;
  // Filled beside the old cache, which is still read below. Swapping it in at the end drops the
  // entries of messages that have left the view.
  QHash<QString, std::shared_ptr<Row>> cache;
  rows.reserve(std::size_t(view.size()) + 2);

  // Made anew on each rebuild and not cached, so its text, which ensureLayout chooses, follows the
  // loading flags.
  auto history = std::make_shared<Row>();
  history->kind = Row::Kind::history;
  rows.push_back(std::move(history));
  for (qsizetype i = 0; i < view.size(); ++i) {
    const im::MessageModel& m = view.messages.at(i);
    auto row = std::make_shared<Row>();
    row->index = int(i);
    row->key = im::messageIdentityKey(m);
    if (isHiddenRow(view, i, me)) {
      row->kind = Row::Kind::hidden;
    } else if (m.msgType == 3) {
      row->kind = Row::Kind::note;
      row->pillText = c_.displayTextOf(m.content);
      // The leading letter differs from the one a bubble's signature starts with, so a message
      // that turns from one kind into the other cannot reuse the old row.
      row->signature = u'n' + row->pillText + look;
    } else {
      row->kind = Row::Kind::bubble;
      const ChatController::BubbleFlags flags = c_.bubbleFlagsAt(i);
      const QString speaker = messageSpeakerId(m);
      row->self = flags.self;
      row->clientMsgId = m.clientMsgId.value_or(QString());
      row->msgId = m.msgId;
      row->name = c_.senderDisplayName(c_.isGroup(), flags.self, speaker, m.senderType);
      // A sender without a name gets no header even where the flags ask for one, and then takes no
      // header height either.
      row->showHeader = !row->name.isEmpty() && flags.showSender;
      row->sideInset = m.senderType == 1 || m.senderType == 2;
      row->showAvatar = row->sideInset && flags.showSender;
      row->time = formatChatTime(m.createdAt);
      const QString colorKey = messageSenderColorKey(me, flags.self, speaker, m.senderType);
      row->avatarColorKey = colorKey;
      row->avatarColor = core::avatarColorFor(colorKey);
      row->avatarName = row->name.isEmpty() ? speaker : row->name;
      row->senderType = m.senderType;
      row->avatarUrl = c_.names().senderAvatarUrl(c_.isGroup(), flags.self, speaker, m.senderType);
      // Applies to group messages with a list of recipients that isn't empty. If no names come
      // back for the ids, the plain title is shown in place of the sentence with names.
      if (c_.isGroup() && m.visibleTo && !m.visibleTo->isEmpty()) {
        const QString names =
            visibleToNamesText(*m.visibleTo, m.senderId,
                               [this](const QStringList& ids) { return c_.memberNamesFor(ids); });
        row->visibleToText = names.isEmpty() ? i18n::tr(u"chat_visible_to_title")
                                             : i18n::tr(u"chat_visible_to_names",
                                                        {{QStringLiteral("names"), names}});
      }
      if (flags.self && m.extra->is_object()) {
        const auto audit = m.extra->find("audit");
        // The object test has to come before value(), which throws on other JSON types. A missing
        // key yields null, which equals neither true nor "turn", so the flag stays off.
        row->audit = audit != m.extra->end() && audit->is_object() &&
                     audit->value("enabled", nlohmann::json()) == true &&
                     audit->value("scope", nlohmann::json()) == "turn";
      }
      const ChatMessageMenuFlags menu = messageMenuFlags(c_, i);
      row->canForward = c_.canForwardMessage(m);
      row->offersMenu = anyMenuEntry(menu);
      if (flags.self) {
        row->status =
            bubbleStatusLine(flags.sending, flags.failed, flags.delegate, flags.deliveryFailure,
                             flags.showFailure, flags.deliveryLabel);
        if (row->status) {
          row->statusText = i18n::tr(row->status->key);
          if (row->status->retry) row->retryText = i18n::tr(u"common_retry");
        }
      }
      const qint64 revision = c_.senderRevision(flags.self, speaker, m.senderType);
      // Decides by plain equality whether the cached row can stay, so a new field that alters a
      // row's text or height belongs in this string. The separators keep neighbouring texts apart:
      // name "ab" with time "c" must not equal name "a" with time "bc".
      row->signature =
          u'b' + m.content + QChar(1) + row->name + QChar(1) + row->time + QChar(1) +
          (row->showHeader ? u'h' : u'-') + (row->showAvatar ? u'a' : u'-') +
          (row->self ? u's' : u'-') + row->statusText + QChar(1) + row->retryText + QChar(1) +
          QString::number(revision) + row->avatarUrl + look + (flags.streaming ? u'~' : u'.') +
          m.status.value_or(QString()) + m.quotedMessageId.value_or(QString()) +
          (flags.replacementCard ? u'c' : u'-') + row->visibleToText + (row->audit ? u'A' : u'-');
    }
    // The same content keeps its row and with it the layout made for the current width.
    if (row->kind != Row::Kind::hidden) {
      const auto cached = cache_.constFind(row->key);
      if (cached != cache_.cend() && (*cached)->signature == row->signature) {
        (*cached)->index = row->index;
        // The old row takes the new one's place whole, after its index is brought up to date: if
        // 20 messages are put in front, message 0 becomes message 20 and keeps its measured
        // height.
        row = *cached;
      }
      cache.insert(row->key, row);
    }
    rows.push_back(std::move(row));
  }
  auto status = std::make_shared<Row>();
  status->kind = Row::Kind::status;
  rows.push_back(std::move(status));
  // The new rows go in before the calls below, since relayout and subscribeSelectionFlags both
  // walk rows_.
  rows_ = std::move(rows);
  cache_ = std::move(cache);
  relayout();
  subscribeSelectionFlags();
  if (!view.isEmpty()) c_.warmUpMarkdown(view.messages);
  updateQuickBind();
}

// Measures a row once per width: row.width doubles as the mark of a valid layout. The requested
// width is at least 1, so a row whose width was set to -1 is always measured again.
void ChatMessageListView::ensureLayout(Row& row) {
  const int width = std::max(1, viewport()->width() - 2 * kPadSide);
  if (row.width == width) return;
  const theme::Theme& t = core::themeOf(this);
  const double scale = fontScale();
  row.width = width;
  switch (row.kind) {
  case Row::Kind::hidden:
    row.height = 0;
    return;
  case Row::Kind::history: {
    // The height is the same for all three texts, so the messages below don't shift when loading
    // starts or ends. While more can be loaded but nothing is loading, the text is empty and no
    // pill is painted.
    row.height = kHistoryRowHeight;
    const bool loading = c_.bindableLoadingOlder().value();
    row.pillText = loading
                       ? i18n::tr(u"chat_loading_older")
                       : (c_.bindableHasMoreOlder().value() ? QString()
                                                            : i18n::tr(u"chat_loaded_top_reached"));
    const int textWidth = QFontMetrics(loadingPillFont(t, scale)).horizontalAdvance(row.pillText);
    // 24 is the padding of both sides and 18 the spinner with its gap. A text of 100 makes a pill
    // of 142 while loading, where the painted text runs from 30 to 130, and of 124 otherwise.
    const qreal w = textWidth + 24 + (loading ? 18 : 0);
    row.pill = QRectF((width - w) / 2.0, 4, w, kHistoryRowHeight - 8);
    return;
  }
  case Row::Kind::status: {
    const std::optional<QString> line = c_.statusLine().currentLine();
    row.pillText = line.value_or(QString());
    // Without a line the row stays in the list at height 0, so painting skips it and it takes no
    // room.
    if (!line) {
      row.height = 0;
      return;
    }
    QFont font = t.font(theme::TextStyle{}.withSize(12 * scale).withWeight(500));
    // 34 is the room for the three dots. A text of 100 asks for 158; paintRow starts it at 46 and
    // leaves 12 at the end, which gives the 100 back. A narrow list caps the pill instead.
    const qreal w = QFontMetrics(font).horizontalAdvance(row.pillText) + 24 + 34;
    row.pill = QRectF(kAvatarInset, 4, std::min<qreal>(w, width - kAvatarInset), 26);
    row.height = 34;
    return;
  }
  case Row::Kind::note: {
    QFont font = t.font(theme::TextStyle{}.withSize(12 * scale).withWeight(500));
    const qreal maxW = width * 0.82;
    QFontMetrics fm(font);
    const QRect bounds = fm.boundingRect(QRect(0, 0, int(maxW - 24), 10000),
                                         Qt::AlignCenter | Qt::TextWordWrap, row.pillText);
    const qreal w = bounds.width() + 24;
    const qreal h = bounds.height() + 8;
    row.pill = QRectF((width - w) / 2.0, 8, w, h);
    row.height = int(std::ceil(h + 16));
    ++layoutCount_;
    return;
  }
  case Row::Kind::bubble:
    layoutBubble(row, width);
    ++layoutCount_;
    return;
  }
}

// Sets the header height, the widths of the status texts and, where needed, an estimated body,
// then leaves the sums to finishBubbleHeight. The status is only measured here because its
// position depends on the body's height.
void ChatMessageListView::layoutBubble(Row& row, int width) {
  const theme::Theme& t = core::themeOf(this);
  const double scale = fontScale();
  row.headerHeight =
      row.showHeader ? QFontMetricsF(t.font(theme::TextStyle{}.withSize(12 * scale))).height() + 1
                     : 0;
  if (row.status) {
    QFontMetricsF fm(t.font(theme::TextStyle{}.withSize(11 * scale)));
    row.statusWidth = fm.horizontalAdvance(row.statusText);
    row.retryWidth = row.retryText.isEmpty() ? 0 : fm.horizontalAdvance(row.retryText);
    row.statusHeight = fm.height();
  }
  if (row.bodyWidth != width) {
    // Until the body is live at this width its height is estimated from its text.
    const ChatMessageView& view = c_.messageView();
    const QString text = row.index >= 0 && row.index < view.size()
                             ? c_.displayTextOf(view.messages.at(row.index).content)
                             : QString();
    // The box limit follows the window where that is wider than the list. With a list of 400 in a
    // window of 1000 it is 800, so a column of 340 decides instead: 332 less the padding of 24
    // leaves lines of 308.
    const qreal boxWidth = std::max<qreal>(80, 0.8 * std::max(width, window()->width()));
    const qreal lineWidth =
        std::max<qreal>(40, std::min<qreal>(row.column() - 8, boxWidth) - 2 * kBoxPad);
    // A cheap guess by character widths (wide characters count one em); the real height comes
    // when the body is measured.
    const QFontMetricsF fm(t.font(theme::TextStyle{}.withSize(14 * scale)));
    const qreal narrow = std::max<qreal>(1, fm.averageCharWidth());
    const qreal wide = fm.height();
    qreal y = 0;
    qreal run = 0;
    // Adds one paragraph. A run of 650 on lines of 308 takes three lines, and at a font height of
    // 20 that is 85.2. A blank line still counts as one.
    auto endLine = [&] {
      y += std::max<qreal>(1, std::ceil(run / lineWidth)) * fm.height() * 1.42;
      run = 0;
    };
    for (const QChar ch : text) {
      // The loop sees UTF-16 units, so a character outside the basic plane, such as many emoji,
      // counts as two wide ones.
      if (ch == QLatin1Char('\n'))
        endLine();
      else
        run += ch.unicode() >= 0x2E80 ? wide : narrow;
    }
    // Closes the last paragraph, which has no newline after it; an empty text thus still gets the
    // height of one line.
    endLine();
    // For 85.2 this gives 86 plus 24 of padding, then 1 below a header or 4 without one, and 4
    // more: 115 or 118. bodyWidth is left alone, so an estimate doesn't pass for a measured
    // height.
    row.bodyHeight = int(std::ceil(y)) + 2 * kBoxPad + (row.showHeader ? 1 : 4) + 4;
    row.frame = QRectF(row.columnLeft(), row.headerHeight, row.column(), row.bodyHeight);
  }
  finishBubbleHeight(row);
}

// Works from the stored header, body and status sizes without measuring text, so those have to be
// set first. It must run after each change of bodyHeight, or the status line and the row's height
// stay behind.
void ChatMessageListView::finishBubbleHeight(Row& row) {
  qreal bottom = row.headerHeight + row.bodyHeight;
  if (row.status) {
    // Under the row, 62 in from the right, 2 above and below.
    const qreal right = row.width - kStatusInsetRight;
    const qreal gap = row.retryText.isEmpty() ? 0 : 6;
    // Placed backwards from the right limit. In a row of 400 that limit is 338; a status of 50 and
    // a retry of 40 with the gap of 6 start at 242 and 298.
    row.statusRect = QRectF(right - row.statusWidth - gap - row.retryWidth, bottom + 2,
                            row.statusWidth, row.statusHeight);
    row.retryRect = row.retryText.isEmpty() ? QRectF()
                                            : QRectF(right - row.retryWidth, bottom + 2,
                                                     row.retryWidth, row.statusHeight);
    bottom += row.statusHeight + 4;
  }
  // A short bubble still makes room for the avatar with 4 above and below it, so the avatar
  // doesn't run into the next row.
  row.height = int(std::ceil(std::max<qreal>(bottom, row.showAvatar ? 4 + kAvatarSize + 4 : 0)));
}

// Measures the rows that need it and stacks them. Heights of 28, 50, 0 and 34 give tops of 12, 40,
// 90 and 90 and a content height of 136; a hidden row shares its top with the next one. The scroll
// range is set before the bodies are placed, so they meet a valid scroll position.
void ChatMessageListView::relayout() {
  tops_.assign(rows_.size(), 0);
  int y = kPadTop;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    ensureLayout(*rows_[i]);
    tops_[i] = y;
    y += rows_[i]->height;
  }
  contentHeight_ = y + kPadBottom;
  // Remembered so that resizeEvent can tell a new width from a mere change of height.
  layoutWidth_ = viewport()->width();
  updateScrollRange();
  placeBodies();
}

// Stacks the rows again after heights have changed, without measuring. tops_ must already have one
// entry per row, and the scroll range is left to the caller.
void ChatMessageListView::recomputeTops() {
  int y = kPadTop;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    tops_[i] = y;
    y += rows_[i]->height;
  }
  contentHeight_ = y + kPadBottom;
}

void ChatMessageListView::updateScrollRange() {
  QScrollBar* bar = verticalScrollBar();
  const int max = std::max(0, contentHeight_ - viewport()->height());
  // Where the list stands after a change is the chat viewport's decision (ChatListScrollSurface).
  bar->setPageStep(viewport()->height());
  // Shrinking the range moves a value beyond it back inside, which comes in as a scroll. Content
  // of 900 in a viewport of 600 gives a maximum of 300.
  bar->setRange(0, max);
}

void ChatMessageListView::scrollToBottom() {
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ChatMessageListView::scrollToTop() {
  verticalScrollBar()->setValue(0);
}

void ChatMessageListView::scrollContentsBy(int dx, int dy) {
  QScrollBar* bar = verticalScrollBar();
  // Bodies measured while they are placed keep the reader's row in place, or the end when the
  // list stood there; the list's own corrections while placing do not count.
  if (placing_) {
    // A correction that keeps the reader's row in place: placing repaints what moved on screen.
    if (!backdrop_) viewport()->update();
    return;
  }
  // Up to 4 pixels short of the end still counts as the end: with a maximum of 300, 297 is pinned
  // and 295 is not. Corrections made while placing return above and leave this flag as it was.
  pinnedToBottom_ = bar->maximum() - bar->value() <= 4;
  // On its own backdrop the list moves what it shows, bodies included, and paints only the strip
  // that came into view. The layers over the whole viewport stay where they are and repaint all.
  const bool layered = (marks_ && marks_->isVisible()) || (quickBind_ && quickBind_->isVisible());
  const bool shift = backdrop_ && !layered;
  if (shift) {
    viewport()->scroll(dx, dy);
    // QWidget::scroll moves child widgets along with the pixels, and the hidden marks layer with
    // them, so it is put back over the whole viewport.
    if (marks_) marks_->setGeometry(viewport()->rect());
  }
  placeBodies();
  if (!shift) viewport()->update();
}

// Accepts only a valid, fully opaque colour; anything else counts as no backdrop. Shifting pixels
// on scroll works only where nothing behind the list shows through.
void ChatMessageListView::setBackdrop(std::optional<QColor> color) {
  if (color && !color->isValid()) color.reset();
  if (color && color->alpha() < 255) color.reset();
  if (color == backdrop_) return;
  backdrop_ = color;
  viewport()->setAttribute(Qt::WA_TranslucentBackground, !backdrop_);
  // This attribute tells Qt not to clear the area first, so paintEvent must cover the exposed
  // rectangle itself, which it does with the backdrop colour.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent, bool(backdrop_));
  viewport()->update();
}

// The top is in content coordinates, with the scroll position not taken off. A hidden message
// gives a rectangle of height 0, an unknown key gives nullopt.
std::optional<QRect> ChatMessageListView::messageRowExtent(const QString& identityKey) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = *rows_[i];
    if (row.index >= 0 && row.key == identityKey)
      return QRect(0, tops_[i], viewport()->width(), row.height);
  }
  return std::nullopt;
}

void ChatMessageListView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  placeBodies();
}

void ChatMessageListView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() != QEvent::LayoutDirectionChange) return;
  // Rows and bodies are laid out again for the other side: corners, badges and avatars swap.
  for (const auto& row : rows_)
    row->width = -1;
  for (const auto& slot : bodies_)
    slot->signature.clear();
  relayout();
  viewport()->update();
}

void ChatMessageListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (marks_) marks_->setGeometry(viewport()->rect());
  placeQuickBind();
  // Line breaks depend on the width alone. A change of height just moves the scroll range and the
  // set of bodies in view, so the rows needn't be walked for it.
  if (viewport()->width() != layoutWidth_) {
    relayout();
  } else {
    updateScrollRange();
    placeBodies();
  }
}

// Joins status and retry with a space, as they read on screen. Empty when the message has no
// bubble row or no status.
QString ChatMessageListView::statusTextAt(int messageIndex) const {
  for (const auto& row : rows_)
    if (row->kind == Row::Kind::bubble && row->index == messageIndex)
      return row->retryText.isEmpty() ? row->statusText : row->statusText + u' ' + row->retryText;
  return {};
}

// Gives the name only where the header is painted, so a bubble without one answers with an empty
// string.
QString ChatMessageListView::senderNameAt(int messageIndex) const {
  for (const auto& row : rows_)
    if (row->kind == Row::Kind::bubble && row->index == messageIndex)
      return row->showHeader ? row->name : QString();
  return {};
}

// Turns a viewport x into a distance from the leading edge, the way rows are laid out: in a
// right-to-left viewport of 400, 30 becomes 370.
qreal ChatMessageListView::leadingX(qreal x) const {
  return isRightToLeft() ? viewport()->width() - x : x;
}

// Tests the body's frame only, so the header, the status line and the gaps beside a bubble give
// -1.
int ChatMessageListView::messageIndexAt(QPoint point) const {
  const int y = point.y() + verticalScrollBar()->value();
  const qreal x = leadingX(point.x());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = *rows_[i];
    if (row.kind != Row::Kind::bubble) continue;
    const QRectF frame = row.frame.translated(kPadSide, tops_[i]);
    if (frame.contains(QPointF(x, y))) return row.index;
  }
  return -1;
}

// The targets are tried in a fixed order: retry link, then the name line outside selection mode,
// then the toggle of selection mode. A press that none of them takes goes on to the base class.
void ChatMessageListView::mousePressEvent(QMouseEvent* event) {
  const QPointF point(leadingX(event->position().x()),
                      event->position().y() + verticalScrollBar()->value());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = *rows_[i];
    // A null rectangle grown by 4 on each side would become an 8 by 8 target at the row's corner,
    // so rows without a retry link are passed over first.
    if (row.kind != Row::Kind::bubble || row.retryRect.isNull()) continue;
    if (row.retryRect.translated(kPadSide, tops_[i]).adjusted(-4, -4, 4, 4).contains(point)) {
      Q_EMIT retryRequested(row.clientMsgId, row.msgId);
      return;
    }
  }
  // The sender's name line: a tap opens the profile, a long press mentions.
  if (event->button() == Qt::LeftButton && !c_.selectionMode())
    if (const Row* sender = senderLineAt(event->position().toPoint())) {
      // Holds the key and not the row, since a rebuild during the long press may replace the row.
      // mouseReleaseEvent ends the hold and decides whether it was a tap.
      holdSender(sender->key);
      return;
    }
  // In selection mode a tap on a forwardable message (its bodies let pointers through) toggles it.
  if (c_.selectionMode() && event->button() == Qt::LeftButton) {
    // An index of -1, for a press outside the frames, matches no bubble row, so nothing is
    // toggled.
    const int index = messageIndexAt(event->position().toPoint());
    for (const auto& row : rows_)
      if (row->kind == Row::Kind::bubble && row->index == index && row->canForward) {
        c_.toggleSelected(c_.messageView().messages.at(index));
        return;
      }
  }
  QAbstractScrollArea::mousePressEvent(event);
}

// A name line comes first and mentions its sender; otherwise the gesture has to land on a body's
// frame, and elsewhere it does nothing. In selection mode no menu opens, even on a message that
// can't be forwarded.
void ChatMessageListView::contextMenuEvent(QContextMenuEvent* event) {
  if (!c_.selectionMode())
    if (const Row* sender = senderLineAt(event->pos())) {
      mentionSender(sender->key);
      return;
    }
  const int index = messageIndexAt(event->pos());
  if (index < 0) return;
  // The secondary gesture: in selection mode it toggles like a tap, else it opens the menu.
  if (c_.selectionMode()) {
    for (const auto& row : rows_)
      if (row->kind == Row::Kind::bubble && row->index == index && row->canForward)
        c_.toggleSelected(c_.messageView().messages.at(index));
    return;
  }
  Q_EMIT menuRequested(index, event->globalPos());
}

void ChatMessageListView::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  if (backdrop_) p.fillRect(event->rect(), *backdrop_);
  paintFrame(p, event->rect());
}

void ChatMessageListView::paintFrame(QPainter& p, const QRect& area) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  if (c_.messageView().isEmpty()) {
    paintEmpty(p);
    return;
  }
  // An empty area stands for the whole viewport; a larger one is cut down to it.
  const QRect shown = area.isEmpty() ? viewport()->rect() : area & viewport()->rect();
  const int offset = verticalScrollBar()->value();
  const int from = offset + shown.top();
  // QRect::bottom() is the last row of pixels inside, so 1 is added to get an exclusive end: an
  // area 600 high at offset 100 covers 100 up to 700.
  const int to = offset + shown.bottom() + 1;
  // The first row that reaches into the area, by binary search over the row tops.
  auto first = std::upper_bound(tops_.begin(), tops_.end(), from);
  // upper_bound finds the first top beyond the edge, so the row before it is the one that reaches
  // in. With tops of 12, 40, 90 and 90, an edge at 60 gives row 1. An edge above the first top
  // starts at row 0.
  std::size_t i = first == tops_.begin() ? 0 : std::size_t(first - tops_.begin() - 1);
  for (; i < rows_.size() && tops_[i] < to; ++i)
    if (rows_[i]->height > 0) paintRow(p, *rows_[i], tops_[i] - offset);
}

void ChatMessageListView::paintRow(QPainter& p, const Row& row, int top) {
  const theme::Theme& t = core::themeOf(this);
  const double scale = fontScale();
  // Rows are laid out from the leading edge; `m` mirrors them in a right-to-left interface.
  const core::Mirror m(row.width, isRightToLeft());
  p.save();
  // Moves x only: top already comes in viewport coordinates, with the scroll offset taken off.
  p.translate(kPadSide, 0);
  switch (row.kind) {
  case Row::Kind::hidden:
    break;
  case Row::Kind::history:
    if (!row.pillText.isEmpty())
      paintHistoryPill(p, t, m, row.pill.translated(0, top), row.pillText,
                       c_.bindableLoadingOlder().value(), scale);
    break;
  case Row::Kind::status:
  case Row::Kind::note: {
    const QRectF pill = row.pill.translated(0, top);
    p.setPen(Qt::NoPen);
    const bool note = row.kind == Row::Kind::note;
    p.setBrush(note ? faded(t.colors.onSurface, 0.12) : faded(t.colors.surface, 0.95));
    p.drawRoundedRect(m.rect(pill), pill.height() / 2, pill.height() / 2);
    p.setFont(t.font(theme::TextStyle{}.withSize(12 * scale).withWeight(500)));
    p.setPen(faded(t.colors.onSurface, 0.9));
    if (note) {
      // These insets must match the 24 and 8 that ensureLayout added around the text, or it would
      // wrap differently from how it was measured.
      p.drawText(m.rect(pill.adjusted(12, 4, -12, -4)), Qt::AlignCenter | Qt::TextWordWrap,
                 row.pillText);
    } else {
      // Three dots, one lit, before the text.
      const QColor green(0x1F, 0x9D, 0x63);
      for (int d = 0; d < 3; ++d) {
        p.setPen(Qt::NoPen);
        p.setBrush(faded(green, d == 0 ? 1.0 : 0.28));
        // The dots start at 12, 22 and 32 and the last ends at 38, which leaves 8 before the text
        // at 46.
        p.drawEllipse(m.rect(QRectF(pill.left() + 12 + d * 10, pill.center().y() - 3, 6, 6)));
      }
      p.setPen(faded(t.colors.onSurface, 0.9));
      p.drawText(m.rect(pill.adjusted(12 + 34, 0, -12, 0)), Qt::AlignVCenter | Qt::AlignLeft,
                 row.pillText);
    }
    break;
  }
  case Row::Kind::bubble:
    paintBubble(p, row, top);
    break;
  }
  p.restore();
}

// Paints what surrounds the body: the selection background, the header and the status line. The
// positions come from the layout, apart from the header's, which are worked out here.
void ChatMessageListView::paintBubble(QPainter& p, const Row& row, int top) {
  const theme::Theme& t = core::themeOf(this);
  const double scale = fontScale();
  const int width = row.width;
  const core::Mirror m(width, isRightToLeft());
  if (c_.selectionMode() && row.canForward)
    paintSelectableMessageRowBackground(p, m.rect(row.frame.translated(0, top)),
                                        c_.isSelected(row.key), t.colors.primary);
  if (row.showHeader) {
    QFont nameFont = t.font(theme::TextStyle{}.withSize(12 * scale).withWeight(500));
    QFont timeFont = t.font(theme::TextStyle{}.withSize(10 * scale));
    const QFontMetricsF nm(nameFont);
    const QFontMetricsF tm(timeFont);
    const int inset = row.sideInset ? kAvatarInset : 0;
    const qreal baseline = top + nm.ascent();
    Row::HeaderText& h = row.headerText;
    // Measuring and eliding on every paint would be wasted work, so the results stay with the row
    // until the width, a text or a font changes. The fonts carry the scale, so a new font size
    // renews them too.
    if (h.width != width || h.sourceName != row.name || h.sourceTime != row.time ||
        h.nameFont != nameFont || h.timeFont != timeFont) {
      h.nameFont = nameFont;
      h.timeFont = timeFont;
      h.width = width;
      h.sourceName = row.name;
      h.sourceTime = row.time;
      // The name may take 60 percent of the row, 240 out of 400. The extra 1 when eliding keeps
      // rounding from cutting a name that just fits. An elided name can come out narrower than its
      // limit, so its real width is kept for mirroring.
      h.nameWidth = std::min(nm.horizontalAdvance(row.name), width * 0.6);
      h.name = nm.elidedText(row.name, Qt::ElideRight, h.nameWidth + 1);
      h.shownWidth = nm.horizontalAdvance(h.name);
      h.timeWidth = tm.horizontalAdvance(row.time);
    }
    const qreal nameWidth = h.nameWidth;
    const QString& name = h.name;
    const QColor nameColor =
        row.self ? faded(t.colors.primary, 0.85) : core::avatarColorFor(row.avatarName).darker(110);
    const qreal timeWidth = h.timeWidth;
    qreal nameX;
    qreal timeX;
    // The check mark of selection mode overlaps the header's line: the name moves past it.
    const bool marked = c_.selectionMode() && row.canForward;
    const QRectF check = selectableMessageRowCheckRect(row.box(), row.self);
    // In a row of 400 without inset, a name of 100 and a time of 30 sit at 296 and 260 for an own
    // message, and at 4 and 110 for another's. senderLineRect repeats these offsets for the
    // pointer, so the two have to change together.
    if (row.self) {
      nameX = width - inset - 4 - nameWidth;
      if (marked) nameX = std::min(nameX, check.left() - 4 - nameWidth);
      timeX = nameX - 6 - timeWidth;
    } else {
      nameX = inset + 4;
      if (marked) nameX = std::max(nameX, check.right() + 4);
      timeX = nameX + nameWidth + 6;
    }
    p.setFont(nameFont);
    p.setPen(row.self ? nameColor : row.avatarColor);
    // The name runs in its own direction (a Latin name keeps its punctuation in Arabic); the
    // time, a text of the interface's language, in the interface's.
    const Qt::LayoutDirection direction = p.layoutDirection();
    p.setLayoutDirection(name.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    p.drawText(QPointF(m.x(nameX, h.shownWidth), baseline), name);
    p.setLayoutDirection(direction);
    p.setFont(timeFont);
    p.setPen(faded(t.colors.onSurface, 0.5));
    p.drawText(QPointF(m.x(timeX, timeWidth), baseline), row.time);
  }
  if (row.status) {
    QFont sf = t.font(theme::TextStyle{}.withSize(11 * scale));
    p.setFont(sf);
    p.setPen(row.status->error ? kErrorRed : faded(t.colors.onSurface, 0.6));
    p.drawText(m.rect(row.statusRect.translated(0, top)), Qt::AlignVCenter | Qt::AlignLeft,
               row.statusText);
    if (!row.retryText.isEmpty()) {
      QFont link = sf;
      link.setUnderline(true);
      p.setFont(link);
      p.setPen(kErrorRed);
      p.drawText(m.rect(row.retryRect.translated(0, top)), Qt::AlignVCenter | Qt::AlignLeft,
                 row.retryText);
    }
  }
}

void ChatMessageListView::paintSelectionMarks(QPainter& p) {
  if (!c_.selectionMode() || c_.messageView().isEmpty()) return;
  const QColor accent = core::themeOf(this).colors.primary;
  const int offset = verticalScrollBar()->value();
  const int height = viewport()->height();
  auto first = std::upper_bound(tops_.begin(), tops_.end(), offset);
  std::size_t i = first == tops_.begin() ? 0 : std::size_t(first - tops_.begin() - 1);
  // Goes 20 past the lower edge because a mark reaches above its frame: a row that starts just
  // below the viewport can still show the top of its mark.
  for (; i < rows_.size() && tops_[i] < offset + height + 20; ++i) {
    const Row& row = *rows_[i];
    if (row.kind != Row::Kind::bubble || !row.canForward || row.height <= 0) continue;
    paintSelectableMessageRowCheck(p, selectionMarkAt(i), c_.isSelected(row.key), accent);
  }
}

QRectF ChatMessageListView::selectionMarkAt(std::size_t i) const {
  const Row& row = *rows_[i];
  const core::Mirror m(viewport()->width(), isRightToLeft());
  const int top = tops_[i] - verticalScrollBar()->value();
  // An own message's mark stays on the trailing side.
  return selectableMessageRowCheckRect(m.rect(row.box().translated(kPadSide, top)),
                                       row.self != m.rtl(), top);
}

// Answers with a rectangle under the same conditions as paintSelectionMarks draws a mark;
// otherwise it is null.
QRectF ChatMessageListView::selectionMarkRect(int messageIndex) const {
  if (!c_.selectionMode()) return {};
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = *rows_[i];
    if (row.kind == Row::Kind::bubble && row.index == messageIndex)
      return row.canForward && row.height > 0 ? selectionMarkAt(i) : QRectF();
  }
  return {};
}

// Runs after each rebuild, since the set of forwardable rows may have changed. Clearing ends the
// old subscriptions, and outside selection mode none are made.
void ChatMessageListView::subscribeSelectionFlags() {
  selectionNotifiers_.clear();
  if (!c_.selectionMode()) return;
  for (const auto& row : rows_) {
    if (row->kind != Row::Kind::bubble || !row->canForward) continue;
    // The callback captures a copy of the key, because the row may have been replaced by the time
    // the flag changes.
    const QString key = row->key;
    selectionNotifiers_.push_back(
        c_.selectedFlag(key).addNotifier([this, key] { repaintMessageRow(key); }));
  }
}

// Repaints a single row when its selected flag changes, without touching the layout. A key that is
// no longer in the list does nothing.
void ChatMessageListView::repaintMessageRow(const QString& key) {
  const int offset = verticalScrollBar()->value();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = *rows_[i];
    if (row.kind != Row::Kind::bubble || row.key != key) continue;
    // The row with the check mark that reaches above its frame.
    const QRect area = core::Mirror(viewport()->width(), isRightToLeft())
                           .rect(row.frame.translated(kPadSide, tops_[i] - offset))
                           .toAlignedRect();
    const QRect dirty = area.adjusted(-2, -12, 2, 2);
    viewport()->update(dirty);
    // The marks are a widget of their own over the viewport, so they need their own update; both
    // share the same coordinates.
    if (marks_) marks_->update(dirty);
    return;
  }
}

} // namespace yorb::chat
