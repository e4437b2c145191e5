/*
 * Shows the output of an install and the reason of a failure in a framed block. The constructor
 * creates the parts once and hides the block; present() then fills them and decides what is
 * visible. restyle() takes fonts and colours from the theme, on a theme change as well as after
 * each present(), and paintEvent draws the frame according to failed_.
 */
#include "connector/ui/ConnectorInstallReport.h"

#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace yorb::connector {

namespace {

constexpr int kLogHeight = 160;

QLabel* plainLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  // By default QLabel guesses the format and would render a text that looks like HTML as rich
  // text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// Changes one role in a copy of the widget's palette, so calls for different roles add up, as with
// Base and Text of the log.
void colour(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(role, color);
  widget->setPalette(palette);
}

} // namespace

ConnectorInstallReport::ConnectorInstallReport(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("connectorInstallReport"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 12, 28, 12);
  column->setSpacing(6);
  title_ = plainLabel(i18n::tr(u"system_install_failed"), "connectorInstallFailedTitle", this);
  column->addWidget(title_);
  reason_ = plainLabel(QString(), "connectorInstallFailure", this);
  reason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(reason_);
  logCaption_ = plainLabel(i18n::tr(u"system_install_log"), "connectorInstallLogCaption", this);
  column->addSpacing(4);
  column->addWidget(logCaption_);
  log_ = new QPlainTextEdit(this);
  log_->setObjectName(QStringLiteral("connectorInstallLog"));
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log_->setFixedHeight(kLogHeight);
  log_->setFrameShape(QFrame::NoFrame);
  column->addWidget(log_);
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          &ConnectorInstallReport::restyle);
  restyle();
  setHidden(true);
}

void ConnectorInstallReport::present(const QString& log, const std::optional<QString>& failure) {
  // Having a value is what counts: a failure with an empty text still shows the title and the
  // error frame.
  failed_ = failure.has_value();
  title_->setVisible(failed_);
  reason_->setVisible(failed_);
  reason_->setText(failure.value_or(QString()));
  // A log of nothing but spaces and line breaks counts as empty.
  const bool hasLog = !log.trimmed().isEmpty();
  logCaption_->setVisible(hasLog);
  log_->setVisible(hasLog);
  // Setting the same text again would drop the reader's selection and scroll position.
  if (log_->toPlainText() != log) {
    log_->setPlainText(log);
    // The newest output is what tells what happens now.
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
  }
  setVisible(failed_ || hasLog);
  restyle();
}

void ConnectorInstallReport::restyle() {
  const theme::Theme& t = core::themeOf(this);
  title_->setFont(t.font(t.text.titleSmall.withSize(14).withWeight(600)));
  colour(title_, QPalette::WindowText, t.colors.error);
  reason_->setFont(t.font(t.text.bodyMedium.withSize(13)));
  colour(reason_, QPalette::WindowText, t.colors.onSurface);
  logCaption_->setFont(t.font(t.text.labelMedium.withSize(12).withWeight(600)));
  colour(logCaption_, QPalette::WindowText, t.colors.onSurfaceVariant);
  log_->setFont(theme::monospaceFontFor(t.text.bodySmall.withSize(12)));
  colour(log_, QPalette::Base, t.palette.background);
  colour(log_, QPalette::Text, t.colors.onSurface);
  update();
}

void ConnectorInstallReport::paintEvent(QPaintEvent*) {
  const theme::Theme& t = core::themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor edge = failed_ ? t.colors.error : t.colors.outlineVariant;
  p.setPen(QPen(theme::withOpacity(edge, failed_ ? 0.6 : 1.0), 1));
  p.setBrush(failed_ ? theme::withOpacity(t.colors.error, t.isDark() ? 0.12 : 0.06)
                     : QColor(t.palette.surface));
  const qreal radius = t.radii.button;
  // The half pixels put the 1 pixel line on whole pixels. At a width of 400 the frame runs from
  // 12.5 to 387.5, and the column's margin of 28 leaves about 16 inside it.
  p.drawRoundedRect(QRectF(rect()).adjusted(12.5, 0.5, -12.5, -0.5), radius, radius);
}

} // namespace yorb::connector
