#pragma once

// The named page of a screen whose area is not built yet: an app bar with the page's title (and
// a back button when it can go back) over a quiet note. Each route or home tab has its own small
// factory in the route table, so the real page replaces it in one place.

#include <QWidget>

class QLabel;

namespace yorb::core {
struct RouteInstance;
class PageAppBar;
} // namespace yorb::core

namespace yorb::startup {

class PlaceholderPage : public QWidget {
  Q_OBJECT
public:
  // `name` identifies the page (its object name is "placeholder:" followed by it).
  PlaceholderPage(const QString& name, const QString& title, const QString& subtitle, bool showBack,
                  QWidget* parent = nullptr);

  QString pageName() const { return name_; }
  core::PageAppBar* appBar() const { return bar_; }
  // Lines under the note (a route's arguments); hidden while empty.
  void setDetails(const QString& text);
  QString details() const;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QString name_;
  core::PageAppBar* bar_;
  QLabel* details_ = nullptr;
};

// The placeholder of a route: titled with the route's path, with a back button.
QWidget* placeholderRoutePage(const core::RouteInstance& route);

// The placeholder of the chat route: titled with the chat's title (else its session id), naming
// the session below.
QWidget* placeholderChatPage(const core::RouteInstance& route);

} // namespace yorb::startup
