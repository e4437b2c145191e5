/*
 * Builds one centred column of widgets in the constructor and then switches between looks by
 * showing and hiding them, so no widget is created or destroyed afterwards. setState is the single
 * place that decides what is visible, and the constructor ends by calling it with loading on and
 * no error. The retry button stays connected for the widget's life and runs whatever action the
 * latest setState call stored. Colours, spacing and text styles come from startTheme, which the
 * background painting reads as well.
 */
#include "startup/ui/BootstrapFallbackApp.h"

#include "core/i18n/BuiltInText.h"
#include "core/theme/AppStyleSheet.h"
#include "core/theme/Theme.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/ThemeScope.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::startup {

namespace {

constexpr int kColumnMaxWidth = 320;

const theme::Theme& startTheme() {
  return theme::Theme::light();
}

// Moves each channel of base towards over by amount: 0 gives base, 1 gives over. For example a
// channel going from 1.0 to 0.5 with amount 0.07 ends at 1.0 - 0.5 * 0.07 = 0.965. Alpha is not
// mixed; the result is opaque whatever the inputs carry.
QColor blend(const QColor& base, const QColor& over, qreal amount) {
  return QColor::fromRgbF(float(base.redF() + (over.redF() - base.redF()) * amount),
                          float(base.greenF() + (over.greenF() - base.greenF()) * amount),
                          float(base.blueF() + (over.blueF() - base.blueF()) * amount));
}

// The selector matches by object name, so errorBox_ must keep the name startErrorBox to get this
// fill and border. The first arg call fills %1 and %2 together, and the second then takes the
// remaining %3.
QString errorBoxSheet(const theme::Theme& t) {
  const QColor fill = blend(QColor(Qt::white), t.colors.error, 0.07);
  return QStringLiteral("QFrame#startErrorBox { background: %1; border: 1px solid %2; "
                        "border-radius: %3px; }")
      .arg(theme::cssColor(fill), theme::cssColor(theme::withOpacity(t.colors.error, 0.55)))
      .arg(t.radii.card);
}

} // namespace

BootstrapFallbackApp::BootstrapFallbackApp(QWidget* parent) : QWidget(parent) {
  const theme::Theme& t = startTheme();
  setWindowTitle(QStringLiteral("Yorb"));
  setObjectName(QStringLiteral("bootstrapFallbackApp"));
  setStyleSheet(theme::appStyleSheet(t) + errorBoxSheet(t));
  setPalette(theme::appPalette(t));

  auto* column = new QWidget(this);
  column->setMaximumWidth(kColumnMaxWidth);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(t.spacing.l);

  auto* title = new QLabel(QStringLiteral("Yorb"), column);
  title->setObjectName(QStringLiteral("startTitle"));
  title->setAlignment(Qt::AlignCenter);
  core::applyTextStyle(title, t.text.headlineLarge.withWeight(700));
  layout->addWidget(title);

  // Shown when start-up failed, which is before the translation tables are installed.
  failureLine_ = new QLabel(
      i18n::builtInText(u"启动失败，请重试", u"Start-up failed. Please try again."), column);
  failureLine_->setObjectName(QStringLiteral("startFailureLine"));
  failureLine_->setAlignment(Qt::AlignCenter);
  core::applyTextStyle(failureLine_, t.text.bodyLarge.withColor(t.colors.onSurface));
  layout->addWidget(failureLine_);

  progress_ = new core::CircularProgressIndicator(24, 2.5, column);
  progress_->setObjectName(QStringLiteral("startProgress"));
  progress_->setColor(t.colors.primary);
  layout->addWidget(progress_, 0, Qt::AlignHCenter);

  errorBox_ = new QFrame(column);
  errorBox_->setObjectName(QStringLiteral("startErrorBox"));
  auto* boxLayout = new QVBoxLayout(errorBox_);
  boxLayout->setContentsMargins(t.spacing.m, t.spacing.m, t.spacing.m, t.spacing.m);
  errorText_ = core::plainLabel({}, errorBox_);
  errorText_->setObjectName(QStringLiteral("startErrorText"));
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  core::applyTextStyle(errorText_, t.text.bodyMedium.withColor(t.colors.error.darker(125)));
  boxLayout->addWidget(errorText_);
  layout->addWidget(errorBox_);

  retry_ = new QPushButton(i18n::builtInText(u"重试", u"Retry"), column);
  retry_->setObjectName(QStringLiteral("startRetryButton"));
  retry_->setProperty("variant", QStringLiteral("filled"));
  retry_->setMinimumHeight(t.metrics.buttonMinHeight);
  retry_->setCursor(Qt::PointingHandCursor);
  core::applyTextStyle(retry_, t.text.labelLarge.withColor(t.colors.onPrimary));
  // The handler reads onRetry_ at the click, so setState can swap the action without reconnecting.
  // The test matters because calling an empty std::function throws.
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (onRetry_) onRetry_();
  });
  layout->addWidget(retry_);

  // The column takes the width it is given up to its maximum; the sides take the rest.
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  // The large stretch factor lets the column win nearly all the width until its maximum stops it.
  // With 1002 pixels to share it would get 1000, is held at 320, and the two sides split the other
  // 682 into 341 each; with 300 pixels the column gets about 299.
  row->addWidget(column, 1000);
  row->addStretch(1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(t.spacing.xxl, t.spacing.xxl, t.spacing.xxl, t.spacing.xxl);
  outer->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(1);

  // Must come last, since setState touches every widget stored in the members above.
  setState(true, std::nullopt, {});
}

// The loading flag and the error are independent: each shows its own widgets, and passing both
// shows both. Each call replaces the stored action too, so a caller that wants the button to keep
// working has to pass the action again.
void BootstrapFallbackApp::setState(bool loading, std::optional<QString> errorText,
                                    std::function<void()> onRetry) {
  // An error made only of spaces counts as none, but a real one is shown untrimmed.
  const bool failed = errorText && !errorText->trimmed().isEmpty();
  onRetry_ = std::move(onRetry);
  failureLine_->setVisible(failed);
  progress_->setVisible(loading);
  errorBox_->setVisible(failed);
  errorText_->setText(failed ? *errorText : QString());
  retry_->setVisible(failed);
  // With an error but no action the button is visible and greyed out.
  retry_->setEnabled(bool(onRetry_));
}

void BootstrapFallbackApp::paintEvent(QPaintEvent*) {
  const theme::Theme& t = startTheme();
  QPainter painter(this);
  // The gradient is rebuilt from the current height on each paint, so it spans the window after a
  // resize.
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, t.palette.surface);
  gradient.setColorAt(1, blend(t.palette.background, t.colors.primaryContainer, 0.45));
  painter.fillRect(rect(), gradient);
}

} // namespace yorb::startup
