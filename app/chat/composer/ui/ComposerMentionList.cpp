/*
 * Shows the mention suggestions above the input as a rounded, scrolling list that follows the
 * composer state. A change of visibility or candidates rebuilds the rows, while a change of the
 * highlighted index only restyles them and scrolls. A click hands the row's candidate to the
 * ChatController. The list fixes its own height from the row count, the scale and the window, and
 * is hidden without candidates.
 */
#include "chat/composer/ui/ComposerMentionList.h"

#include "chat/ChatController.h"
#include "chat/ChatNamesDelegate.h"
#include "chat/composer/ChatComposerState.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconView.h"
#include "core/ui/SoftShadow.h"
#include "core/ui/ThemeScope.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace yorb::chat {

namespace {

constexpr int kMargin = 8;
constexpr int kShadow = 6; // room above the list for its shadow
constexpr qreal kRadius = 12;

} // namespace

int mentionRowHeight(double scale) {
  // A scale of 1 gives 48; 1.5 would give 72 and is held at 56, and 0.8 would give 38 and is
  // raised to 44.
  return std::clamp(int(std::lround(48 * scale)), 44, 56);
}

int mentionListHeight(int count, double scale, int windowHeight) {
  // In a window 800 high the cap is 240: at a scale of 1 three rows take 144, while ten rows stop
  // at 240 and scroll. The outer max() keeps one whole row in a very low window, and a count of 0
  // is treated as 1.
  const int h = mentionRowHeight(scale);
  const int cap = int(windowHeight * 0.3);
  return std::max(h, std::min(h * std::max(count, 1), cap));
}

// ---- Row

ComposerMentionRow::ComposerMentionRow(ChatController& controller, nlohmann::json candidate,
                                       double scale, QWidget* parent)
    : QAbstractButton(parent), c_(controller), candidate_(std::move(candidate)), scale_(scale) {
  setObjectName(QStringLiteral("chat_mention_row_") + memberIdOf(candidate_));
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(mentionRowHeight(scale));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const QString id = memberIdOf(candidate_);
  const bool everyone = candidate_.value("builtin_kind", std::string()) == "mention_all";
  // The entry for everyone has no member behind it, so there is no rename to follow.
  if (!everyone && !id.isEmpty()) {
    const qint64 type = memberTypeOf(candidate_);
    // The key has to be spelled as the signal sends it, or a rename would not repaint the row:
    // "self" for the user's own entry, otherwise type and id, such as "2:abc". Types other than 2
    // are written as 1.
    const QString key = (type == 1 && id == c_.myUserId())
                            ? QStringLiteral("self")
                            : QStringLiteral("%1:%2").arg(type == 2 ? 2 : 1).arg(id);
    // A member renamed while the list is open shows the new name.
    connect(&c_, &ChatController::senderRevisionChanged, this, [this, key](const QString& k) {
      if (k == key) update();
    });
  }
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
}

QString ComposerMentionRow::label() const {
  return c_.memberDisplayName(candidate_);
}

void ComposerMentionRow::setHighlighted(bool highlighted) {
  // refreshHighlight() calls this on every row, so rows that do not change skip the repaint.
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  update();
}

QSize ComposerMentionRow::sizeHint() const {
  return {200, mentionRowHeight(scale_)};
}

void ComposerMentionRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  if (highlighted_) p.fillRect(rect(), theme::withOpacity(t.colors.primary, 0.15));
  const bool everyone = candidate_.value("builtin_kind", std::string()) == "mention_all";
  const theme::AppIcon icon = everyone                        ? theme::AppIcon::group
                              : memberTypeOf(candidate_) == 2 ? theme::AppIcon::smartToy
                                                              : theme::AppIcon::person;
  const QRectF iconBox(16, 0, 20, height());
  core::paintIcon(p, iconBox, icon, 20,
                  highlighted_ ? t.colors.primary : t.colors.onSurfaceVariant);
  p.setFont(t.font(theme::TextStyle{}.withSize(14 * scale_).withWeight(highlighted_ ? 600 : 500)));
  p.setPen(t.colors.onSurface);
  // The icon ends at 36 and the text starts at 52. In a row 300 wide the text gets 232 and ends at
  // 284, which leaves 16 on the right.
  const QRectF text(iconBox.right() + 16, 0, width() - iconBox.right() - 32, height());
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
             p.fontMetrics().elidedText(label(), Qt::ElideRight, int(text.width())));
}

// ---- List

ComposerMentionList::ComposerMentionList(ChatController& controller, double scale, QWidget* parent)
    : QWidget(parent), c_(controller), scale_(scale) {
  setObjectName(QStringLiteral("chat_mention_suggestions"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* outer = new QVBoxLayout(this);
  // refit() adds this top and bottom margin to the list's height; the two places must agree.
  outer->setContentsMargins(kMargin, kShadow, kMargin, 4);
  container_ = new QWidget(this);
  container_->setObjectName(QStringLiteral("chat_mention_list_container"));
  auto* inner = new QVBoxLayout(container_);
  inner->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(container_);
  scroll_->setObjectName(QStringLiteral("chat_mention_list_scrollable"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  // The scroll area and its column stay transparent, so the rounded surface painted by
  // paintEvent() shows behind the rows.
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  column_ = new QWidget;
  column_->setAutoFillBackground(false);
  rowsLayout_ = new QVBoxLayout(column_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  scroll_->setWidget(column_);
  inner->addWidget(scroll_);
  outer->addWidget(container_);

  ChatComposerState& state = c_.composerState();
  // A notifier stops reporting once it is destroyed, so they are kept for as long as the list
  // lives.
  notifiers_.push_back(state.bindableMentionsVisible().addNotifier([this] { rebuild(); }));
  notifiers_.push_back(state.bindableMentionCandidates().addNotifier([this] { rebuild(); }));
  notifiers_.push_back(
      state.bindableHighlightedMention().addNotifier([this] { refreshHighlight(); }));
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
  // The notifiers report later changes only; this call shows what the state holds already.
  rebuild();
}

void ComposerMentionList::rebuild() {
  ChatComposerState& state = c_.composerState();
  // A click on a row can change the candidates and so lead back here while that row is still
  // emitting its signal. Deleting it on the spot would destroy it under its own call, so it goes
  // later.
  for (ComposerMentionRow* row : std::as_const(rows_))
    row->deleteLater();
  // Emptied at once, so the highlight and the height below deal with the new rows alone.
  rows_.clear();
  const bool shown = state.mentionsVisible() && !state.mentionCandidates().isEmpty();
  if (shown) {
    for (const nlohmann::json& candidate : state.mentionCandidates()) {
      auto* row = new ComposerMentionRow(c_, candidate, scale_, column_);
      rowsLayout_->addWidget(row);
      // The candidate is captured as a copy, since the state's list may have changed by the time
      // of the click.
      connect(row, &QAbstractButton::clicked, this,
              [this, candidate] { c_.pickMentionSuggestion(candidate); });
      rows_.append(row);
    }
  }
  setVisible(shown);
  refreshHighlight();
  refit();
}

void ComposerMentionList::refreshHighlight() {
  const int index = c_.composerState().highlightedMention();
  for (int i = 0; i < rows_.size(); ++i)
    rows_.at(i)->setHighlighted(i == index);
  // An index outside the rows, such as -1, highlights nothing and does not scroll.
  if (index >= 0 && index < rows_.size()) scroll_->ensureWidgetVisible(rows_.at(index), 0, 0);
}

void ComposerMentionList::refit() {
  const int height = core::windowSizeOf(this).height();
  const int list = mentionListHeight(int(rows_.size()), scale_, height);
  container_->setFixedHeight(list);
  // Three rows at a scale of 1 give 144 + 6 + 4 = 154. Without rows the list takes up no height at
  // all.
  setFixedHeight(rows_.isEmpty() ? 0 : list + kShadow + 4);
}

bool ComposerMentionList::event(QEvent* e) {
  // The height depends on the window, which may be a different one after the list is shown or
  // moved to another parent.
  if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange) refit();
  return QWidget::event(e);
}

void ComposerMentionList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  // The shadow reaches beyond the container, so the list paints both shadow and surface here, at
  // the container's place.
  const QRectF box = QRectF(container_->geometry());
  // The shadow is cast upwards: the list floats over the messages above the input.
  core::paintSoftShadow(p, box.translated(0, -2), kRadius,
                        theme::withOpacity(t.colors.shadow, t.isDark() ? 0.4 : 0.14), 0, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(t.colors.surface);
  p.drawRoundedRect(box, kRadius, kRadius);
}

} // namespace yorb::chat
