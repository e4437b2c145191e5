/*
 * Builds a strip of delegate controls and keeps it in step with the chat controller and the chat
 * service. A click handler only calls the controller and changes no widget itself. The result
 * comes back through property notifiers, which run refresh() to set the visibility, the warning,
 * the number and the save button. Fonts and text colours are kept apart from that state in
 * applyTheme(), which runs again when the theme or the chat font scale changes. The constructor
 * creates the widgets before it subscribes and ends by calling both functions, because the
 * notifiers report later changes only.
 */
#include "chat/ui/AiDelegateBanner.h"

#include "chat/ChatController.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/theme/Theme.h"
#include "core/ui/IconView.h"
#include "core/ui/LabelTextColour.h"
#include "core/ui/ThemeScope.h"
#include "im/ImService.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace yorb::chat {

namespace {

constexpr int kStepButtonSize = 28;
// A minimum width for the number, so that stepping from 9 to 10 doesn't move the plus button while
// both fit in it.
constexpr int kValueWidth = 40;

// The small square minus and plus buttons: a rounded outline with the sign drawn as strokes.
class StepButton : public QAbstractButton {
public:
  StepButton(bool plus, const QString& tooltip, QWidget* parent)
      : QAbstractButton(parent), plus_(plus) {
    setToolTip(tooltip);
    // The sign is painted and never set as text, so a screen reader gets its label from here.
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click doesn't take the focus away from a text field.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(kStepButtonSize, kStepButtonSize);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const theme::Theme& t = core::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline on whole pixels: in the 28-pixel button the
    // box runs from 0.5 to 27.5, so the left stroke covers exactly 0 to 1.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(t.colors.outline, 1));
    p.setBrush(isDown() || underMouse() ? theme::withOpacity(t.colors.primary, 0.12)
                                        : t.colors.surface);
    p.drawRoundedRect(box, 6, 6);
    const QColor ink =
        isEnabled() ? t.colors.onSurface : theme::withOpacity(t.colors.onSurface, 0.38);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = box.center();
    // Half the length of a stroke. With the box centred on 14, the minus runs from 8.5 to 19.5,
    // plus its round caps.
    const qreal arm = 5.5;
    p.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
    if (plus_) p.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
  }

private:
  bool plus_;
};

// A flat text button: its text in its colour, a soft fill under the pointer, faded while disabled.
class TextAction : public QAbstractButton {
public:
  TextAction(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
  }
  // The ink is an invalid colour until this is called. The banner does so for both of its text
  // buttons through applyTheme(), before its constructor returns.
  void setInk(const QColor& ink) {
    ink_ = ink;
    update();
  }
  QSize sizeHint() const override {
    const QFontMetrics m(font());
    // Leaves 12 pixels on either side of the text and keeps the button at least 32 high: a font 18
    // high would give 30 and gets 32, one 24 high gets 36.
    return {m.horizontalAdvance(text()) + 24, std::max(32, m.height() + 12)};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const theme::Theme& t = core::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (isDown() || underMouse())) {
      p.setPen(Qt::NoPen);
      p.setBrush(theme::withOpacity(ink_, 0.10));
      p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    p.setPen(isEnabled() ? ink_ : theme::withOpacity(t.colors.onSurface, 0.38));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
  // paintEvent() asks underMouse() for the soft fill, so crossing the edge in either direction has
  // to cause a repaint.
  void enterEvent(QEnterEvent* e) override {
    QAbstractButton::enterEvent(e);
    update();
  }
  void leaveEvent(QEvent* e) override {
    QAbstractButton::leaveEvent(e);
    update();
  }

private:
  QColor ink_;
};

} // namespace

AiDelegateBanner::AiDelegateBanner(ChatController& controller, QWidget* parent)
    : QWidget(parent), c_(controller) {
  setObjectName(QStringLiteral("ai_delegate_banner"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 12, 8);
  column->setSpacing(6);

  // The warning has a widget of its own so that refresh() can hide icon and text together and the
  // column closes the gap.
  warningRow_ = new QWidget(this);
  auto* warning = new QHBoxLayout(warningRow_);
  warning->setContentsMargins(0, 0, 0, 0);
  warning->setSpacing(6);
  warningIcon_ = new core::IconView(theme::AppIcon::warningAmber, 16, warningRow_);
  warningText_ = new QLabel(i18n::tr(u"ai_delegate_channel_unavailable"), warningRow_);
  warningText_->setObjectName(QStringLiteral("ai_delegate_channel_unavailable"));
  warningText_->setWordWrap(true);
  // Keeps the icon beside the first line when the text wraps.
  warning->addWidget(warningIcon_, 0, Qt::AlignTop);
  warning->addWidget(warningText_, 1);
  column->addWidget(warningRow_);

  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  label_ = new QLabel(i18n::tr(u"ai_delegate_rounds"), this);
  minus_ = new StepButton(false, QStringLiteral("-1"), this);
  minus_->setObjectName(QStringLiteral("ai_delegate_minus"));
  value_ = new QLabel(this);
  value_->setObjectName(QStringLiteral("ai_delegate_value"));
  value_->setAlignment(Qt::AlignCenter);
  value_->setMinimumWidth(kValueWidth);
  plus_ = new StepButton(true, QStringLiteral("+1"), this);
  plus_->setObjectName(QStringLiteral("ai_delegate_plus"));
  save_ = new TextAction(i18n::tr(u"common_save"), this);
  save_->setObjectName(QStringLiteral("ai_delegate_save"));
  stop_ = new TextAction(i18n::tr(u"ai_delegate_stop"), this);
  stop_->setObjectName(QStringLiteral("ai_delegate_stop"));
  row->addWidget(label_);
  row->addWidget(minus_);
  row->addWidget(value_);
  row->addWidget(plus_);
  row->addStretch(1);
  row->addWidget(save_);
  row->addWidget(stop_);
  column->addLayout(row);

  // The number isn't touched here. It changes when the controller's reply count does, through
  // refresh().
  connect(minus_, &QAbstractButton::clicked, this, [this] { c_.adjustDelegateRounds(-1); });
  connect(plus_, &QAbstractButton::clicked, this, [this] { c_.adjustDelegateRounds(1); });
  connect(save_, &QAbstractButton::clicked, this, [this] { c_.saveDelegateRounds(); });
  // Stopping takes effect once the service acknowledges it; no question first.
  connect(stop_, &QAbstractButton::clicked, this, [this] { c_.stopDelegate(); });

  // A QPropertyNotifier ends its subscription when it is destroyed, so they are kept in a member.
  // Members go before ~QWidget deletes the children, so no callback can reach a deleted label.
  notifiers_.push_back(c_.bindableDelegationPanelOpen().addNotifier([this] { refresh(); }));
  notifiers_.push_back(c_.bindableMaxConsecutiveReplies().addNotifier([this] { refresh(); }));
  notifiers_.push_back(c_.bindableMaxRepliesEdited().addNotifier([this] { refresh(); }));
  // Without a chat service there are no delegate states to follow, and refresh() keeps the banner
  // hidden.
  if (im::ImService* im = c_.chatService())
    notifiers_.push_back(im->bindableDelegateStates().addNotifier([this] { refresh(); }));
  core::ServiceRegistry& registry = core::ServiceRegistry::instance();
  if (registry.isRegistered<core::ChatFontSizeService>())
    if (auto* fonts = registry.find<core::ChatFontSizeService>())
      notifiers_.push_back(fonts->bindableScale().addNotifier([this] {
        applyTheme();
        refresh();
      }));
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, [this] {
    applyTheme();
    // applyTheme() only reaches the children. The banner's own background is read from the theme
    // in paintEvent(), hence the repaint.
    update();
  });
  applyTheme();
  refresh();
}

// Without a registered font size service the texts keep the theme's own sizes.
double AiDelegateBanner::fontScale() const {
  core::ServiceRegistry& registry = core::ServiceRegistry::instance();
  if (registry.isRegistered<core::ChatFontSizeService>())
    if (auto* service = registry.find<core::ChatFontSizeService>()) return service->scale();
  return 1.0;
}

void AiDelegateBanner::applyTheme() {
  const theme::Theme& t = core::themeOf(this);
  const double scale = fontScale();
  // Scales from the theme's size and not from the label's current font, so repeated calls don't
  // add up: a size of 14 at scale 1.2 gives 16.8 every time.
  const auto scaled = [scale](const theme::TextStyle& style) {
    return theme::fontFor(style.withSize(style.sizeOr() * scale));
  };
  const QColor danger = theme::status::kToastError;
  warningIcon_->setColor(danger);
  warningText_->setFont(scaled(t.text.bodySmall));
  core::setLabelTextColour(warningText_, danger);
  for (QLabel* label : {label_, value_}) {
    label->setFont(scaled(label == value_ ? t.text.titleSmall : t.text.bodyMedium));
    core::setLabelTextColour(label, t.colors.onSurface);
  }
  save_->setFont(scaled(t.text.labelLarge));
  stop_->setFont(scaled(t.text.labelLarge));
  static_cast<TextAction*>(save_)->setInk(t.colors.primary);
  static_cast<TextAction*>(stop_)->setInk(danger);
  // sizeHint() of these buttons is measured from the font just set, so the layout has to ask for
  // it again.
  save_->updateGeometry();
  stop_->updateGeometry();
}

// Shows the banner only when the session has a delegate entry and the panel is open. An open flag
// without an entry shows nothing, and the banner appears once an entry arrives.
void AiDelegateBanner::refresh() {
  im::ImService* im = c_.chatService();
  const im::ImDelegateStates* states = im ? &im->delegateStates() : nullptr;
  const auto entry =
      states ? states->constFind(c_.sessionId()) : im::ImDelegateStates::const_iterator();
  // Tests states first: without a service, entry is a default iterator that must be neither
  // compared nor dereferenced.
  const bool hasEntry = states && entry != states->cend();
  const bool open = hasEntry && c_.delegationPanelOpen();
  setVisible(open);
  // This return also guards the use of entry below. The texts of a hidden banner may be stale, but
  // the refresh that shows it sets them again.
  if (!open) return;
  warningRow_->setVisible(entry->channelUnavailable);
  value_->setText(QString::number(c_.maxConsecutiveReplies()));
  save_->setEnabled(c_.maxRepliesEdited());
  update();
}

void AiDelegateBanner::paintEvent(QPaintEvent*) {
  const theme::Theme& t = core::themeOf(this);
  QPainter p(this);
  p.fillRect(rect(), t.colors.surface);
  // The tint is translucent, so it needs the opaque surface painted under it. It is stronger on
  // dark themes, 14% against 7%.
  p.fillRect(rect(), theme::withOpacity(t.colors.primary, t.isDark() ? 0.14 : 0.07));
  p.setPen(theme::withOpacity(t.colors.outlineVariant, 0.8));
  // The bottom of a QRect is its last pixel row, so the line stays inside the widget: at a height
  // of 60 it is drawn at y = 59.
  p.drawLine(rect().bottomLeft(), rect().bottomRight());
}

} // namespace yorb::chat
