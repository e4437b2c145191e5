// The empty chat: its hint texts and, in a coding agent's chat, the recent directories to bind.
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

using messagelist::faded;
using messagelist::loadingPillFont;
using messagelist::paintHistoryPill;

// Paints one of three states, tested in order: the status line's pill, the loading pill, or the
// disc with the two texts. The first two return early, so a status line also hides the loading
// pill.
void ChatMessageListView::paintEmpty(QPainter& p) {
  const theme::Theme& t = core::themeOf(this);
  const double scale = fontScale();
  const QRectF area = viewport()->rect();
  const std::optional<QString> line = c_.statusLine().currentLine();
  if (line) {
    QFont font = t.font(theme::TextStyle{}.withSize(12 * scale).withWeight(500));
    const qreal w = QFontMetricsF(font).horizontalAdvance(*line) + 24 + 34;
    const QRectF pill(area.center().x() - w / 2, area.center().y() - 13, w, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(faded(t.colors.surface, 0.95));
    p.drawRoundedRect(pill, 13, 13);
    p.setFont(font);
    p.setPen(faded(t.colors.onSurface, 0.9));
    p.drawText(pill.adjusted(46, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, *line);
    return;
  }
  if (isShowingFirstLoad()) {
    // The history row's loading pill, alone in the middle until the first window arrives.
    const QString text = i18n::tr(u"common_loading");
    const qreal w = QFontMetricsF(loadingPillFont(t, scale)).horizontalAdvance(text) + 24 + 18;
    const QRectF pill(area.center().x() - w / 2, area.center().y() - 10, w, 20);
    paintHistoryPill(p, t, core::Mirror(area.width(), isRightToLeft()), pill, text, true, scale);
    return;
  }
  const qreal circle = 64;
  const QFont title = t.font(theme::TextStyle{}.withSize(15 * scale).withWeight(600));
  const QFont hint = t.font(theme::TextStyle{}.withSize(13 * scale));
  const qreal titleH = QFontMetricsF(title).height();
  const qreal hintH = QFontMetricsF(hint).height();
  // The steps from here down (64, 16, title, 6, hint) and both fonts must match emptyTextsHeight,
  // which centres this block and places the panel under it.
  qreal y = emptyTop();
  const QRectF disc(area.center().x() - circle / 2, y, circle, circle);
  p.setPen(Qt::NoPen);
  p.setBrush(faded(t.colors.primary, 0.12));
  p.drawEllipse(disc);
  p.setFont(theme::iconFont(30));
  p.setPen(t.colors.primary);
  p.drawText(disc, Qt::AlignCenter, theme::iconGlyph(theme::AppIcon::info));
  y += circle + 16;
  p.setFont(title);
  p.setPen(t.colors.onSurface);
  p.drawText(QRectF(area.left() + 16, y, area.width() - 32, titleH), Qt::AlignCenter,
             i18n::tr(u"chat_empty"));
  y += titleH + 6;
  p.setFont(hint);
  p.setPen(t.colors.onSurfaceVariant);
  p.drawText(QRectF(area.left() + 16, y, area.width() - 32, hintH), Qt::AlignCenter,
             i18n::tr(u"chat_empty_hint"));
}

namespace {

// The arguments are taken by value so that the coroutine keeps its own copies for as long as it
// lives.
core::Task<QList<RecentBoundDirectory>> recentDirectories(QString agentId, QString host) {
  co_return RecentBoundDirectoryStore::instance().listFor(agentId, host);
}

// Stands in for the bind task when the controller is gone, so the panel still gets a task to
// await, with false as its result.
core::Task<bool> noBind() {
  co_return false;
}

core::Task<std::optional<QString>> noPick() {
  co_return std::nullopt;
}

constexpr qreal kQuickBindGap = 20;

} // namespace

qreal ChatMessageListView::emptyTextsHeight() const {
  const theme::Theme& t = core::themeOf(this);
  const double scale = fontScale();
  const QFont title = t.font(theme::TextStyle{}.withSize(15 * scale).withWeight(600));
  const QFont hint = t.font(theme::TextStyle{}.withSize(13 * scale));
  return 64 + 16 + QFontMetricsF(title).height() + 6 + QFontMetricsF(hint).height();
}

// The panel counts only once revealed; until then the texts are centred alone. In a view 600 high
// the centre is 299, so texts of 123 start at 237.5; a revealed panel of 200 makes the total 343
// and moves them up to 127.5. The lower bound is 16.
qreal ChatMessageListView::emptyTop() const {
  qreal total = emptyTextsHeight();
  if (quickBind_ && quickBind_->isRevealed()) total += kQuickBindGap + quickBind_->height();
  // A tall card pushes the texts up, never out of the view.
  return std::max<qreal>(16, viewport()->rect().center().y() - total / 2);
}

void ChatMessageListView::updateQuickBind() {
  // Shown only where the empty view shows its texts: no message and no status line in their place.
  const QString agentId =
      isShowingEmptyState() && !c_.statusLine().currentLine() ? c_.quickBindAgentId() : QString();
  // Nothing to do when the agent is the same and the panel's presence agrees with it: a panel for
  // an agent, none for an empty id. An unchanged agent whose panel is missing still gets a new
  // one.
  if (agentId == quickBindAgent_ && (agentId.isEmpty() == !quickBind_)) return;
  if (quickBind_) {
    // Hidden at once because deleteLater removes the panel only when control is back in the event
    // loop.
    quickBind_->hide();
    quickBind_->deleteLater();
    quickBind_ = nullptr;
  }
  quickBindAgent_ = agentId;
  if (agentId.isEmpty()) {
    // Without the panel the texts may sit lower again, so they are repainted.
    viewport()->update();
    return;
  }
  // The bind and pick callbacks can run after the controller is destroyed; the guarded pointer
  // turns null then and they fall back to noBind and noPick.
  QPointer<ChatController> controller(&c_);
  QuickBindDirectoryInputs inputs;
  // Looked up once per panel; the callback for recent directories keeps this host and agent by
  // value.
  const QString host = c_.agentHostName(agentId);
  inputs.loadRecent = [agentId, host] { return recentDirectories(agentId, host); };
  inputs.bind = [controller](QString path) {
    return controller ? controller->submitOpenSessionPath(std::move(path)) : noBind();
  };
  inputs.pickDirectory = [controller, agentId] {
    return controller ? controller->pickRemoteOutputDirectory(agentId) : noPick();
  };
  inputs.fontScale = fontScale();
  inputs.revealDelayMs = 500;
  inputs.scheduler = &c_.scheduler();
  quickBind_ = new QuickBindDirectoryPanel(std::move(inputs), viewport());
  // From the reveal on, emptyTop includes the panel's height, so the panel is placed again and the
  // texts are repainted at their new position.
  connect(quickBind_, &QuickBindDirectoryPanel::revealed, this, [this] {
    placeQuickBind();
    viewport()->update();
  });
  placeQuickBind();
}

void ChatMessageListView::placeQuickBind() {
  if (!quickBind_) return;
  const QRect area = viewport()->rect();
  // Laid out before emptyTop is called, since that reads the height of a revealed panel. The width
  // asked for is at most 360 and leaves 32 of the view free: 288 in a view 320 wide.
  const int height = quickBind_->layoutAt(std::min(360, area.width() - 32));
  Q_UNUSED(height);
  const qreal top = emptyTop() + emptyTextsHeight() + kQuickBindGap;
  quickBind_->move((area.width() - quickBind_->width()) / 2, int(std::round(top)));
  viewport()->update();
}

} // namespace yorb::chat
