#pragma once

// Pieces the skill sheets share: the holder that keeps a bottom sheet narrow and centred, a text
// cut after a number of lines, the tappable row of a skill list and the sheet that offers a few
// choices with a subtitle each.

#include "core/async/Task.h"
#include "core/theme/Theme.h"
#include "core/ui/ActionSheet.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;

namespace yorb::core {
class ModalRoute;
}

namespace yorb::connector {

// A sheet's scroll area: vertical only, its viewport see-through so the sheet's surface shows.
QScrollArea* skillSheetScroll();

// Sizes a bottom sheet for the window: at most `maxWidth` wide, at most `heightFraction` of the
// window high; a press beside the sheet dismisses it.
class NarrowSheetHolder : public QWidget, public core::WindowFitting {
public:
  NarrowSheetHolder(core::BottomSheetPanel* panel, int maxWidth, qreal heightFraction);
  void fitWindow(QSize window) override;
  bool hasHeightForWidth() const override { return false; }
  QSize sizeHint() const override;
  core::BottomSheetPanel* panel() const { return panel_; }

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  core::BottomSheetPanel* panel_;
  int maxWidth_;
  qreal heightFraction_;
};

// Text in a theme style, wrapped and cut with an ellipsis after `maxLines` lines.
class ClampedText : public QWidget {
  Q_OBJECT
public:
  using StylePicker = std::function<theme::TextStyle(const theme::Theme&)>;
  ClampedText(const QString& text, int maxLines, StylePicker style, QWidget* parent = nullptr);
  QString text() const { return text_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QStringList linesFor(int width) const;

  QString text_;
  int maxLines_;
  StylePicker style_;
};

// One row of a skill list: a title (weight 500), an optional subtitle cut after some lines, and a
// trailing area the owner fills. Tapping it clicks it.
class SkillListRow : public QAbstractButton {
  Q_OBJECT
public:
  SkillListRow(const QString& title, const QString& subtitle, int subtitleLines,
               QWidget* parent = nullptr);
  QHBoxLayout* trailing() const { return trailing_; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  QHBoxLayout* trailing_;
  bool hovered_ = false;
};

struct SheetChoice {
  QString value;
  QString title;
  QString subtitle;
  bool enabled = true;
};

// A bottom sheet of choices (400 wide at most); the chosen value, none when dismissed.
core::Task<std::optional<QString>> chooseInSheet(const QWidget* context, QString title,
                                                 QList<SheetChoice> choices);

// The body of a bottom sheet in the application's frame: a drag handle over `content`.
core::BottomSheetPanel* makeSheetPanel(const QWidget* context, QWidget* content,
                                       QScrollArea* scroll, qreal heightFraction);

} // namespace yorb::connector
