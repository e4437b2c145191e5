/*
 * Builds the warning widget and runs it as a coroutine that ends in a single bool.
 * showLinkSafetyWarningDialog() passes a builder that creates the widget inside a modal route.
 * Each button calls the close function given to the constructor, which here pops the route with
 * that button's value, and the coroutine then resumes with the answer. The widget itself knows
 * nothing of the route, so other content and another close function work equally well.
 */
#include "core/ui/LinkSafetyWarningDialog.h"

#include "core/i18n/Translations.h"
#include "core/ui/DialogParts.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace yorb::core {

namespace {

constexpr qreal kRadius = 16;
const QColor kGrey100(0xF5, 0xF5, 0xF5);
const QColor kGrey600(0x75, 0x75, 0x75);
const QColor kGrey900(0x21, 0x21, 0x21);

QLabel* textLabel(const QString& text, const theme::TextStyle& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // QLabel otherwise detects rich text by itself, and the host label can hold raw link text;
  // markup in it must appear as typed.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  applyTextStyle(label, style);
  return label;
}

// The grey box of the real host; it paints its own rounded fill.
class HostBox : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kGrey100);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }
};

} // namespace

// Strict parsing rejects a malformed link instead of repairing it. A mailto link is valid but has
// no host, so it too comes back whole; the result is empty only for an empty link.
QString linkHostOf(const QString& link) {
  const QUrl url(link, QUrl::StrictMode);
  if (url.isValid() && !url.host().isEmpty()) return url.host();
  return link;
}

QString linkSafetyShownHost(const QString& link, const LinkSafetyVerdict& verdict) {
  return verdict.canonicalHost.isEmpty() ? linkHostOf(link) : verdict.canonicalHost;
}

LinkSafetyWarningDialog::Content
LinkSafetyWarningDialog::standardContent(const QString& link, const LinkSafetyVerdict& verdict) {
  Content c;
  c.link = link;
  c.verdict = verdict;
  c.accent = QColor::fromRgba(kAmber800);
  c.icon = theme::AppIcon::warning;
  // The texts are looked up now and stored as plain strings, so the content keeps the language in
  // which it was made.
  c.title = i18n::tr(u"link_safety_warning_title");
  c.body = i18n::tr(u"link_safety_warning_body");
  // Going on is the quiet choice; going back is the filled one.
  c.first = {i18n::tr(u"link_safety_proceed"), true};
  c.second = {i18n::tr(u"link_safety_back"), false};
  return c;
}

// `close` must hold a callable, since both buttons call it unchecked. The content parameter has
// been moved from by the time the body runs, so everything below reads content_.
LinkSafetyWarningDialog::LinkSafetyWarningDialog(Content content, std::function<void(bool)> close,
                                                 QWidget* parent)
    : QWidget(parent), content_(std::move(content)) {
  setObjectName(QStringLiteral("linkSafetyWarningDialog"));
  const theme::Theme& t = currentDialogTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 22, 24, 16);
  column->setSpacing(0);

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  auto* icon = new QLabel(theme::iconGlyph(content_.icon), this);
  icon->setFont(theme::iconFont(28));
  icon->setFixedSize(28, 28);
  icon->setAlignment(Qt::AlignCenter);
  // The icon is a glyph of a font, so its colour is the label's text colour, set through a changed
  // copy of the palette.
  QPalette iconPalette = icon->palette();
  iconPalette.setColor(QPalette::WindowText, content_.accent);
  icon->setPalette(iconPalette);
  // Aligned to the top so that the icon stays beside the first line when a long title wraps.
  titleRow->addWidget(icon, 0, Qt::AlignTop);
  // A copy, so that the changes to size, weight and colour do not reach the theme's own style.
  theme::TextStyle titleStyle = t.text.titleMedium;
  titleStyle.size = 18;
  titleStyle.weight = 600;
  titleStyle.color = content_.accent;
  QLabel* title = textLabel(content_.title, titleStyle, this);
  title->setObjectName(QStringLiteral("linkSafetyTitle"));
  titleRow->addWidget(title, 1, Qt::AlignVCenter);
  column->addLayout(titleRow);

  column->addSpacing(12);
  QLabel* body =
      textLabel(content_.body, t.text.bodyMedium.withColor(t.colors.onSurfaceVariant), this);
  body->setObjectName(QStringLiteral("linkSafetyBody"));
  column->addWidget(body);

  column->addSpacing(16);
  auto* box = new HostBox(this);
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(12, 10, 12, 10);
  boxColumn->setSpacing(4);
  theme::TextStyle labelStyle = t.text.bodySmall;
  labelStyle.size = 12;
  labelStyle.color = kGrey600;
  boxColumn->addWidget(textLabel(i18n::tr(u"link_safety_real_host"), labelStyle, box));
  theme::TextStyle hostStyle = t.text.bodyMedium;
  hostStyle.size = 14;
  hostStyle.weight = 600;
  // The box stays light in both themes, so the host is written dark on it.
  hostStyle.color = kGrey900;
  host_ = textLabel(linkSafetyShownHost(content_.link, content_.verdict), hostStyle, box);
  host_->setObjectName(QStringLiteral("linkSafetyHost"));
  host_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  boxColumn->addWidget(host_);
  column->addWidget(box);

  column->addSpacing(24);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  // The stretch takes the spare width and pushes both buttons to the trailing end of the row.
  actions->addStretch(1);
  first_ = new QPushButton(content_.first.label, this);
  first_->setObjectName(QStringLiteral("linkSafetyFirstAction"));
  first_->setFlat(true);
  first_->setCursor(Qt::PointingHandCursor);
  // name() writes the grey as #757575; the hover fill is the same grey, 117 in each channel, at 10
  // % opacity.
  first_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: "
                                       "none; padding: 0px 12px; font-weight: 500; }"
                                       "QPushButton:hover { background: rgba(117,117,117,0.10); "
                                       "border-radius: 8px; }")
                            .arg(kGrey600.name()));
  second_ = new QPushButton(content_.second.label, this);
  second_->setObjectName(QStringLiteral("linkSafetySecondAction"));
  second_->setCursor(Qt::PointingHandCursor);
  // name() leaves out the alpha, so the standard accent 0xFFFF8F00 becomes #ff8f00.
  second_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                        "border-radius: 8px; padding: 0px 16px; font-weight: 600; "
                                        "}")
                             .arg(content_.accent.name()));
  for (QPushButton* b : {first_, second_}) {
    b->setFont(t.font(t.text.labelLarge));
    b->setFixedHeight(40);
    actions->addWidget(b);
  }
  column->addLayout(actions);

  const bool firstValue = content_.first.value;
  const bool secondValue = content_.second.value;
  connect(first_, &QPushButton::clicked, this, [close, firstValue] { close(firstValue); });
  connect(second_, &QPushButton::clicked, this, [close, secondValue] { close(secondValue); });
  // paintEvent() reads the theme afresh, so a repaint is enough to recolour the surface and its
  // outline.
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
}

void LinkSafetyWarningDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = themeOf(this);
  p.setBrush(t.colors.surfaceContainer);
  p.setPen(t.isDark() ? QPen(theme::withOpacity(t.colors.outlineVariant, 0.8), 1) : Qt::NoPen);
  // The half-pixel inset centres the one-pixel outline within the outermost pixels; on the bare
  // edge, half of it would fall outside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

// The parameters are taken by value because the coroutine outlives the call that started it; the
// builder captures its own copies for the same reason.
Task<bool> showLinkSafetyWarningDialog(QString link, LinkSafetyVerdict verdict) {
  DialogBuilder builder = [link, verdict](DialogContext& ctx) -> QWidget* {
    ModalRoute* route = ctx.route();
    // The first answer stands: pop() ignores later calls, so a second click changes nothing.
    auto* dialog =
        new LinkSafetyWarningDialog(LinkSafetyWarningDialog::standardContent(link, verdict),
                                    [route](bool value) { route->pop(value); });
    // Escape is the same as going back.
    QWidget* keyed = dialogKeyboardShortcuts(appDialogFrame(route, AppDialogSize::compact, dialog),
                                             [route] { route->pop(false); });
    return keyed;
  };
  RootDialogOptions options;
  // This also turns off the route's own Escape handling in keyPressEvent(), which is why the
  // builder adds an Escape shortcut that pops with false.
  options.barrierDismissible = false;
  Task<std::optional<bool>> shown = showRootDialog<bool>(nullptr, std::move(builder), options);
  const std::optional<bool> answer = co_await shown;
  // A route dismissed without a result leaves no answer, and that counts as not proceeding.
  co_return answer.value_or(false);
}

} // namespace yorb::core
