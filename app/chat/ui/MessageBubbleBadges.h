#pragma once

// The small badges stacked on a bubble body: the visible-to badge of a restricted group message
// (a round mark whose tooltip names who may see it, also opened by a tap) and the audit badge of
// an own message sent with turn audit (a tap opens the turn's audit detail).

#include "core/theme/Theme.h"

#include <QWidget>

#include <functional>

namespace yorb::chat {

class VisibleToBadge : public QWidget {
public:
  VisibleToBadge(const QString& tooltip, qreal scale, QWidget* parent = nullptr);
  static QSize sizeFor(qreal scale);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

private:
  qreal scale_;
};

class AuditBadge : public QWidget {
public:
  AuditBadge(std::function<void()> onTap, QWidget* parent = nullptr);
  static QSize sizeFor(const theme::Theme& theme);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  std::function<void()> onTap_;
};

} // namespace yorb::chat
