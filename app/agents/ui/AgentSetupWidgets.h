#pragma once

// The small blocks the agent edit and setup pages share: a numbered step card and a bordered row
// showing a value with its copy button.

#include "core/theme/AppIcons.h"

#include "core/async/Task.h"
#include <QAbstractButton>
#include <QColor>
#include <QFrame>

#include <QList>
#include <QString>

#include <optional>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace yorb::core {
class IconButton;
class IconView;
} // namespace yorb::core

namespace yorb::agents {

// A card of the setup pages: a rounded box in the surface colour with a quiet border; a tint
// colour gives it a tinted background and border instead. Its column holds the content.
class AgentSurfaceCard : public QFrame {
  Q_OBJECT
public:
  AgentSurfaceCard(const QString& name, QWidget* parent, QColor tint = QColor(), int spacing = 8);
  QVBoxLayout* column() const { return column_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QColor tint_;
  QVBoxLayout* column_;
};

// A bordered card: a numbered circle, a bold title over a muted subtitle and, on the right, an
// accent mark when done or a muted one when locked; an optional child under the row. A done card
// has an accent border over a faint accent background.
class AgentStepCard : public QFrame {
  Q_OBJECT
public:
  enum class State { open, done, locked };
  AgentStepCard(int number, const QString& title, const QString& subtitle, State state,
                QWidget* child = nullptr, QWidget* parent = nullptr);

  State state() const { return state_; }
  QString subtitle() const;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  State state_;
  QLabel* subtitle_ = nullptr;
};

// A bordered box: an optional small muted label, the value as selectable text ("-" when empty),
// and a copy button enabled only while `copyValue` is not empty. The shown and the copied value
// may differ (a masked key).
class CopyableValueRow : public QFrame {
  Q_OBJECT
public:
  using Copy = std::function<void(QString)>;
  CopyableValueRow(const QString& label, const QString& shownValue, const QString& copyValue,
                   Copy copy, QWidget* parent = nullptr);

  QString shownText() const;
  core::IconButton* copyButton() const { return copy_; }
  QLabel* valueLabel() const { return value_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QLabel* value_ = nullptr;
  core::IconButton* copy_ = nullptr;
};

// A read-only field that opens a chooser: a small label over the value (or the muted hint while
// the value is empty) in a bordered box, and a trailing mark (a chevron or a drop-down arrow).
class PickerField : public QAbstractButton {
  Q_OBJECT
public:
  PickerField(const QString& label, const QString& value, const QString& hint,
              theme::AppIcon trailing, QWidget* parent = nullptr);

  QString value() const { return value_; }
  QString hint() const { return hint_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QString label_;
  QString value_;
  QString hint_;
  theme::AppIcon trailing_;
};

// One row of a choice sheet.
struct SheetChoice {
  QString value; // what the sheet closes with
  QString title;
  QString subtitle; // at most two lines; none when empty
  bool checked = false;
  std::optional<theme::AppIcon> icon;
  int indent = 0;     // logical pixels before the row's icon
  QString objectName; // the row's key
  bool dividerAfter = false;
};

// A modal bottom sheet, at most `maxHeightFraction` of the window high, with a bold title and one
// row per choice; completes with the tapped row's value, none when dismissed.
core::Task<std::optional<QString>> pickFromSheet(const QWidget* context, const QString& title,
                                                 QList<SheetChoice> choices,
                                                 qreal maxHeightFraction,
                                                 const QString& sheetName = QString());

} // namespace yorb::agents
