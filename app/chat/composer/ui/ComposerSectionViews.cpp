/*
 * Widgets that turn controller and composer state into small panels around the chat input. Data
 * flows one way: property notifiers and signals call refresh(), which reads the current values
 * again, decides whether the section shows and refills its labels. Taps go the other way: they
 * call the controller or the composer state, and the section changes when a notifier reports the
 * new value. The hint bars share one frame and differ in their condition and content. The picker
 * also rebuilds its member rows and fits their height to the window, while the drop hint tracks
 * its parent's size through an event filter.
 */
#include "chat/composer/ui/ComposerSectionViews.h"

#include "chat/ChatController.h"
#include "chat/MessageRowLabels.h"
#include "chat/composer/ChatComposerState.h"
#include "chat/composer/ComposerRules.h"
#include "chat/composer/QueueEditHint.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconView.h"
#include "core/ui/LabelTextColour.h"
#include "core/ui/Mirroring.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/SoftShadow.h"
#include "core/ui/ThemeScope.h"
#include "richtext/ChatMessagePreview.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace yorb::chat {

// Looked up afresh on each call and never cached, so a section takes a changed scale at its next
// refresh().
double composerFontScale() {
  core::ServiceRegistry& registry = core::ServiceRegistry::instance();
  if (registry.isRegistered<core::ChatFontSizeService>())
    if (auto* service = registry.find<core::ChatFontSizeService>()) return service->scale();
  // Reached when the service isn't registered, and also when it is registered but find() returns
  // null.
  return 1.0;
}

namespace {

QColor faint(const theme::Theme& t) {
  return theme::withOpacity(t.colors.onSurface, 0.55);
}

// A small tappable icon (a close or collapse mark), without padding.
class TapIcon : public QAbstractButton {
public:
  // The key becomes the object name, which style sheets and findChild() can address. Button and
  // icon share one square size, so the tappable area is exactly the drawn mark.
  TapIcon(theme::AppIcon icon, int size, const QString& key, QWidget* parent)
      : QAbstractButton(parent), icon_(icon), size_(size) {
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(size, size);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The colour is looked up while painting, so a theme change needs a repaint and no stored
    // colour to update.
    core::paintIcon(p, rect(), icon_, size_, faint(core::themeOf(this)));
  }

private:
  theme::AppIcon icon_;
  int size_;
};

// A label whose text is tappable.
class TapLabel : public QLabel {
public:
  // QLabel has no click signal, so the action comes in as a callback; an empty one is allowed and
  // makes the label inert.
  TapLabel(std::function<void()> tap, QWidget* parent) : QLabel(parent), tap_(std::move(tap)) {
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts on release, and only with the pointer still inside, so pressing and then dragging off
    // the label cancels the tap as it does on a button.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && tap_) tap_();
  }

private:
  std::function<void()> tap_;
};

// Font and colour are set together, because both come from the theme and both go stale when it
// changes; callers run this from their refresh().
void setLabelStyle(QLabel* label, const theme::Theme& t, qreal size, int weight, QColor color) {
  label->setFont(t.font(theme::TextStyle{}.withSize(size).withWeight(weight)));
  core::setLabelTextColour(label, color);
}

} // namespace

// ---- Hint bar frame

ComposerHintBar::ComposerHintBar(ChatController& controller, QWidget* parent)
    : QWidget(parent), c_(controller) {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(16, 8, 16, 8);
  row_->setSpacing(0);
  // Fixed vertically: the bar keeps the height of its content and takes none of the spare space in
  // a surrounding layout.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // refresh() is pure virtual here, so this constructor only connects it. Each subclass calls it
  // at the end of its own constructor, once the labels it writes to exist.
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, [this] { refresh(); });
}

void ComposerHintBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const theme::Theme& t = core::themeOf(this);
  p.fillRect(rect(), t.colors.surface);
  // Painted after the surface fill, since the one-pixel line lies inside the area the fill covers.
  p.fillRect(QRect(0, 0, width(), 1), theme::withOpacity(t.colors.outline, 0.15));
}

// ---- Reply preview

ComposerReplyPreview::ComposerReplyPreview(ChatController& controller, QWidget* parent)
    : ComposerHintBar(controller, parent) {
  setObjectName(QStringLiteral("chat_reply_preview_container"));
  auto* icon = new core::IconView(theme::AppIcon::reply, 20, this);
  row()->addWidget(icon);
  row()->addSpacing(8);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  title_ = new core::ElidedLabel(QString(), {}, this);
  preview_ = new core::ElidedLabel(QString(), {}, this);
  column->addWidget(title_);
  column->addWidget(preview_);
  // The stretch of 1 gives the text column all the width left over, which keeps the close icon at
  // the far edge and leaves the labels to elide.
  row()->addLayout(column, 1);
  row()->addSpacing(8);
  auto* close =
      new TapIcon(theme::AppIcon::close, 18, QStringLiteral("chat_reply_preview_close"), this);
  // The click doesn't hide the bar itself; the bar goes once the reply target is empty and its
  // notifier runs refresh().
  connect(close, &QAbstractButton::clicked, this, [this] { c_.cancelReply(); });
  row()->addWidget(close);
  // A QPropertyNotifier unsubscribes when destroyed, so it has to be stored. Held in notifiers_,
  // the subscription lasts as long as the bar; a discarded return value would end it at once.
  notifiers_.push_back(c_.bindableReplyTarget().addNotifier([this] { refresh(); }));
  // The sender's name may change while the preview shows.
  connect(&c_, &ChatController::senderRevisionChanged, this, [this] { refresh(); });
  // addNotifier() reports later changes, not the present value, so the first state has to be read
  // by hand.
  refresh();
}

void ComposerReplyPreview::refresh() {
  const std::optional<im::MessageModel>& target = c_.replyTarget();
  setVisible(target.has_value());
  // Has to come before the lines below, which dereference the optional. The old texts stay in the
  // labels while the bar is hidden.
  if (!target) return;
  const double s = composerFontScale();
  const theme::Theme& t = core::themeOf(this);
  // Whether the replied-to message is the user's own goes into the name lookup below, together
  // with the sender's id and type.
  const bool self = isSelfMessage(*target, c_.myUserId());
  c_.senderRevision(self, target->senderId, target->senderType);
  const QString name =
      c_.senderDisplayName(c_.isGroup(), self, target->senderId, target->senderType);
  // Sizes are multiplied by the chat font scale, so a scale of 1.25 turns 12 into 15. The style is
  // set anew on each refresh, which is how theme changes reach the label.
  title_->setStyle(
      theme::TextStyle{}.withSize(12 * s).withWeight(600).withColor(t.colors.onSurface));
  title_->setText(i18n::tr(u"chat_replying_to", {{"name", name}}));
  preview_->setStyle(theme::TextStyle{}.withSize(12 * s).withColor(faint(t)));
  // The content is first turned into display text and then into a preview, so the label never gets
  // the raw message content.
  preview_->setText(richtext::previewText(c_.displayTextOf(target->content)));
}

// ---- Revoked re-edit hint

ComposerRevokedHint::ComposerRevokedHint(ChatController& controller, QWidget* parent)
    : ComposerHintBar(controller, parent) {
  setObjectName(QStringLiteral("chat_revoked_reedit_hint"));
  row()->addWidget(new core::IconView(theme::AppIcon::undo, 16, this));
  row()->addSpacing(6);
  text_ = core::plainLabel({}, this);
  row()->addWidget(text_, 1);
  ChatComposerState& state = c_.composerState();
  // Capturing the reference binds the lambda to the composer state itself, not to the local name,
  // so it stays valid after the constructor returns. The state must outlive this bar.
  reedit_ = new TapLabel([&state] { state.reeditRevokedMessage(); }, this);
  reedit_->setObjectName(QStringLiteral("chat_revoked_message_reedit"));
  row()->addWidget(reedit_);
  row()->addSpacing(8);
  auto* close =
      new TapIcon(theme::AppIcon::close, 16, QStringLiteral("chat_revoked_hint_close"), this);
  connect(close, &QAbstractButton::clicked, this, [&state] { state.dismissRevokedReedit(); });
  row()->addWidget(close);
  notifiers_.push_back(state.bindableRevokedText().addNotifier([this] { refresh(); }));
  refresh();
}

void ComposerRevokedHint::refresh() {
  // The revoked text only decides whether the bar shows; it isn't displayed. The labels below are
  // refilled even while hidden, so they are up to date when the bar appears.
  setVisible(!c_.composerState().revokedText().isEmpty());
  const double s = composerFontScale();
  const theme::Theme& t = core::themeOf(this);
  setLabelStyle(text_, t, 13 * s, 400, t.colors.onSurface);
  text_->setText(i18n::tr(u"chat_revoked_message_hint"));
  setLabelStyle(reedit_, t, 13 * s, 500, t.colors.primary);
  reedit_->setText(i18n::tr(u"chat_revoked_message_reedit"));
}

// ---- Queue edit hint

ComposerQueueEditHint::ComposerQueueEditHint(ChatController& controller, QWidget* parent)
    : ComposerHintBar(controller, parent) {
  setObjectName(QStringLiteral("chat_queue_edit_hint"));
  auto* icon = new core::IconView(theme::AppIcon::edit, 16, this);
  icon->setColor(core::themeOf(this).colors.primary);
  row()->addWidget(icon);
  row()->addSpacing(6);
  text_ = core::plainLabel({}, this);
  row()->addWidget(text_, 1);
  auto* close =
      new TapIcon(theme::AppIcon::close, 16, QStringLiteral("chat_queue_edit_close"), this);
  // Closing goes through the controller rather than clearing the event id here; the bar follows
  // the id through the notifier below.
  connect(close, &QAbstractButton::clicked, this, [this] { c_.releaseEditingQueueHold(); });
  row()->addWidget(close);
  notifiers_.push_back(
      c_.composerState().bindableEditingQueuedEventId().addNotifier([this] { refresh(); }));
  refresh();
}

void ComposerQueueEditHint::refresh() {
  // One helper derives both the visibility and the wording from the queued event id, so the two
  // can't disagree.
  const QueueEditHint hint = queueEditHint(c_.composerState().editingQueuedEventId());
  setVisible(hint.visible);
  const theme::Theme& t = core::themeOf(this);
  setLabelStyle(text_, t, 13 * composerFontScale(), 400, t.colors.onSurface);
  text_->setText(hint.text);
}

// ---- Visible-to indicator

ComposerVisibleToIndicator::ComposerVisibleToIndicator(ChatController& controller, QWidget* parent)
    : ComposerHintBar(controller, parent) {
  setObjectName(QStringLiteral("visible_to_indicator_bar"));
  row()->addWidget(new core::IconView(theme::AppIcon::visibility, 20, this));
  row()->addSpacing(8);
  text_ = new core::ElidedLabel(QString(), {}, this);
  row()->addWidget(text_, 1);
  row()->addSpacing(8);
  ChatComposerState& state = c_.composerState();
  auto* close =
      new TapIcon(theme::AppIcon::close, 18, QStringLiteral("visible_to_indicator_close"), this);
  connect(close, &QAbstractButton::clicked, this, [&state] { state.clearVisibleToSelection(); });
  row()->addWidget(close);
  // Three inputs feed this bar: the selection, the picker's open flag, and the member list,
  // because the names shown are looked up from the members.
  notifiers_.push_back(state.bindableVisibleToSelection().addNotifier([this] { refresh(); }));
  notifiers_.push_back(state.bindableVisibleToPickerOpen().addNotifier([this] { refresh(); }));
  notifiers_.push_back(c_.bindableMembers().addNotifier([this] { refresh(); }));
  refresh();
}

void ComposerVisibleToIndicator::refresh() {
  ChatComposerState& state = c_.composerState();
  // The open flag hides the indicator even with members selected, so it doesn't repeat what the
  // picker is showing. With a selection of two, closing the picker brings the bar back.
  setVisible(!state.visibleToSelection().isEmpty() && !state.visibleToPickerOpen());
  const theme::Theme& t = core::themeOf(this);
  text_->setStyle(theme::TextStyle{}
                      .withSize(12 * composerFontScale())
                      .withWeight(600)
                      .withColor(t.colors.onSurface));
  // An empty selection gives an empty text directly, without asking for names or building a
  // sentence around none.
  text_->setText(state.visibleToSelection().isEmpty()
                     ? QString()
                     : visibleToIndicatorText(c_.memberNamesFor(state.visibleToSelection())));
}

QString ComposerVisibleToIndicator::shownText() const {
  return text_->text();
}

// ---- Visible-to picker

namespace {

// A snapshot of one member, with no setters: when a name or the selection changes, the picker
// replaces its rows instead of updating them.
class PickerRow : public QAbstractButton {
public:
  PickerRow(QString name, bool agent, bool selected, int height, double scale, QWidget* parent)
      : QAbstractButton(parent), name_(std::move(name)), agent_(agent), selected_(selected),
        scale_(scale) {
    // The fixed height is what lets fitHeight() compute the list's height as row height times row
    // count.
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    const QColor accent = t.colors.primary;
    // The rectangles below are written for left-to-right layout and passed through this helper, so
    // new ones should go through it too.
    const core::Mirror m(this);
    core::paintIcon(p, m.rect(QRectF(16, 0, 20, height())),
                    agent_ ? theme::AppIcon::smartToy : theme::AppIcon::person, 20,
                    selected_ ? accent : t.colors.onSurface);
    const QFont f =
        t.font(theme::TextStyle{}.withSize(14 * scale_).withWeight(selected_ ? 600 : 500));
    p.setFont(f);
    p.setPen(t.colors.onSurface);
    // The name sits between the two icons with gaps of 16. In a row 320 wide it starts at 52 and
    // is 320 - 104 = 216 wide, ending at 268; the selection mark starts at 284.
    const QRectF textBox(16 + 20 + 16, 0, width() - 16 - 20 - 16 - 16 - 20 - 16, height());
    p.drawText(m.rect(textBox), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(f).elidedText(name_, Qt::ElideRight, textBox.width()));
    core::paintIcon(p, m.rect(QRectF(width() - 16 - 20, 0, 20, height())),
                    selected_ ? theme::AppIcon::checkCircle : theme::AppIcon::radioButtonUnchecked,
                    20, selected_ ? accent : theme::withOpacity(t.colors.onSurface, 0.35));
  }

private:
  QString name_;
  bool agent_;
  bool selected_;
  double scale_;
};

} // namespace

ComposerVisibleToPicker::ComposerVisibleToPicker(ChatController& controller, QWidget* parent)
    : QWidget(parent), c_(controller) {
  setObjectName(QStringLiteral("visible_to_picker_container"));
  // Maximum makes the size hint the upper limit: the picker may be squeezed but doesn't grow into
  // spare space.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* outer = new QVBoxLayout(this);
  // 8 of margin on the sides; the shadow above needs a little room.
  outer->setContentsMargins(8, 6, 8, 0);
  outer->setSpacing(0);
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("visible_to_picker_header"));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 8, 16, 8);
  headerRow->setSpacing(0);
  headerRow->addWidget(new core::IconView(theme::AppIcon::visibility, 16, header));
  headerRow->addSpacing(6);
  title_ = new QLabel(i18n::tr(u"chat_visible_to_title"), header);
  headerRow->addWidget(title_);
  headerRow->addSpacing(6);
  countPill_ = new QLabel(header);
  countPill_->setObjectName(QStringLiteral("visible_to_picker_count"));
  countPill_->setContentsMargins(6, 1, 6, 1);
  headerRow->addWidget(countPill_);
  headerRow->addStretch(1);
  auto* collapse = new TapIcon(theme::AppIcon::keyboardArrowDown, 20,
                               QStringLiteral("visible_to_picker_collapse"), header);
  // Collapsing changes the open flag alone. The selection stays, and the indicator bar takes over
  // showing it.
  connect(collapse, &QAbstractButton::clicked, this,
          [this] { c_.composerState().setVisibleToPickerOpen(false); });
  headerRow->addWidget(collapse);
  outer->addWidget(header);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // Stretches the list to the viewport's width, so rows span the picker; the horizontal scroll bar
  // can therefore stay off.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  list_ = new QWidget;
  list_->setAutoFillBackground(false);
  rows_ = new QVBoxLayout(list_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  // list_ was created without a parent; the scroll area takes ownership of it here.
  scroll_->setWidget(list_);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  outer->addWidget(scroll_);

  ChatComposerState& state = c_.composerState();
  notifiers_.push_back(state.bindableVisibleToPickerOpen().addNotifier([this] { refresh(); }));
  notifiers_.push_back(state.bindableVisibleToSelection().addNotifier([this] { refresh(); }));
  notifiers_.push_back(c_.bindableMembers().addNotifier([this] { refresh(); }));
  // Needed because refresh() also tests for a group session: a change of session type can show or
  // hide the picker with the open flag untouched.
  notifiers_.push_back(c_.bindableSessionType().addNotifier([this] { refresh(); }));
  connect(&c_, &ChatController::senderRevisionChanged, this, [this] { refresh(); });
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, [this] { refresh(); });
  refresh();
}

void ComposerVisibleToPicker::refresh() {
  // The open flag alone isn't enough; outside a group session the picker stays hidden.
  const bool shown = c_.composerState().visibleToPickerOpen() && c_.isGroup();
  setVisible(shown);
  // A hidden picker does no work, so its rows and rowIds_ may be out of date until it shows again.
  // Opening it changes the flag, whose notifier comes back here and rebuilds them.
  if (!shown) return;
  const theme::Theme& t = core::themeOf(this);
  const double s = composerFontScale();
  setLabelStyle(title_, t, 13 * s, 600, t.colors.onSurface);
  const qsizetype selected = c_.composerState().visibleToSelection().size();
  // With nothing selected the pill is hidden, so a count of 0 is never seen.
  countPill_->setVisible(selected > 0);
  countPill_->setText(QString::number(selected));
  countPill_->setFont(t.font(theme::TextStyle{}.withSize(11 * s).withWeight(600)));
  // The background needs HexArgb, because the plain name() drops the alpha and the faint tint
  // would turn solid. The text colour is meant to be opaque, so name() is enough.
  countPill_->setStyleSheet(
      QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; }")
          .arg(theme::withOpacity(t.colors.primary, 0.12).name(QColor::HexArgb),
               t.colors.primary.name()));
  rebuildRows();
}

// Replaces all rows from the current member list. Widgets and rowIds_ are filled in the same loop,
// so index i means the same member in both; tapRow() relies on that.
void ComposerVisibleToPicker::rebuildRows() {
  while (QLayoutItem* item = rows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  rowIds_.clear();
  const double s = composerFontScale();
  // Scale 1 gives 48. Scale 1.25 gives 60, held to 56, and scale 0.8 gives 38, raised to 44 so the
  // row stays easy to tap.
  const int h = std::clamp(int(std::round(48 * s)), 44, 56);
  const QString me = c_.myUserId();
  ChatComposerState& state = c_.composerState();
  for (const nlohmann::json& member : c_.members()) {
    // at() throws on a missing key, so contains() is asked first. Ids are trimmed before they are
    // compared or stored.
    const QString id = member.contains("member_id")
                           ? text::trimmed(json::textForm(member.at("member_id")))
                           : QString();
    // Leaves the user out of their own list. While the user id is still empty there is nothing to
    // compare with, so no row is skipped.
    if (!me.isEmpty() && id == me) continue;
    // A member without a type counts as type 1; type 2 selects the agent icon below.
    const qint64 type =
        member.contains("member_type") ? json::parseIntOr(member.at("member_type"), 1) : 1;
    if (!id.isEmpty()) c_.senderRevision(type == 1 && id == me, id, type);
    // Read once for this row; a later change arrives through the selection notifier, which builds
    // new rows.
    const bool selected = state.visibleToFlagFor(id).value();
    auto* row = new PickerRow(c_.memberDisplayName(member), type == 2, selected, h, s, list_);
    row->setObjectName(QStringLiteral("visible_to_picker_row_") + id);
    // The id is copied into the lambda, as the loop's variable is gone by the time of a click.
    connect(row, &QAbstractButton::clicked, this,
            [&state, id] { state.toggleVisibleToMember(id); });
    rows_->addWidget(row);
    rowIds_ << id;
  }
  // Stored before fitHeight(), which uses it here and again from showEvent(), when no rows are
  // being built.
  rowHeight_ = h;
  fitHeight();
}

void ComposerVisibleToPicker::fitHeight() {
  // As tall as the rows, up to 35 % of the window with the header.
  const QWidget* top = window();
  // Before the picker sits in a window with a real height, 800 stands in so that a limit can still
  // be computed.
  const int windowHeight = top && top->isWindow() && top->height() > 0 ? top->height() : 800;
  const int headerHeight = 8 + 8 + QFontMetrics(title_->font()).height();
  // The 6 is the layout's top margin. With a window of 800 and a title font 18 high, the header
  // takes 34 and the limit is 280 - 34 - 6 = 240, or five rows of 48. In a window of 200 the sum
  // is 30, so the limit becomes one full row.
  const int limit = std::max(rowHeight_, int(windowHeight * 0.35) - headerHeight - 6);
  // Fewer rows than the limit shrink the list: three rows of 48 give 144, and no rows give 0.
  scroll_->setFixedHeight(std::min(limit, rowHeight_ * int(rowIds_.size())));
}

void ComposerVisibleToPicker::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The rows may have been built before the window had its final height, so the limit is computed
  // again on showing. When refresh() does the showing, this still sees the previous rows, and
  // rebuildRows() fits once more.
  fitHeight();
}

void ComposerVisibleToPicker::tapRow(int index) {
  // An index outside the current rows is ignored. A valid one makes the same toggle call as a
  // click on that row.
  if (index < 0 || index >= rowIds_.size()) return;
  c_.composerState().toggleVisibleToMember(rowIds_.at(index));
}

void ComposerVisibleToPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  // Repeats the layout's margins of 8, 6, 8 and 0, so the painted panel lines up with its content;
  // change both together.
  const QRectF frame = QRectF(rect()).adjusted(8, 6, -8, 0);
  // Painted before the panel, whose fill then covers the part of the shadow beneath it.
  core::paintSoftShadow(p, frame, 12, theme::withOpacity(t.colors.shadow, 0.10), -2, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(t.colors.surface);
  p.drawRoundedRect(frame, 12, 12);
  // The header's faint bottom border.
  const int headerBottom = int(frame.top()) + 8 + 8 + QFontMetrics(title_->font()).height();
  // Drawn at the header height that fitHeight() also uses: 8 above, 8 below and the title's font
  // height. A change to the header's padding has to reach both places.
  p.fillRect(QRectF(frame.left(), headerBottom, frame.width(), 1),
             theme::withOpacity(t.colors.outline, 0.15));
}

// ---- Drop hint

ChatComposerDropHint::ChatComposerDropHint(ChatController& controller, QWidget* parent)
    : QWidget(parent), c_(controller) {
  setObjectName(QStringLiteral("chat_composer_drop_hint"));
  // The hint covers its parent completely, so without this it would swallow the clicks meant for
  // the widgets below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  // The hint isn't placed by a layout, and a child isn't told when its parent resizes, so it
  // watches the parent's events.
  if (parent) parent->installEventFilter(this);
  notifiers_.push_back(c_.composerState().bindableDragHover().addNotifier([this] { refresh(); }));
  refresh();
}

bool ChatComposerDropHint::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  // The resize is only observed; passing on the base result lets the parent still handle its own
  // event.
  return QWidget::eventFilter(watched, event);
}

void ChatComposerDropHint::refresh() {
  if (parentWidget()) setGeometry(parentWidget()->rect());
  setVisible(c_.composerState().dragHover());
  // Raised on each showing, because siblings added after the hint would otherwise be stacked above
  // it.
  if (isVisible()) raise();
}

void ChatComposerDropHint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  // The page under the hint recedes, so the hint reads over a busy chat.
  p.fillRect(rect(), theme::withOpacity(t.colors.surface, 0.86));
  const QRectF panel = QRectF(rect()).adjusted(16, 16, -16, -16);
  p.setPen(QPen(t.colors.primary, 2));
  p.setBrush(theme::withOpacity(t.colors.primary, 0.08));
  // A pen 2 wide extends 1 to each side of its path, so moving the path in by 1 keeps the whole
  // border inside the panel.
  p.drawRoundedRect(panel.adjusted(1, 1, -1, -1), 16, 16);
  // The text keeps its size whatever the chat font scale.
  const QFont f = t.font(theme::TextStyle{}.withSize(16).withWeight(500));
  const QString text = i18n::tr(u"chat_drop_files_hint");
  const qreal textHeight = QFontMetricsF(f).height();
  // Icon, gap and text are centred as one block. With a text height of 20 the block is 80 high, so
  // in a panel centred at 300 the icon starts at 260 and the text at 320.
  const qreal total = 48 + 12 + textHeight;
  const qreal top = panel.center().y() - total / 2;
  core::paintIcon(p, QRectF(panel.left(), top, panel.width(), 48), theme::AppIcon::fileUpload, 48,
                  t.colors.primary);
  p.setFont(f);
  p.setPen(t.colors.primary);
  // The 60 is the icon's 48 plus the gap of 12 counted in the total above; changing one without
  // the other puts the block off centre.
  p.drawText(QRectF(panel.left() + 16, top + 60, panel.width() - 32, textHeight), Qt::AlignCenter,
             text);
}

} // namespace yorb::chat
