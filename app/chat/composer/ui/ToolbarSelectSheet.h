#pragma once

// ToolbarSelectSheet: the body of the select sheet the agent toolbar opens for selects of many
// options (the skill search popup): a drag handle, the title, a search field and the options that
// match it, the current one with a check mark. A disabled option is shown but cannot be picked;
// a pick reports the option's key. showToolbarSelectSheet opens it as a bottom sheet at most 400
// wide and 72 % of the window high, one at a time, and hands the picked key on once the sheet
// has closed.

#include "chat/composer/ToolbarSelectOptions.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace yorb::chat {

class ToolbarSelectRow : public QAbstractButton {
  Q_OBJECT
public:
  ToolbarSelectRow(ToolbarSelectOption option, bool current, QWidget* parent = nullptr);
  const ToolbarSelectOption& option() const { return option_; }
  bool isCurrent() const { return current_; }
  QSize sizeHint() const override { return {200, 44}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  ToolbarSelectOption option_;
  bool current_;
  bool hovered_ = false;
};

class ToolbarSelectSheet : public QWidget {
  Q_OBJECT
public:
  ToolbarSelectSheet(QString title, QList<ToolbarSelectOption> options, QString current,
                     QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  QList<ToolbarSelectRow*> rows() const { return rows_; }
  QLabel* emptyText() const { return empty_; }
  QString query() const { return query_; }

Q_SIGNALS:
  void picked(const QString& key);

private:
  void rebuild();

  QList<ToolbarSelectOption> options_;
  QString current_;
  QString query_;
  QLineEdit* search_;
  QScrollArea* scroll_;
  QWidget* list_;
  QVBoxLayout* rowsLayout_;
  QLabel* empty_;
  QList<ToolbarSelectRow*> rows_;
};

// Does nothing while a select sheet is open already.
void showToolbarSelectSheet(const QWidget* context, const QString& current,
                            std::function<void(QString key)> onPick,
                            QList<ToolbarSelectOption> options, const QString& title);

} // namespace yorb::chat
