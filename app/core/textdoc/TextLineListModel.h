#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <limits>

namespace yorb::core {

// The lines of a large text, split at "\n", one row each: it keeps the text once and only where
// each line starts, so ten megabytes of text become a list without copying every line.
class TextLineListModel : public QAbstractListModel {
  Q_OBJECT
public:
  explicit TextLineListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void setText(QString text);
  // The line at `row` without its "\n" (a "\r" before it stays).
  QString line(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
  QString text_;
  QList<qsizetype> starts_;
};

} // namespace yorb::core
