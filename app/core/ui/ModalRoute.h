#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <any>
#include <optional>

namespace yorb::core {

struct RootDialogOptions {
  std::optional<QColor> barrierColor; // none: the theme's dimming
  bool useSafeArea = true;            // desktop windows report no insets, so nothing to keep clear
  bool barrierDismissible = true;
};

// A modal route of the root overlay: a barrier over the whole window that dims the page and takes
// every click and key, with one content widget on it, centred (a dialog) or along the bottom edge
// (a sheet). Closing it hands its result to whoever awaits closed(); an empty result means it was
// dismissed without one. Focus stays inside while it is open and returns where it was afterwards.
class ModalRoute : public QWidget {
  Q_OBJECT
public:
  enum class Placement { center, bottom };

  ModalRoute(const RootDialogOptions& options, Placement placement, QWidget* parent = nullptr);
  ~ModalRoute() override;

  void setContent(QWidget* content);
  QWidget* content() const { return content_; }
  Placement placement() const { return placement_; }
  const RootDialogOptions& options() const { return options_; }

  // Closes the route with `result` (once; later calls do nothing).
  void pop(std::any result = {});
  void dismiss() { pop(); }
  bool isClosed() const { return closed_; }
  const std::any& result() const { return result_; }

  // The widget that takes the focus when the route is shown (else the content decides).
  void setInitialFocus(QWidget* widget) { initialFocus_ = widget; }

  // Places the content for the current size (done on every resize).
  void layoutContent();

Q_SIGNALS:
  void closed(const std::any& result);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  bool focusNextPrevChild(bool next) override;

private:
  QColor barrierColor() const;

  RootDialogOptions options_;
  Placement placement_;
  QPointer<QWidget> content_;
  QPointer<QWidget> focusBefore_;
  QPointer<QWidget> initialFocus_;
  std::any result_;
  bool closed_ = false;
  bool pressedOnBarrier_ = false;
};

// The modal route that is `widget` or holds it; null when it is shown in none.
ModalRoute* enclosingRoute(const QWidget* widget);

// Closes the modal route that encloses `context` with `result` when it is the topmost open one of
// its overlay, and says whether it did; a route covered by another (a dialog over a sheet) stays.
bool closeRouteIfCurrent(const QWidget* context, std::any result = {});

} // namespace yorb::core
