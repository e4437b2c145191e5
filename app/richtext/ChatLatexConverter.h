#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace yorb::richtext {

class LatexBraceIndex;

// Converts LaTeX document lines into Markdown lines: sections into headings, list environments
// into lists, quote environments into block quotes, the title block, style commands into
// emphasis, links into Markdown links; preamble lines vanish and mathematics passes untouched.
// Constant and stateless apart from the clock it reads for \today.
class ChatLatexConverter {
public:
  using DateSource = std::function<QDate()>;

  // Reads the local calendar date for \today unless `today` is given.
  explicit ChatLatexConverter(DateSource today = {});

  QString convertDocument(QStringView text) const;
  QString convertInline(QStringView s) const;

  // The content of the braced argument of `\name` when the whole line is that command (a
  // trailing comment allowed).
  static std::optional<QString> commandArgument(QStringView line, QStringView name);
  // A command line as a bold name with its arguments; an empty text for a line break; none for
  // the commands the document structure handles and for lines that are no command.
  std::optional<QString> commandLine(QStringView line) const;

private:
  QString todayText() const;
  QString convertInlineRange(QStringView s, const LatexBraceIndex& braces, qsizetype from,
                             qsizetype to, int depth) const;

  DateSource today_;
};

} // namespace yorb::richtext
