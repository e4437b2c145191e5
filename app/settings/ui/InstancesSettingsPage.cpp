/*
 * Builds a scrolling page around an InstancesSettingsController that it creates as its own Qt
 * child. The switches send their toggles straight to that controller; in the other direction its
 * changed signal runs follow(), which copies the values back into the switches and has the profile
 * rows rebuilt when the list differs from the one last built. Taps on the rows go to the
 * controller as well, so the page holds no settings of its own, just a copy of the list it shows.
 */
#include "settings/ui/InstancesSettingsPage.h"

#include "core/i18n/Translations.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/ThemeScope.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QShowEvent>

namespace yorb::settings {

namespace {

using core::SettingsSwitchTile;
using core::SettingsTile;
using theme::AppIcon;

constexpr int kTopSpace = 12;
constexpr int kGroupSpace = 16;

// A caption and its card, as one group of the section.
QWidget* group(const QString& caption, QWidget* card, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(core::settingsSectionTitle(caption, box));
  // Adding the card to the layout moves it from its former parent into box, so the group is shown,
  // hidden and destroyed as one.
  layout->addWidget(card);
  return box;
}

} // namespace

InstancesSettingsPage::InstancesSettingsPage(InstancesSettingsController::Dependencies dependencies,
                                             QWidget* parent)
    : QWidget(parent), controller_(new InstancesSettingsController(std::move(dependencies), this)) {
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("instancesSettingsContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, kTopSpace, 0, kGroupSpace);
  column->setSpacing(kGroupSpace);

  // When the controller shows no instances, instancesCard_ stays null; rebuildInstanceRows() then
  // returns at once and instanceRows_ stays empty.
  if (controller_->showsInstances()) {
    instancesCard_ = core::settingsCard({}, content);
    instancesGroup_ = group(i18n::tr(u"system_account_instances"), instancesCard_, content);
    column->addWidget(instancesGroup_);
  }

  closeToTray_ = new SettingsSwitchTile(i18n::tr(u"system_close_to_tray"),
                                        i18n::tr(u"system_close_to_tray_desc"));
  connect(closeToTray_, &SettingsSwitchTile::toggled, controller_,
          &InstancesSettingsController::setCloseToTray);
  column->addWidget(group(i18n::tr(u"system_window_behavior"),
                          core::settingsCard({closeToTray_}, content), content));

  autoStart_ =
      new SettingsSwitchTile(i18n::tr(u"system_auto_start"), i18n::tr(u"system_auto_start_desc"));
  connect(autoStart_, &SettingsSwitchTile::toggled, controller_,
          &InstancesSettingsController::setAutoStart);
  column->addWidget(
      group(i18n::tr(u"system_startup"), core::settingsCard({autoStart_}, content), content));
  column->addStretch(1);
  // The scroll area takes ownership of content here. The layout is filled first, as setWidget()
  // expects a widget that already has its layout.
  scroll->setWidget(content);

  const auto repaintBackground = [this, content, scroll] {
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, core::themeOf(this).palette.background);
    content->setPalette(palette);
    content->setAutoFillBackground(true);
    scroll->viewport()->setPalette(palette);
  };
  repaintBackground();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, repaintBackground);

  // Connected before open(), so that a change signalled from within that call already reaches
  // follow().
  connect(controller_, &InstancesSettingsController::changed, this, &InstancesSettingsPage::follow);
  // Needed even while the list is empty: follow() rebuilds on a difference, and an empty shown_
  // equals an empty list, so the add row would not appear without this call.
  rebuildInstanceRows();
  controller_->open();
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored, and do not reload. A show by the application does, the first one included.
void InstancesSettingsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Another window may have signed in or quit while this section was out of sight.
  if (!event->spontaneous()) controller_->reload();
}

QList<core::SettingsTile*> InstancesSettingsPage::instanceRows() const {
  return instanceRows_;
}

void InstancesSettingsPage::follow() {
  closeToTray_->setOn(controller_->closeToTray());
  // Without a usable tray both the switch and the tap on its row are turned off, while the switch
  // keeps showing the controller's value.
  const bool trayUsable = controller_->closeToTrayAvailable();
  closeToTray_->control()->setEnabled(trayUsable);
  closeToTray_->setTappable(trayUsable);
  closeToTray_->setSubtitle(trayUsable ? i18n::tr(u"system_close_to_tray_desc")
                                       : i18n::tr(u"system_close_to_tray_unavailable"));
  autoStart_->setOn(controller_->autoStart());
  // A change of a switch value alone leaves the rows, and pointers to them, as they are.
  if (shown_ != controller_->instances()) rebuildInstanceRows();
}

// Replaces the rows as a whole, so pointers from an earlier instanceRows() call are invalid
// afterwards. Two profiles give three rows, the add row being the last.
void InstancesSettingsPage::rebuildInstanceRows() {
  if (!instancesCard_) return;
  for (SettingsTile* row : instanceRows_)
    delete row;
  instanceRows_.clear();
  shown_ = controller_->instances();
  QWidget* card = instancesCard_;
  for (const ProfileInstanceInfo& info : shown_) {
    auto* row = new SettingsTile(
        instanceRowTitle(info), instanceRowSubtitle(info),
        info.isCurrent ? AppIcon::computer : AppIcon::desktopWindows,
        info.isCurrent ? std::nullopt : std::optional<AppIcon>(AppIcon::openInNew), card);
    if (!info.isCurrent) {
      row->setTappable(true);
      // A copy of its own for the tap handler, because info refers into shown_, which the next
      // rebuild replaces.
      const QString name = info.name;
      connect(row, &SettingsTile::tapped, controller_,
              [this, name] { controller_->openInstance(name); });
    }
    instancesCard_->addRow(row);
    instanceRows_ << row;
  }
  auto* add = new SettingsTile(i18n::tr(u"system_add_account_window"),
                               i18n::tr(u"system_add_account_window_desc"), AppIcon::add,
                               AppIcon::chevronRight, card);
  add->setTappable(true);
  connect(add, &SettingsTile::tapped, controller_, [this] { controller_->addAccountWindow(); });
  instancesCard_->addRow(add);
  instanceRows_ << add;
  card->update();
}

} // namespace yorb::settings
