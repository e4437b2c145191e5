#include "startup/ui/PlaceholderPage.h"

#include "chat/ChatBinding.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/theme/Theme.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace yorb::startup {

namespace {

// The app bar: the surface colour, the toolbar height, a hairline below.
class PlaceholderAppBar : public QWidget {
public:
  PlaceholderAppBar(const QString& title, bool showBack, QWidget* parent) : QWidget(parent) {
    const theme::Theme& t = core::themeOf(this);
    setFixedHeight(t.metrics.toolbarHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    auto* back = new core::IconButton(theme::AppIcon::arrowBack, i18n::tr(u"common_back"), this);
    back->setObjectName(QStringLiteral("placeholderBack"));
    back->setVisible(showBack);
    connect(back, &core::IconButton::clicked, this, [] {
      if (core::Router* router = core::Router::root()) router->pop();
    });
    // The title stays centred: the right keeps the room the back button takes on the left.
    auto* balance = new QWidget(this);
    balance->setFixedSize(back->sizeHint());
    auto* label = new core::ElidedLabel(
        title, [](const theme::Theme& th) { return th.text.titleLarge; }, this);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(back);
    row->addWidget(label, 1);
    row->addWidget(balance);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const theme::Theme& t = core::themeOf(this);
    p.fillRect(rect(), t.palette.surface);
    p.fillRect(
        QRectF(0, height() - t.metrics.dividerThickness, width(), t.metrics.dividerThickness),
        t.palette.divider);
  }
};

} // namespace

PlaceholderPage::PlaceholderPage(const QString& name, const QString& title, const QString& subtitle,
                                 bool showBack, QWidget* parent)
    : QWidget(parent), name_(name) {
  setObjectName(QStringLiteral("placeholder:") + name);
  const theme::Theme& t = core::themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new PlaceholderAppBar(title, showBack, this));

  auto* body = new QVBoxLayout;
  body->setContentsMargins(t.spacing.xxl, t.spacing.xxl, t.spacing.xxl, t.spacing.xxl);
  body->setSpacing(t.spacing.s);
  body->addStretch(1);
  auto* icon = new core::IconView(theme::AppIcon::infoOutline, 40, this);
  body->addWidget(icon, 0, Qt::AlignHCenter);
  body->addSpacing(t.spacing.xs);
  if (!subtitle.isEmpty()) {
    auto* sub = new core::ThemedLabel(
        subtitle, [](const theme::Theme& th) { return th.text.titleMedium; }, this);
    sub->setObjectName(QStringLiteral("placeholderSubtitle"));
    sub->setAlignment(Qt::AlignCenter);
    sub->setWordWrap(true);
    body->addWidget(sub);
  }
  auto* note = new core::ThemedLabel(
      i18n::tr(u"placeholder_page_body"),
      [](const theme::Theme& th) { return th.text.bodyMedium.withColor(th.palette.secondaryText); },
      this);
  note->setObjectName(QStringLiteral("placeholderNote"));
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  body->addWidget(note);
  body->addStretch(1);
  column->addLayout(body, 1);
}

void PlaceholderPage::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), core::themeOf(this).palette.background);
}

QWidget* placeholderRoutePage(const core::RouteInstance& route) {
  return new PlaceholderPage(route.path, route.path, QString(), true);
}

QWidget* placeholderChatPage(const core::RouteInstance& route) {
  const QString sessionId = chat::ChatBinding::sessionIdOf(route);
  QString title = route.arguments.toMap().value(QStringLiteral("title")).toString().trimmed();
  if (title.isEmpty()) title = sessionId;
  return new PlaceholderPage(route.path, title, sessionId, true);
}

} // namespace yorb::startup
