#pragma once

// UsageDetailCard: the body of the sheet a usage ring opens: a short bar, the title, the
// percentage as a large figure with its "%", a bar filled to it and, when there is one, the
// explanation. Everything in the card's colour but the texts, which follow the theme.

#include "core/async/Task.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace yorb::chat {

class UsageDetailCard : public QWidget {
  Q_OBJECT
public:
  UsageDetailCard(QString title, qreal value, QString description, QColor color,
                  QWidget* parent = nullptr);

  QString figureText() const;
  QLabel* titleLabel() const { return title_; }
  QLabel* figureLabel() const { return figure_; }
  // Null without a description.
  QLabel* descriptionLabel() const { return description_; }

private:
  void restyle();

  QString titleText_;
  qreal value_;
  QString descriptionText_;
  QColor color_;
  QLabel* title_;
  QLabel* figure_;
  QLabel* percent_;
  QLabel* description_ = nullptr;
};

// Opens the card as a bottom sheet over `context`'s window; ends when the sheet has closed.
core::Task<void> showUsageDetailSheet(const QWidget* context, QString title, qreal value,
                                      QString description, QColor color);

} // namespace yorb::chat
