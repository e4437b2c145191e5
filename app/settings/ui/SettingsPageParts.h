#pragma once

// Parts the help, privacy, about and notification pages share: the page frame (app bar and a
// scrolling column on the page background), a card holding a bold title over its children, and
// the rows that open a document of the service's web site or an action.

#include "core/ui/SettingsSection.h"

#include <QString>

class QVBoxLayout;

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::settings {

// Adds the app bar titled `title` and the scrolling body to `page`; returns the body's column.
// Cards come with their own side insets; other content goes in at kPagePadding.
QVBoxLayout* settingsPageFrame(QWidget* page, const QString& title);
// The scrolling body alone, added to `into` (a layout of `owner`); returns its column.
QVBoxLayout* settingsScrollColumn(QWidget* owner, QVBoxLayout* into);
inline constexpr int kPagePadding = 28;

// A card (as SettingsCard) with `title` in bold at its top and the children added under it.
class SettingsSectionCard : public core::SettingsCard {
  Q_OBJECT
public:
  explicit SettingsSectionCard(const QString& title, QWidget* parent = nullptr);
  void addChild(QWidget* child);

private:
  QVBoxLayout* children_;
};

// A row with the title in bold, the subtitle in the secondary colour and the open-externally icon;
// a tap opens `link` (a document of the service's web site) through the link check.
core::SettingsTile* settingsLinkRow(const QString& title, const QString& subtitle, QString link,
                                    core::ServiceRegistry* registry, QWidget* parent = nullptr);
// The same row alone in a card.
core::SettingsCard* settingsLinkTile(const QString& title, const QString& subtitle, QString link,
                                     core::ServiceRegistry* registry, QWidget* parent = nullptr);

// A row with the title in bold, the subtitle under it and a chevron. A disabled one shows all
// three in the disabled colour and ignores taps.
class SettingsActionRow : public core::SettingsTile {
  Q_OBJECT
public:
  SettingsActionRow(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
  void setActive(bool active);
  bool isActive() const { return isTappable(); }
};

// Bold title and secondary subtitle on a tile (the house look of these pages' rows).
void styleSettingsTileTexts(core::SettingsTile* tile, bool enabled = true);

} // namespace yorb::settings
