/*
 * Assembles the home shell and keeps it in step with its controller. A change of the tab index
 * runs showCurrentTab(), which builds missing pages, switches the stack and refreshes both bars; a
 * change of the badge counts refreshes the bars alone. Both bars exist all the time, and place()
 * shows the one that fits the width. Clicks go to the controller rather than to the stack, so taps
 * and outside requests take the same path.
 */
#include "startup/home/ui/HomeShellPage.h"

#include "connector/local/ConnectorController.h"
#include "core/registry/ServiceRegistry.h"
#include "core/theme/Theme.h"
#include "core/ui/Mirroring.h"
#include "core/ui/ThemeScope.h"
#include "startup/home/HomeBadgeSource.h"
#include "startup/home/HomeController.h"
#include "startup/home/ui/HomeNavigationBars.h"
#include "startup/home/ui/HomeTabPages.h"

#include <QEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::startup {

namespace {

// One hook shared by all shells; setting another replaces it.
std::function<void(HomeShellPage*)>& afterFirstFrameHook() {
  static std::function<void(HomeShellPage*)> hook;
  return hook;
}

// The 0.5 px separator, drawn as one pixel at half its strength.
constexpr qreal kLineStrength = 0.5;

} // namespace

void HomeShellPage::setAfterFirstFrame(std::function<void(HomeShellPage*)> hook) {
  afterFirstFrameHook() = std::move(hook);
}

HomeShellPage::HomeShellPage(core::ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent), registry_(registry) {
  setObjectName(QStringLiteral("homeShellPage"));
  home_ = registry.find<HomeController>();
  if (!home_) {
    // Shown without its route's binding: a controller of its own keeps it working.
    home_ = new HomeController(registry, this);
    // No route runs the hook for this controller, so the starting tab is taken from the route
    // here.
    home_->onInit();
  }

  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (registry.isRegistered<connector::ConnectorController>()) {
    strip_ = buildConnectorStatusStrip(*home_, registry);
    if (strip_) column->addWidget(strip_);
  }
  tabs_ = new QWidget(content_);
  stack_ = new QStackedLayout(tabs_);
  stack_->setContentsMargins(0, 0, 0, 0);
  // The slots are added in tab order, so a tab's index is also its index in the stack, even while
  // its slot is still empty.
  for (int i = 0; i < int(slots_.size()); ++i) {
    slots_[i] = new QWidget(tabs_);
    auto* slot = new QVBoxLayout(slots_[i]);
    slot->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(slots_[i]);
  }
  column->addWidget(tabs_, 1);

  QPointer<HomeController> home = home_;
  auto tap = [home](int index) {
    if (home) home->onTabTapped(index);
  };
  rail_ = new HomeNavigationBar(HomeNavigationBar::Kind::rail, tap, this);
  bottom_ = new HomeNavigationBar(HomeNavigationBar::Kind::bottom, tap, this);

  // Registering does not report the current value, hence the direct call to showCurrentTab()
  // below. That call needs the slots and both bars, so it comes after they are created.
  tabNotifier_ = home_->bindableCurrentTabIndex().addNotifier([this] { showCurrentTab(); });
  connect(&home_->badges(), &HomeBadgeSource::changed, this, &HomeShellPage::updateBars);
  showCurrentTab();
  place();
}

QWidget* HomeShellPage::tabPage(int index) const {
  if (index < 0 || index >= int(slots_.size())) return nullptr;
  // Only direct children are searched, so a widget of the same name deeper inside a page is not
  // taken for the page.
  return slots_[index]->findChild<QWidget*>(QStringLiteral("home_tab_%1").arg(index),
                                            Qt::FindDirectChildrenOnly);
}

bool HomeShellPage::usesRail() const {
  return width() >= kRailMinWidth;
}

void HomeShellPage::showCurrentTab() {
  if (!home_) return;
  const int current = home_->currentTabIndex();
  // The set starts with 0, so a shell opened on tab 3 builds pages 0 and 3, and pages 1, 2, 4 and
  // 5 wait until they are selected.
  visited_.insert(current);
  // Every visited slot holds its page (the conversations page from the start).
  for (const int index : std::as_const(visited_)) {
    if (tabPage(index)) continue;
    QWidget* page = buildHomeTabPage(core::homeTabFromIndex(index), *home_, registry_);
    // An empty widget stands in when a tab has no page, so the slot counts as filled and is not
    // tried again at every switch.
    if (!page) page = new QWidget;
    // tabPage() finds the page by this name; without it each tab change would add another page to
    // the slot.
    page->setObjectName(QStringLiteral("home_tab_%1").arg(index));
    page->setParent(slots_[index]);
    slots_[index]->layout()->addWidget(page);
  }
  stack_->setCurrentIndex(current);
  updateBars();
}

void HomeShellPage::updateBars() {
  if (!home_) return;
  HomeNavState state;
  state.unread = home_->unreadBadgeCount();
  state.friendRequests = home_->friendRequestBadgeCount();
  state.selected = home_->currentTabIndex();
  rail_->setState(state);
  // The bottom bar has no system item: settings stands for it.
  state.selected = qBound(0, state.selected, bottom_->itemCount() - 1);
  bottom_->setState(state);
}

// One pixel is left free between navigation and content for the line that paintEvent() draws. At a
// width of 1000 the rail covers 0 to 63, the line is at 64 and the content starts at 65, 935 wide.
// In a narrow window 800 high the bar starts at 740, the content is 739 high and the line is at
// 739. Sizes are held at 0 or more for very small windows.
void HomeShellPage::place() {
  const int w = width();
  const int h = height();
  const bool wide = usesRail();
  rail_->setVisible(wide);
  bottom_->setVisible(!wide);
  if (wide) {
    // The rail on the leading side: the right one in a right-to-left interface.
    const core::Mirror mirror(this);
    rail_->setGeometry(mirror.rect(QRect(0, 0, HomeNavigationBar::kRailWidth, h)));
    const int left = HomeNavigationBar::kRailWidth + 1;
    content_->setGeometry(mirror.rect(QRect(left, 0, qMax(0, w - left), h)));
  } else {
    const int barTop = h - HomeNavigationBar::kBottomHeight;
    bottom_->setGeometry(0, barTop, w, HomeNavigationBar::kBottomHeight);
    content_->setGeometry(0, 0, w, qMax(0, barTop - 1));
  }
  update();
}

void HomeShellPage::resizeEvent(QResizeEvent*) {
  place();
}

void HomeShellPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  p.fillRect(rect(), t.palette.background);
  const QColor line = theme::withOpacity(t.colors.onSurface, 0.2 * kLineStrength);
  if (usesRail())
    p.fillRect(core::Mirror(this).rect(QRectF(HomeNavigationBar::kRailWidth, 0, 1, height())),
               line);
  else
    p.fillRect(QRectF(0, height() - HomeNavigationBar::kBottomHeight - 1, width(), 1), line);
}

void HomeShellPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A resize does not follow from a change of direction, so the rail is moved to its new side
  // here.
  if (event->type() == QEvent::LayoutDirectionChange) place();
}

void HomeShellPage::showEvent(QShowEvent*) {
  // Two guards apply: this one stops a page that is hidden and shown again, and takeFirstFrame()
  // stops a rebuilt page that shares the same controller.
  if (firstFrameDone_) return;
  firstFrameDone_ = true;
  if (home_ && !home_->takeFirstFrame()) return;
  QPointer<HomeShellPage> self(this);
  // The show event comes before the first painting, so the hook waits for the event loop. The page
  // may be gone or hidden by then, in which case the hook is skipped and not tried again. The hook
  // is read only when the timer fires, so one set in the meantime still runs.
  QTimer::singleShot(0, this, [self] {
    if (self && self->isVisible() && afterFirstFrameHook()) afterFirstFrameHook()(self);
  });
}

} // namespace yorb::startup
