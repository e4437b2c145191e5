#pragma once

// Helpers shared by the diagram kind tests: typed parsing and random lines for checking the
// hand-written matchers against the regular expressions they stand for.

#include "diagrams/parse/MermaidParser.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <memory>

namespace yorb::diagrams::testing {

// The model of `text` as T, or null with the error (or a kind mismatch) in `error`.
template <class T> std::shared_ptr<const T> parseAs(const QString& text, QString* error = nullptr) {
  const ChatMermaidParseResult r = MermaidParser::parse(text);
  if (error) *error = r.error().value_or(QString());
  if (!r.as<T>()) {
    if (error && r.ok()) *error = QStringLiteral("parsed as another kind");
    return nullptr;
  }
  return std::static_pointer_cast<const T>(r.diagram());
}

// The error text of `text`, or "<ok>" when it parses.
inline QString errorOf(const QString& text) {
  return MermaidParser::parse(text).error().value_or(QStringLiteral("<ok>"));
}

// Random strings of up to `maxPieces` pieces drawn from `pieces`, the same every run.
class RandomLines {
public:
  RandomLines(QStringList pieces, int maxPieces, quint32 seed = 7)
      : pieces_(std::move(pieces)), maxPieces_(maxPieces), random_(seed) {}

  QString next() {
    const int count = int(random_.bounded(maxPieces_ + 1));
    QString s;
    for (int i = 0; i < count; ++i)
      s += pieces_[int(random_.bounded(int(pieces_.size())))];
    return s;
  }

private:
  QStringList pieces_;
  int maxPieces_;
  QRandomGenerator random_;
};

} // namespace yorb::diagrams::testing
