#pragma once

// One option of a choice sheet (a region, a machine, a setting's value): an optional leading
// widget, the option's name over an optional second line, and a check mark on the marked option.
// Only the mark and the press tint tell the marked option apart; every option's text keeps the
// page's text colours, whatever the button palette says.

#include <QAbstractButton>

namespace yorb::core {

class IconView;

class SheetChoiceRow : public QAbstractButton {
  Q_OBJECT
public:
  // `leading` (may be null) is taken over by the row.
  SheetChoiceRow(QWidget* leading, const QString& title, const QString& subtitle, bool marked,
                 QWidget* parent = nullptr);

  void setMarked(bool marked);
  bool isMarked() const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  IconView* mark_;
  bool hovered_ = false;
};

} // namespace yorb::core
