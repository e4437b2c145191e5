/*
 * Builds a page out of an app bar, an icon, an optional subtitle, a fixed note and a block of
 * detail lines that starts hidden. The constructor lays everything out once; setDetails later
 * changes just the detail lines. Two factories turn a route into such a page: one lists the
 * route's parameters and arguments under the note, the other shows a chat's title and session id.
 * Labels get their font and colour as a function of a theme, while spacings are read from the
 * theme once, during construction.
 */
#include "startup/ui/PlaceholderPage.h"

#include "chat/ChatBinding.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/theme/Theme.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPainter>
#include <QVBoxLayout>

namespace yorb::startup {

PlaceholderPage::PlaceholderPage(const QString& name, const QString& title, const QString& subtitle,
                                 bool showBack, QWidget* parent)
    : QWidget(parent), name_(name) {
  setObjectName(QStringLiteral("placeholder:") + name);
  const theme::Theme& t = core::themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = bar_ = new core::PageAppBar(title, showBack, this);
  bar->backButton()->setObjectName(QStringLiteral("placeholderBack"));
  bar->titleLabel()->setObjectName(QStringLiteral("placeholderTitle"));
  column->addWidget(bar);

  // Made without a parent, as addLayout at the end hands it to the column; the widgets in it are
  // children of the page from the start.
  auto* body = new QVBoxLayout;
  body->setContentsMargins(t.spacing.xxl, t.spacing.xxl, t.spacing.xxl, t.spacing.xxl);
  body->setSpacing(t.spacing.s);
  // This stretch and the equal one at the end share the free height, which keeps the block in the
  // vertical middle.
  body->addStretch(1);
  auto* icon = new core::IconView(theme::AppIcon::infoOutline, 40, this);
  body->addWidget(icon, 0, Qt::AlignHCenter);
  body->addSpacing(t.spacing.xs);
  // Without a subtitle no label is made at all, so no empty row takes up height;
  // placeholderRoutePage relies on this.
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
  // What the page was opened with, for the pages still to come.
  details_ = new core::ThemedLabel(
      QString(),
      [](const theme::Theme& th) { return th.text.bodySmall.withColor(th.palette.secondaryText); },
      this);
  details_->setObjectName(QStringLiteral("placeholderArguments"));
  details_->setAlignment(Qt::AlignCenter);
  details_->setWordWrap(true);
  // Lets the user mark and copy the argument values.
  details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The spacing added next stays even while the label is hidden.
  details_->hide();
  body->addSpacing(t.spacing.m);
  body->addWidget(details_);
  body->addStretch(1);
  column->addLayout(body, 1);
}

void PlaceholderPage::paintEvent(QPaintEvent*) {
  // The palette is looked up at each paint, and the temporary painter ends with this statement,
  // before the event handler returns.
  QPainter(this).fillRect(rect(), core::themeOf(this).palette.background);
}

namespace {

// "key: value" per line, sorted by key: the route's arguments, then the query parameters that
// the arguments do not repeat.
QString argumentLines(const core::RouteInstance& route) {
  // The map sorts the keys and holds each once. Arguments go in after parameters and overwrite
  // them: parameter id=1 with argument id=2 gives the single line "id: 2".
  QMap<QString, QString> entries;
  for (auto it = route.parameters.cbegin(); it != route.parameters.cend(); ++it)
    entries.insert(it.key(), it.value());
  // Arguments that are no map turn into an empty one, which leaves just the parameters.
  const QVariantMap arguments = route.arguments.toMap();
  // A value without a text form, such as a nested map, becomes an empty string, so its line ends
  // after the colon.
  for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
    entries.insert(it.key(), it.value().toString());
  QStringList lines;
  for (auto it = entries.cbegin(); it != entries.cend(); ++it)
    lines << it.key() + QStringLiteral(": ") + it.value();
  // With no entries this is an empty string, which makes setDetails keep the label hidden.
  return lines.join(u'\n');
}

} // namespace

QString PlaceholderPage::details() const {
  return details_->text();
}

void PlaceholderPage::setDetails(const QString& text) {
  details_->setText(text);
  details_->setVisible(!text.isEmpty());
}

QWidget* placeholderRoutePage(const core::RouteInstance& route) {
  // The page has no parent yet, so the receiver has to place it in a widget or delete it.
  auto* page = new PlaceholderPage(route.path, route.path, QString(), true);
  page->setDetails(argumentLines(route));
  return page;
}

QWidget* placeholderChatPage(const core::RouteInstance& route) {
  const QString sessionId = chat::ChatBinding::sessionIdOf(route);
  // A missing, non-text or blank title ends up empty here and the session id takes its place; the
  // id then stands both in the app bar and below it.
  QString title = route.arguments.toMap().value(QStringLiteral("title")).toString().trimmed();
  if (title.isEmpty()) title = sessionId;
  return new PlaceholderPage(route.path, title, sessionId, true);
}

} // namespace yorb::startup
