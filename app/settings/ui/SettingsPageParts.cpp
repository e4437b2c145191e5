/*
 * Supplies the building blocks of the settings pages: a frame with a fixed bar over a scrolling
 * column, titled cards, link rows and action rows. A page asks for the frame, receives the inner
 * column and adds its cards to that. Title and subtitle styles come from two shared helpers, so
 * rows of different kinds look alike and dim alike. Parts that hold concrete colours listen to the
 * theme's change signal and apply them again.
 */
#include "settings/ui/SettingsPageParts.h"

#include "core/theme/AppStyleSheet.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "settings/ServiceSiteLinks.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace yorb::settings {

namespace {

theme::TextStyle titleStyle(const theme::Theme& t, bool enabled) {
  const theme::TextStyle style = t.text.bodyLarge.withWeight(700);
  return enabled ? style.withColor(t.palette.text)
                 : style.withColor(theme::withOpacity(t.palette.text, 0.38));
}

// A disabled subtitle is dimmed from the main text colour, not the secondary one, so it ends up in
// the same colour as a disabled title.
theme::TextStyle subtitleStyle(const theme::Theme& t, bool enabled) {
  return t.text.bodySmall.withColor(enabled ? t.palette.secondaryText
                                            : theme::withOpacity(t.palette.text, 0.38));
}

} // namespace

// The bar sits in the outer layout and stays in place while the content scrolls. The returned
// column is the one inside the scroll area, so callers add their content there.
QVBoxLayout* settingsPageFrame(QWidget* page, const QString& title) {
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(new core::PageAppBar(title, true, page));
  return settingsScrollColumn(page, outer);
}

QVBoxLayout* settingsScrollColumn(QWidget* page, QVBoxLayout* outer) {
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(QStringLiteral("settingsPageScroll"));
  // The content follows the viewport's width, which lets labels wrap and makes the hidden
  // horizontal bar unnecessary.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(4, 12, 4, 16);
  column->setSpacing(12);
  // The scroll area takes ownership of the list, which was created without a parent.
  scroll->setWidget(list);
  outer->addWidget(scroll, 1);
  // Page, list and viewport each fill their own background, so all three get the same palette;
  // with one left out, a differently coloured area could show. Only the Window role is changed in
  // the copied palette.
  const auto repaint = [page, list, scroll] {
    QPalette palette = list->palette();
    palette.setColor(QPalette::Window, core::themeOf(page).palette.background);
    for (QWidget* w : {page, list, scroll->viewport()}) {
      w->setPalette(palette);
      w->setAutoFillBackground(true);
    }
  };
  repaint();
  QObject::connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, page, repaint);
  return column;
}

// The whole section goes into the card as a single row: the heading and the children added later
// are stacked inside `body`, with this layout's spacing between them.
SettingsSectionCard::SettingsSectionCard(const QString& title, QWidget* parent)
    : core::SettingsCard(parent) {
  auto* body = new QWidget(this);
  children_ = new QVBoxLayout(body);
  children_->setContentsMargins(0, 14, 0, 10);
  children_->setSpacing(6);
  auto* heading = new core::ThemedLabel(
      title, [](const theme::Theme& t) { return t.text.titleSmall.withWeight(700); }, body);
  heading->setObjectName(QStringLiteral("sectionTitle"));
  heading->setWordWrap(true);
  heading->setContentsMargins(16, 0, 16, 2);
  children_->addWidget(heading);
  addRow(body);
}

void SettingsSectionCard::addChild(QWidget* child) {
  // The layout moves the child under `body`, so callers may create it with the card itself as
  // parent.
  children_->addWidget(child);
}

// Finds the labels by object name and skips one that is absent, such as on a tile without a
// subtitle. The pickers capture `enabled` by value, so a change of state needs another call.
void styleSettingsTileTexts(core::SettingsTile* tile, bool enabled) {
  if (auto* title = tile->findChild<core::ThemedLabel*>(QStringLiteral("tileTitle")))
    title->setStylePicker([enabled](const theme::Theme& t) { return titleStyle(t, enabled); });
  if (auto* subtitle = tile->findChild<core::ThemedLabel*>(QStringLiteral("tileSubtitle")))
    subtitle->setStylePicker(
        [enabled](const theme::Theme& t) { return subtitleStyle(t, enabled); });
}

core::SettingsTile* settingsLinkRow(const QString& title, const QString& subtitle, QString link,
                                    core::ServiceRegistry* registry, QWidget* parent) {
  auto* tile =
      new core::SettingsTile(title, subtitle, std::nullopt, theme::AppIcon::openInNew, parent);
  tile->setTappable(true);
  // Keeps the target readable on the tile itself; the tap handler uses its own captured copy.
  tile->setProperty("link", link);
  styleSettingsTileTexts(tile);
  QObject::connect(tile, &core::SettingsTile::tapped, tile, [link, registry] {
    core::Task<bool> opening = openSettingsLink(link, registry);
  });
  return tile;
}

core::SettingsCard* settingsLinkTile(const QString& title, const QString& subtitle, QString link,
                                     core::ServiceRegistry* registry, QWidget* parent) {
  auto* card = new core::SettingsCard(parent);
  card->addRow(settingsLinkRow(title, subtitle, std::move(link), registry, card));
  return card;
}

// Starts active and reapplies its current state on each theme change, because `setActive` writes
// fixed colours that belong to the theme in force when it ran.
SettingsActionRow::SettingsActionRow(const QString& title, const QString& subtitle, QWidget* parent)
    : core::SettingsTile(title, subtitle, std::nullopt, theme::AppIcon::chevronRight, parent) {
  setActive(true);
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          [this] { setActive(isActive()); });
}

// Switches tapping and appearance together. An inactive row shows title, subtitle and chevron in
// the text colour at 0.38 opacity; an active one has its chevron in the secondary colour at 0.5.
// Calling it again with the same value is meaningful, as it picks up the current theme.
void SettingsActionRow::setActive(bool active) {
  setTappable(active);
  styleSettingsTileTexts(this, active);
  const theme::Theme& t = core::themeOf(this);
  // A colour that changes after the row is shown goes through the label's own style sheet: the
  // application's style sheet would keep the palette it polished the label with.
  for (const auto& [name, color] :
       {std::pair{QStringLiteral("tileTitle"), titleStyle(t, active).color},
        std::pair{QStringLiteral("tileSubtitle"), subtitleStyle(t, active).color}})
    if (auto* label = findChild<core::ThemedLabel*>(name))
      label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::cssColor(color)));
  if (auto* chevron = findChild<core::IconView*>(QStringLiteral("trailingIcon"))) {
    chevron->setColor(active ? theme::withOpacity(t.palette.secondaryText, 0.5)
                             : theme::withOpacity(t.palette.text, 0.38));
  }
}

} // namespace yorb::settings
