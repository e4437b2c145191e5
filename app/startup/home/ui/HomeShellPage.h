#pragma once

// The page of the six home routes: the navigation (a side rail from 768 px, else a bottom bar)
// beside the content, which is the connector status strip (when there is one) over the tab
// stack. A tab's page is built the first time its tab is current and then kept, hidden while
// another tab is current, for the life of the shell.

#include "startup/home/HomeController.h"

#include <QPointer>
#include <QProperty>
#include <QSet>
#include <QWidget>

#include <array>
#include <functional>

class QStackedLayout;

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::startup {

class HomeNavigationBar;

class HomeShellPage : public QWidget {
  Q_OBJECT
public:
  // Finds (and so creates) the HomeController the route's binding registered.
  explicit HomeShellPage(core::ServiceRegistry& registry, QWidget* parent = nullptr);

  static constexpr int kRailMinWidth = 768;

  HomeController* controller() const { return home_; }
  const QSet<int>& visitedHomeTabs() const { return visited_; }
  // The page in a tab's slot; none while the tab was never current.
  QWidget* tabPage(int index) const;
  HomeNavigationBar* rail() const { return rail_; }
  HomeNavigationBar* bottomBar() const { return bottom_; }
  bool usesRail() const;

  // What runs once after the shell's first frame while it is still shown (the phone-binding
  // prompt of the account pages, once they exist).
  static void setAfterFirstFrame(std::function<void(HomeShellPage*)> hook);

protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void changeEvent(QEvent* event) override;

private:
  void showCurrentTab();
  void updateBars();
  void place();

  core::ServiceRegistry& registry_;
  QPointer<HomeController> home_;
  QSet<int> visited_{0};
  std::array<QWidget*, 6> slots_{};
  QWidget* content_;
  QWidget* strip_ = nullptr;
  QWidget* tabs_;
  QStackedLayout* stack_;
  HomeNavigationBar* rail_;
  HomeNavigationBar* bottom_;
  QPropertyNotifier tabNotifier_;
  bool firstFrameDone_ = false;
};

} // namespace yorb::startup
