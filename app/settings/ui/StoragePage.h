#pragma once

// The storage page ("/settings/storage"): what the user's chat data takes on this computer and the
// two clean-ups.

#include "settings/StoragePageState.h"

#include <QWidget>

class QLabel;
class QStackedLayout;

namespace yorb::core {
class CircularProgressIndicator;
}

namespace yorb::settings {

// A tappable rounded card: title, subtitle and a chevron, or a progress ring while busy.
class StorageActionRow : public QWidget {
  Q_OBJECT
public:
  StorageActionRow(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }

Q_SIGNALS:
  void tapped();

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  bool busy_ = false;
  QWidget* chevron_;
  core::CircularProgressIndicator* ring_;
};

class StoragePage : public QWidget {
  Q_OBJECT
public:
  StoragePage(StorageCleanupSteps steps, QWidget* parent = nullptr);

  StoragePageState& state() const { return *state_; }
  StorageActionRow* imagesRow() const { return images_; }
  StorageActionRow* localRow() const { return local_; }
  bool showsProgress() const;
  QString countText(int row) const;

private:
  void follow();
  core::Task<void> askThen(QString titleKey, QString messageKey, bool local);

  StoragePageState* state_;
  QStackedLayout* stack_;
  QWidget* progressPage_;
  QLabel* counts_[3];
  StorageActionRow* images_;
  StorageActionRow* local_;
};

} // namespace yorb::settings
