#pragma once

// A card the user taps to choose something (a provider type, an install type): a rounded box,
// accent-bordered when highlighted, tinted while hovered or pressed, and one press area over all of
// it, so the texts inside keep their own colours. Its content goes into `row()`.

#include <QAbstractButton>
#include <QFrame>

class QHBoxLayout;
class QLabel;

namespace yorb::agents {

class AgentChoiceCard : public QFrame {
  Q_OBJECT
public:
  AgentChoiceCard(const QString& name, bool highlighted, QWidget* parent = nullptr);

  QHBoxLayout* row() const { return row_; }
  QAbstractButton* pressArea() const { return press_; }
  // Makes the child widgets transparent for the pointer; call once the content is in.
  void finish();

Q_SIGNALS:
  void clicked();

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;

private:
  bool highlighted_;
  QHBoxLayout* row_;
  QAbstractButton* press_;
};

// The small filled "recommended" badge.
QLabel* recommendedBadge(const QString& name, QWidget* parent);

} // namespace yorb::agents
