#pragma once

// The building blocks of settings sections: a caption above a group, a card holding rows, a row
// that can be tapped, and a row with a switch. They follow the theme.

#include "core/theme/AppIcons.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace yorb::core {

class IconView;

// A caption line above a group: 12 px, weight 600, letter spacing 0.5, the secondary text colour,
// 16 px at the sides and 8 above and below.
QWidget* settingsSectionTitle(const QString& text, QWidget* parent = nullptr);

// A card (radius 12, the theme's card colour) 12 px from the sides, holding rows one under the
// other with a thin line between them.
class SettingsCard : public QWidget {
  Q_OBJECT
public:
  explicit SettingsCard(QWidget* parent = nullptr);
  void addRow(QWidget* row);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QVBoxLayout* rows_;
};

SettingsCard* settingsCard(const QList<QWidget*>& rows, QWidget* parent = nullptr);

// An on-off switch.
class SettingsSwitch : public QAbstractButton {
  Q_OBJECT
public:
  explicit SettingsSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {44, 26}; }

protected:
  void paintEvent(QPaintEvent*) override;
};

// A row: an optional leading icon, a title with a subtitle under it, an optional trailing icon.
// A tappable row reacts to the pointer and to Enter or Space and emits `tapped`.
class SettingsTile : public QWidget {
  Q_OBJECT
public:
  SettingsTile(const QString& title, const QString& subtitle,
               std::optional<theme::AppIcon> leading = {},
               std::optional<theme::AppIcon> trailing = {}, QWidget* parent = nullptr);

  void setTappable(bool tappable);
  bool isTappable() const { return tappable_; }
  QString title() const;
  QString subtitle() const;
  void setSubtitle(const QString& subtitle);
  // Where a trailing control (a switch) goes.
  void setTrailingWidget(QWidget* widget);

Q_SIGNALS:
  void tapped();

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QLabel* title_;
  QLabel* subtitle_;
  QWidget* trailingSlot_;
  bool tappable_ = false;
  bool hovered_ = false;
};

// A row with a switch at its end; tapping the row flips the switch too.
class SettingsSwitchTile : public SettingsTile {
  Q_OBJECT
public:
  SettingsSwitchTile(const QString& title, const QString& subtitle, QWidget* parent = nullptr,
                     std::optional<theme::AppIcon> leading = {});

  bool isOn() const;
  // Shows a value without emitting `toggled`.
  void setOn(bool on);
  SettingsSwitch* control() const { return switch_; }

Q_SIGNALS:
  // The user flipped it.
  void toggled(bool on);

private:
  SettingsSwitch* switch_;
};

} // namespace yorb::core
