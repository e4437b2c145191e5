/*
 * Builds the language list, shows it as a modal bottom sheet and applies the choice through two
 * coroutines. A clicked row calls onRow, which pops the route with the row's locale;
 * pickAppLanguage waits for that result and returns it, and showLanguageSheet passes it to
 * changeAppLocale. The list builder knows nothing of routes and reports a click through its
 * callback alone.
 */
#include "core/ui/LanguageSheet.h"

#include "core/i18n/AppLocaleChange.h"
#include "core/i18n/SupportedLanguages.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/IconView.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yorb::core {

namespace {

// One language: its own name over its English name, a check mark when it is the current one.
class LanguageRow : public QAbstractButton {
public:
  LanguageRow(const i18n::SupportedLanguage& language, bool current, QWidget* parent)
      : QAbstractButton(parent) {
    setObjectName(QStringLiteral("languageRow_") + language.locale.code());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // paintEvent does not draw this text; the labels below show it. It gives the button a name for
    // assistive tools.
    setText(language.ownName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(
        language.ownName, [](const theme::Theme& t) { return t.text.titleMedium; }, this));
    texts->addWidget(new ThemedLabel(
        language.label,
        [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
        this));
    row->addLayout(texts, 1);
    auto* mark = new IconView(theme::AppIcon::check, 22, this);
    mark->setObjectName(QStringLiteral("languageCheck"));
    mark->setColor(themeOf(this).colors.primary);
    mark->setVisible(current);
    row->addWidget(mark);
    // The labels and the mark lie over the row, so they must let the mouse through for a click to
    // reach the button itself. The loop has to come after the children are made, or it would miss
    // them.
    for (QWidget* child : findChildren<QWidget*>()) {
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
      // A button's children would read its button-text colour; the labels keep their own.
      child->setForegroundRole(QPalette::WindowText);
    }
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
  void paintEvent(QPaintEvent*) override {
    // At rest the row paints no background, and what lies behind it shows through.
    if (!hovered_ && !isDown() && !hasFocus()) return;
    QPainter p(this);
    p.fillRect(rect(), theme::withOpacity(themeOf(this).colors.primary, isDown() ? 0.12 : 0.06));
  }
  void enterEvent(QEnterEvent*) override {
    hovered_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hovered_ = false;
    update();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Clicks on the press, ahead of the base class, and accepts the event so that it does not
    // travel on to the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->accept();
      click();
      return;
    }
    QAbstractButton::keyPressEvent(event);
  }

private:
  bool hovered_ = false;
};

} // namespace

QWidget* buildLanguageSheetList(const std::optional<i18n::AppLocale>& current,
                                std::function<void(i18n::AppLocale)> onRow) {
  // Made without a parent: the caller has to put it in a widget tree or delete it.
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("languageSheet"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  for (const i18n::SupportedLanguage& language : i18n::supportedLanguages()) {
    auto* row = new LanguageRow(language, i18n::languageEntryMatches(language, current), list);
    const i18n::AppLocale locale = language.locale;
    // The list is the connection's context, so the connection ends with it. The locale is captured
    // by value, as the loop variable is gone by the time of a click.
    QObject::connect(row, &QAbstractButton::clicked, list, [onRow, locale] {
      if (onRow) onRow(locale);
    });
    column->addWidget(row);
  }
  return list;
}

Task<std::optional<i18n::AppLocale>> pickAppLanguage(const QWidget* page) {
  // The check marks follow the locale of this moment, whatever happens while the sheet is open.
  const std::optional<i18n::AppLocale> current = i18n::currentAppLocale();
  DialogBuilder builder = [current](DialogContext& ctx) -> QWidget* {
    // The value popped through this route must be an AppLocale, the type routeResultAs asks for
    // below.
    ModalRoute* route = ctx.route();
    QWidget* list =
        buildLanguageSheetList(current, [route](i18n::AppLocale l) { route->pop(std::any(l)); });
    return buildScrolledBottomSheet(route, core::makeVerticalScrollArea(list),
                                    kLanguageSheetMaxHeightFraction);
  };
  ModalRoute* route = openRootRoute(page, builder, {}, ModalRoute::Placement::bottom);
  // Without a route there is nothing to wait for, and the caller gets the same answer as for a
  // dismissed sheet.
  if (!route) co_return std::nullopt;
  Task<std::optional<std::any>> closing = awaitRouteResult(route);
  const std::optional<std::any> result = co_await closing;
  co_return routeResultAs<i18n::AppLocale>(result);
}

Task<void> showLanguageSheet(const QWidget* page) {
  Task<std::optional<i18n::AppLocale>> picking = pickAppLanguage(page);
  const std::optional<i18n::AppLocale> chosen = co_await picking;
  if (!chosen) co_return;
  Task<bool> changing = i18n::changeAppLocale(*chosen);
  co_await changing;
}

} // namespace yorb::core
