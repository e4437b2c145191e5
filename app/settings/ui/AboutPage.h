#pragma once

// The about page ("/settings/about"): the application's logo, name and version, the version chip
// that checks for updates, and the service's documents.

#include <QWidget>

#include <memory>

class QLabel;

namespace yorb::core {
class CircularProgressIndicator;
class IconView;
class ServiceRegistry;
} // namespace yorb::core

namespace yorb::settings {

class AboutPageState;

// The version text with the update icon, or a small spinner while a check runs; a tap checks.
class VersionChip : public QWidget {
  Q_OBJECT
public:
  explicit VersionChip(QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const;
  void setChecking(bool checking);
  bool showsSpinner() const;

Q_SIGNALS:
  void tapped();

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QLabel* text_;
  core::IconView* icon_;
  core::CircularProgressIndicator* spinner_;
};

class AboutPage : public QWidget {
  Q_OBJECT
public:
  explicit AboutPage(core::ServiceRegistry* registry = nullptr, QWidget* parent = nullptr);
  ~AboutPage() override;

  AboutPageState& state() const { return *state_; }
  VersionChip* versionChip() const { return chip_; }

private:
  AboutPageState* state_;
  VersionChip* chip_;
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

} // namespace yorb::settings
