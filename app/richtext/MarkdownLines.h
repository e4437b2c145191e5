#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace yorb::richtext {

// The lines of a text, cut at LF only; a text of n LFs has n + 1 lines. Views point into `text`.
inline QList<QStringView> splitLines(QStringView text) {
  QList<QStringView> lines;
  lines.reserve(text.count(u'\n') + 1);
  qsizetype from = 0;
  for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', from)) {
    lines.append(text.sliced(from, at - from));
    from = at + 1;
  }
  lines.append(text.sliced(from));
  return lines;
}
QList<QStringView> splitLines(const QString&& text) = delete;

template <typename Lines> QString joinLines(const Lines& lines) {
  qsizetype size = 0;
  for (const auto& l : lines)
    size += l.size() + 1;
  QString out;
  out.reserve(size);
  bool first = true;
  for (const auto& l : lines) {
    if (!first) out += u'\n';
    out += l;
    first = false;
  }
  return out;
}

// Builds a text line by line (LF between lines) without a string per line.
class LineWriter {
public:
  explicit LineWriter(qsizetype reserve = 0) { text_.reserve(reserve); }
  LineWriter& operator<<(QStringView line) {
    if (lines_++ > 0) text_ += u'\n';
    text_ += line;
    return *this;
  }
  LineWriter& operator<<(const QString& line) { return *this << QStringView(line); }
  LineWriter& operator<<(const QStringList& lines) {
    for (const QString& l : lines)
      *this << QStringView(l);
    return *this;
  }
  QString take() { return std::move(text_); }

private:
  QString text_;
  qsizetype lines_ = 0;
};

// Rewrites some lines of a text (views from splitLines of it) and copies nothing until the
// first line changes, since most texts need no repair.
class LineRewriter {
public:
  explicit LineRewriter(const QString& text) : text_(text) {}
  void keep(QStringView line) {
    if (changed_) startLine() += line;
  }
  // The output, positioned where `line` goes; the caller appends its replacement.
  QString& replace(QStringView line) {
    begin(line);
    return startLine();
  }
  void replace(QStringView line, const QStringList& lines) {
    begin(line);
    for (const QString& l : lines)
      startLine() += l;
  }
  void drop(QStringView line) { begin(line); }
  QString result() const { return changed_ ? out_ : text_; }

private:
  void begin(QStringView line) {
    if (changed_) return;
    changed_ = true;
    out_.reserve(text_.size() + text_.size() / 8 + 16);
    const qsizetype offset = line.data() - text_.constData();
    if (offset > 0) {
      out_.append(text_.constData(), offset - 1); // without the LF before `line`
      hasLines_ = true;
    }
  }
  QString& startLine() {
    if (hasLines_) out_ += u'\n';
    hasLines_ = true;
    return out_;
  }

  const QString& text_;
  QString out_;
  bool changed_ = false;
  bool hasLines_ = false;
};

// Concatenation of strings, views and characters (Qt 6.4 has no QString + QStringView).
template <typename... Parts> QString concat(const Parts&... parts) {
  QString out;
  ((out += parts), ...);
  return out;
}

} // namespace yorb::richtext
