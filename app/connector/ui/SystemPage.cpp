/*
 * Builds a page with a title, a row of three tabs and a stack that shows one tab's page at a time.
 * The constructor creates the tab buttons and the stack's pages in the same index order, so a
 * click can hand its index to selectTab, which keeps the buttons, the stack and the selected index
 * in step. The providers page is also told when its tab gains or loses the selection. The
 * background colour is taken from the theme at construction and again on each theme change.
 */
#include "connector/ui/SystemPage.h"

#include "connector/ui/ConnectorPanel.h"
#include "connector/ui/RelayGatewayPage.h"
#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace yorb::connector {

namespace {

using theme::Theme;

// The title bar: the surface colour with a hairline under the tabs.
class SystemTitleBar : public QWidget {
public:
  explicit SystemTitleBar(QWidget* parent) : QWidget(parent) {}

protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = core::themeOf(this);
    QPainter p(this);
    p.fillRect(rect(), t.palette.surface);
    // Painted after the surface fill, as a strip of dividerThickness along the lower edge, so the
    // surface colour does not cover it.
    p.fillRect(
        QRectF(0, height() - t.metrics.dividerThickness, width(), t.metrics.dividerThickness),
        t.palette.divider);
  }
};

} // namespace

SystemPage::SystemPage(Tabs tabs, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("systemPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  bar_ = new SystemTitleBar(this);
  bar_->setObjectName(QStringLiteral("systemTitleBar"));
  auto* barColumn = new QVBoxLayout(bar_);
  // The bottom margin is 0 so that the tab row reaches the bar's lower edge, where the hairline
  // is.
  barColumn->setContentsMargins(16, 14, 16, 0);
  barColumn->setSpacing(4);
  auto* title = new core::ThemedLabel(
      i18n::tr(u"system_settings_title"),
      [](const Theme& t) {
        return t.text.titleLarge.withSize(18).withWeight(600).withColor(t.colors.onSurface);
      },
      bar_);
  title->setObjectName(QStringLiteral("systemTitle"));
  barColumn->addWidget(title);
  auto* tabRow = new QHBoxLayout;
  tabRow->setContentsMargins(0, 0, 0, 0);
  tabRow->setSpacing(0);
  const char16_t* labels[] = {u"system_tab_status", u"system_tab_settings",
                              u"system_tab_providers"};
  // The index doubles as the stack index, so the labels must stay in the order of kStatusTab,
  // kSettingsTab and kProvidersTab.
  for (int i = 0; i < 3; ++i) {
    auto* tab = new RelayTabButton(i18n::tr(labels[i]), bar_);
    tab->setObjectName(QStringLiteral("systemTab%1").arg(i));
    tab->setChecked(i == selected_);
    connect(tab, &QAbstractButton::clicked, this, [this, i] { selectTab(i); });
    tabRow->addWidget(tab);
    tabButtons_ << tab;
  }
  tabRow->addStretch(1);
  barColumn->addLayout(tabRow);
  column->addWidget(bar_);

  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("systemTabStack"));
  // Only agentActions is moved out of tabs here; the two page factories are still needed below.
  panel_ = new ConnectorPanel(tabs.controller, std::move(tabs.agentActions), {}, nullptr, stack_);
  stack_->addWidget(panel_);
  settings_ = tabs.settingsPage ? tabs.settingsPage(stack_) : nullptr;
  // An empty widget takes the place of a page that was not supplied, so the providers page keeps
  // index 2. settings_ itself stays null in that case, and settingsPage() returns null.
  stack_->addWidget(settings_ ? settings_ : new QWidget(stack_));
  providers_ = tabs.providersPage ? tabs.providersPage(stack_) : nullptr;
  if (providers_) providers_->setActive(selected_ == kProvidersTab);
  stack_->addWidget(providers_ ? static_cast<QWidget*>(providers_) : new QWidget(stack_));
  stack_->setCurrentIndex(selected_);
  column->addWidget(stack_, 1);
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          &SystemPage::applyBackground);
  applyBackground();
}

void SystemPage::selectTab(int index) {
  if (index < 0 || index >= tabButtons_.size()) return;
  // A click on the checked tab would uncheck it.
  for (int i = 0; i < tabButtons_.size(); ++i)
    tabButtons_[i]->setChecked(i == index);
  // Returning only now, after the loop, lets a repeated click on the selected tab restore its
  // checked state without touching the stack or the providers page.
  if (index == selected_) return;
  selected_ = index;
  stack_->setCurrentIndex(index);
  if (providers_) providers_->setActive(index == kProvidersTab);
}

void SystemPage::applyBackground() {
  // Starts from the widget's current palette so that only the Window colour changes;
  // autoFillBackground then makes Qt paint it.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, core::themeOf(this).palette.background);
  setPalette(palette);
  setAutoFillBackground(true);
}

} // namespace yorb::connector
