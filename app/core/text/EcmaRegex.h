#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <functional>

namespace yorb::text {

// A regular expression with ECMAScript semantics on top of QRegularExpression (PCRE2), which
// differs in a few places that message text hits all the time:
//  - `$` (without the multiline flag) matches only at the very end, never before a final "\n";
//  - `.` matches no line terminator (LF, CR, U+2028, U+2029), not only LF;
//  - `\s`/`\S` use ECMAScript's white-space set (U+00A0, U+FEFF, U+3000, ...), while `\d`, `\w`
//    and `\b` stay ASCII-only;
//  - `\uXXXX` and `\v` mean what they mean in ECMAScript.
// Positions are UTF-16 code units, as in ECMAScript.
class EcmaRegex {
 public:
  enum Flag { noFlags = 0, ignoreCase = 1, multiline = 2, dotAll = 4 };

  EcmaRegex() = default;
  explicit EcmaRegex(QStringView pattern, int flags = noFlags);

  bool isValid() const { return re_.isValid(); }
  QString errorString() const { return re_.errorString(); }
  const QRegularExpression& native() const { return re_; }

  // First match at or after `offset` (look-behind still sees the text before it). A lone
  // surrogate matches as U+FFFD would (PCRE2 refuses ill-formed UTF-16 outright, while
  // ECMAScript matches code units); the match then refers to a repaired copy of the subject.
  QRegularExpressionMatch match(const QString& subject, qsizetype offset = 0) const;
  QRegularExpressionMatch match(QStringView subject, qsizetype offset = 0) const;
  QRegularExpressionMatchIterator globalMatch(const QString& subject, qsizetype offset = 0) const;
  bool test(QStringView subject) const { return match(subject).hasMatch(); }

  // match() for a subject that holds no lone surrogate (for example one made by wellFormed()).
  // It skips the UTF-16 check, which otherwise reads the whole subject on every call: parsers
  // that match at many positions of one long text would turn quadratic.
  QRegularExpressionMatch matchWellFormed(QStringView subject, qsizetype offset = 0) const {
    return re_.match(subject, offset, QRegularExpression::NormalMatch,
                     QRegularExpression::DontCheckSubjectStringMatchOption);
  }

  // `s` with every lone surrogate replaced by U+FFFD; same length, so positions still hold.
  static QString wellFormed(QStringView s);
  static bool isWellFormed(QStringView s) noexcept;

  // String.prototype.replace with a function; `all` is the g flag.
  QString replace(const QString& subject,
                  const std::function<QString(const QRegularExpressionMatch&)>& replacement,
                  bool all = true) const;
  // String.prototype.replace with a template: $&, $1..$99, $<name>, $$, $` and $'.
  QString replace(const QString& subject, QStringView replacementTemplate, bool all = true) const;

  // The PCRE2 pattern that carries the ECMAScript meaning of `pattern`.
  static QString translate(QStringView pattern, int flags);

 private:
  QRegularExpression re_;
};

}  // namespace yorb::text
