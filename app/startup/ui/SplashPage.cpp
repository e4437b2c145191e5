/*
 * Centres a bold title over a progress ring by putting equal stretches above and below them, and
 * paints the background itself.
 */
#include "startup/ui/SplashPage.h"

#include "core/theme/Theme.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace yorb::startup {

SplashPage::SplashPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("splashPage"));
  const theme::Theme& t = core::themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(t.spacing.xl);
  column->addStretch(1);
  auto* title = new core::ThemedLabel(
      QStringLiteral("Yorb"),
      [](const theme::Theme& th) { return th.text.headlineLarge.withWeight(700); }, this);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  column->addWidget(new core::CircularProgressIndicator(28, 2.5, this), 0, Qt::AlignHCenter);
  column->addStretch(1);
}

// The colour is looked up at each paint and not stored, so a repaint is enough to follow the theme
// in force for this widget.
void SplashPage::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), core::themeOf(this).palette.background);
}

} // namespace yorb::startup
