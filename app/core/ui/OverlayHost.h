#pragma once

// The overlay of the root window: widgets that lie over every page (dialog routes, sheets,
// toasts). Each entry fills the root widget and stays above the page content, in layer order and,
// within a layer, in insertion order. The root window installs one host with one call; the root
// router's view treats its open dialog routes as the modal layer above its pages.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace yorb::core {

class OverlayHost : public QObject {
  Q_OBJECT
public:
  enum Layer { routeLayer = 0, toastLayer = 100 };

  // Makes `root` the root overlay (the previous root host is removed first). The host lives as
  // long as `root`.
  static OverlayHost* install(QWidget* root);
  // The root overlay, or none before one is installed or after its widget went.
  static OverlayHost* root();
  // The host of the window `widget` is in, else the root overlay.
  static OverlayHost* forWidget(const QWidget* widget);

  QWidget* rootWidget() const { return root_; }
  // The host is mounted while its root widget exists.
  bool isMounted() const { return !root_.isNull(); }
  QSize size() const;

  // Shows `entry` over everything of lower or equal layer; the host takes it over.
  void insert(QWidget* entry, int layer = routeLayer);
  // Takes `entry` out of the overlay (it is hidden, not deleted).
  void remove(QWidget* entry);
  bool contains(const QWidget* entry) const;
  QList<QWidget*> entries() const;

Q_SIGNALS:
  void resized(QSize size);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit OverlayHost(QWidget* root);
  void restack();

  struct Entry {
    QPointer<QWidget> widget;
    int layer;
  };
  QPointer<QWidget> root_;
  QList<Entry> entries_;
  bool restackPending_ = false;
};

} // namespace yorb::core
