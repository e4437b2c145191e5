/*
 * Splits a text into list rows by recording where each line starts; a row's string is cut out only
 * when data() or line() asks for it.
 */
#include "core/textdoc/TextLineListModel.h"

namespace yorb::core {

void TextLineListModel::setText(QString text) {
  beginResetModel();
  text_ = std::move(text);
  starts_.clear();
  // Row 0 exists even for an empty text, and "a\n" gives starts 0 and 2, so its last row is empty.
  starts_.append(0);
  const QChar* d = text_.constData();
  for (qsizetype i = 0, n = text_.size(); i < n; ++i)
    if (d[i] == u'\n') starts_.append(i + 1);
  endResetModel();
}

QString TextLineListModel::line(int row) const {
  if (row < 0 || row >= starts_.size()) return QString();
  const qsizetype from = starts_[row];
  const qsizetype to = row + 1 < starts_.size() ? starts_[row + 1] - 1 : text_.size();
  return text_.mid(from, to - from);
}

int TextLineListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return int(qMin<qsizetype>(starts_.size(), std::numeric_limits<int>::max()));
}

QVariant TextLineListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return line(index.row());
}

} // namespace yorb::core
