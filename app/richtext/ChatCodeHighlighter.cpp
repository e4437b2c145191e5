/*
 * Splits one line of code into coloured spans for a named language. The language's entry chooses
 * one of several scanners, which walks the line from left to right and hands each stretch to a
 * shared collector. Stretches without a colour are handed over too, so the tokens cover the line
 * in order and without gaps. Each line is scanned alone: a comment or string left open runs to the
 * line's end and is not carried into the next line.
 */
#include "richtext/ChatCodeHighlighter.h"

#include "richtext/ChatCodeLanguage.h"

namespace yorb::richtext {

namespace {

using Scan = ChatCodeLanguage::Scan;

// The class names given out with the tokens. Sharing these strings spares building one per token,
// and neighbouring tokens are merged by comparing them.
const QString kKeyword = QStringLiteral("keyword");
const QString kType = QStringLiteral("type");
const QString kBuiltIn = QStringLiteral("built_in");
const QString kLiteral = QStringLiteral("literal");
const QString kNumber = QStringLiteral("number");
const QString kString = QStringLiteral("string");
const QString kComment = QStringLiteral("comment");
const QString kMeta = QStringLiteral("meta");
const QString kTitle = QStringLiteral("title");
const QString kVariable = QStringLiteral("variable");
const QString kAttr = QStringLiteral("attr");
const QString kTag = QStringLiteral("tag");
const QString kName = QStringLiteral("name");
const QString kAttribute = QStringLiteral("attribute");
const QString kSymbol = QStringLiteral("symbol");
const QString kAddition = QStringLiteral("addition");
const QString kDeletion = QStringLiteral("deletion");
const QString kSection = QStringLiteral("section");
const QString kBullet = QStringLiteral("bullet");
const QString kQuote = QStringLiteral("quote");
const QString kSelectorTag = QStringLiteral("selector-tag");
const QString kSelectorClass = QStringLiteral("selector-class");
const QString kSelectorId = QStringLiteral("selector-id");
const QString kEmphasis = QStringLiteral("emphasis");
const QString kStrong = QStringLiteral("strong");

// With `dollar` set, "$" counts as a letter of names, for languages that allow it there. Digits
// are accepted by isNameChar but not as a first character.
bool isNameStart(QChar c, bool dollar) {
  return c.isLetter() || c == u'_' || (dollar && c == u'$');
}
bool isNameChar(QChar c, bool dollar) {
  return c.isLetterOrNumber() || c == u'_' || (dollar && c == u'$');
}

// Collects tokens, merging neighbours of one class.
class Tokens {
public:
  explicit Tokens(QStringView line) : line_(line) {}

  // Spans must come in line order, each starting where the last one ended. An empty span is
  // dropped, so callers need not check for one. Merging lets the scanners pass plain text one
  // character at a time and still produce one token; it also joins two strings that touch.
  void add(qsizetype start, qsizetype end, const QString& cls) {
    if (end <= start) return;
    if (!out_.isEmpty()) {
      ChatCodeToken& last = out_.last();
      if (last.className == cls && last.start + last.length == start) {
        last.length += end - start;
        return;
      }
    }
    out_.append({start, end - start, cls});
  }
  // Plain text is a token with an empty class name.
  void plain(qsizetype start, qsizetype end) { add(start, end, QString()); }
  // Moves the list out, so it is the last call on a collector.
  QList<ChatCodeToken> take() { return std::move(out_); }
  QStringView line() const { return line_; }

private:
  QStringView line_;
  QList<ChatCodeToken> out_;
};

// The end of a quoted run starting at `i` (the quote), past the closing quote or at the line's
// end when it stays open; backslash escapes the next character.
qsizetype stringEnd(QStringView s, qsizetype i) {
  const QChar quote = s[i];
  qsizetype j = i + 1;
  while (j < s.size()) {
    if (s[j] == u'\\') {
      // A backslash at the very end of the line carries j past the size. The loop then stops, and
      // the size is returned rather than j.
      j += 2;
      continue;
    }
    if (s[j] == quote) return j + 1;
    ++j;
  }
  return s.size();
}

// Finds the end of a number that starts at `i`, which must be a digit, or a dot before a digit.
// The scan is loose and does not validate: "1.2.3" is one number.
qsizetype numberEnd(QStringView s, qsizetype i) {
  qsizetype j = i;
  if (s[j] == u'0' && j + 1 < s.size() &&
      (s[j + 1] == u'x' || s[j + 1] == u'X' || s[j + 1] == u'b' || s[j + 1] == u'B' ||
       s[j + 1] == u'o' || s[j + 1] == u'O')) {
    // After a base prefix, letters and digits are taken alike, which covers hex digits and
    // suffixes together: "0xFFu" is one number.
    j += 2;
    while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_'))
      ++j;
    return j;
  }
  // An "e" belongs to the number only before a digit or a sign. In "1e-5" the "e-" is stepped over
  // as a pair and the 5 follows; in "2em" the loop stops at the "e" and the suffix loop takes
  // "em".
  while (j < s.size()) {
    const QChar c = s[j];
    if (c.isDigit() || c == u'_' || c == u'.') {
      ++j;
    } else if ((c == u'e' || c == u'E') && j + 1 < s.size() &&
               (s[j + 1].isDigit() || s[j + 1] == u'+' || s[j + 1] == u'-')) {
      j += 2;
    } else {
      break;
    }
  }
  // Suffixes: 10u, 1.5f, 42L, 7i64.
  while (j < s.size() && (s[j].isLetterOrNumber()))
    ++j;
  return j;
}

// The next place of a needle at or after a position that only moves forward along the line: the
// line is searched again only once the position passed what was found, so a line full of openers
// without closers costs one pass instead of one per opener.
class ForwardSearch {
public:
  ForwardSearch(QStringView line, QStringView needle) : line_(line), needle_(needle) {}
  qsizetype from(qsizetype at) {
    // The last answer still holds if the new position lies between the old start and the place
    // found. A failed search holds for every later position, since nothing further along can match
    // either. A position before the old start is searched afresh.
    if (at_ >= 0 && at >= at_ && (found_ < 0 || at <= found_)) return found_;
    at_ = at;
    found_ = line_.indexOf(needle_, at);
    return found_;
  }

private:
  QStringView line_;
  QStringView needle_;
  qsizetype at_ = -1;
  qsizetype found_ = -1;
};

qsizetype skipSpaces(QStringView s, qsizetype i) {
  while (i < s.size() && s[i].isSpace())
    ++i;
  return i;
}

// Scans languages that differ only in word lists and switches. The order of the tests matters:
// comments come before strings, and strings before numbers and names, so that a word inside a
// comment or string is not coloured as a keyword. Every branch must move `i` forward or return, or
// the loop would not end.
void scanGeneric(const ChatCodeLanguage& lang, Tokens& t) {
  const QStringView s = t.line();
  const qsizetype n = s.size();
  qsizetype i = 0;
  const qsizetype first = skipSpaces(s, 0);
  // A directive is recognised only as the first thing on the line and takes all of it, strings and
  // comments included.
  if (lang.preprocessor && first < n && s[first] == u'#') {
    t.plain(0, first);
    t.add(first, n, kMeta);
    return;
  }
  // Set while a name is expected after a declaring keyword.
  bool declaring = false;
  while (i < n) {
    const QChar c = s[i];
    if (c.isSpace()) {
      const qsizetype j = skipSpaces(s, i);
      t.plain(i, j);
      i = j;
      continue;
    }
    bool commented = false;
    // Line prefixes are tested before the block opener, so where a text could start both, the line
    // comment wins.
    for (const QString& prefix : lang.lineComments) {
      if (s.sliced(i).startsWith(prefix)) {
        t.add(i, n, kComment);
        commented = true;
        break;
      }
    }
    if (commented) return;
    if (!lang.blockOpen.isEmpty() && s.sliced(i).startsWith(lang.blockOpen)) {
      const qsizetype close = s.indexOf(lang.blockClose, i + lang.blockOpen.size());
      const qsizetype end = close < 0 ? n : close + lang.blockClose.size();
      t.add(i, end, kComment);
      i = end;
      continue;
    }
    if (lang.quotes.contains(c)) {
      const qsizetype end = stringEnd(s, i);
      // A quoted text followed by a colon, with or without spaces between, is a key: in `"a": "b"`
      // the first is coloured as an attribute and the second as a string.
      const bool key = lang.objectKeys && s.sliced(skipSpaces(s, end)).startsWith(u':');
      t.add(i, end, key ? kAttr : kString);
      i = end;
      continue;
    }
    if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
      const qsizetype end = numberEnd(s, i);
      t.add(i, end, kNumber);
      i = end;
      continue;
    }
    if (lang.decorators && c == u'@' && i + 1 < n && isNameStart(s[i + 1], false)) {
      qsizetype j = i + 1;
      while (j < n && (isNameChar(s[j], false) || s[j] == u'.'))
        ++j;
      t.add(i, j, kMeta);
      i = j;
      continue;
    }
    if (lang.dollarVariables && c == u'$' && i + 1 < n) {
      qsizetype j = i + 1;
      if (s[j] == u'{' || s[j] == u'(') {
        // The variable runs to the first closing bracket; nested brackets are not counted.
        const QChar close = s[j] == u'{' ? u'}' : u')';
        const qsizetype k = s.indexOf(close, j);
        j = k < 0 ? n : k + 1;
      } else {
        while (j < n && isNameChar(s[j], false))
          ++j;
        // No name followed the "$", so one of the special single-character variables may: "$?" or
        // "$$".
        if (j == i + 1 && j < n &&
            (s[j] == u'@' || s[j] == u'#' || s[j] == u'?' || s[j] == u'!' || s[j] == u'$' ||
             s[j] == u'*'))
          ++j;
      }
      // A "$" with nothing usable behind it is not a variable. It falls through to the name test,
      // which takes it where "$" may be part of a name.
      if (j > i + 1) {
        t.add(i, j, kVariable);
        i = j;
        continue;
      }
    }
    if (isNameStart(c, lang.dollarInNames)) {
      qsizetype j = i + 1;
      while (j < n && isNameChar(s[j], lang.dollarInNames))
        ++j;
      // Python's f"...", r'...': the prefix belongs to the string.
      if (j < n && lang.quotes.contains(s[j]) && j - i <= 2 && !lang.stringPrefixes.isEmpty()) {
        // Every letter before the quote must be a known prefix letter. Otherwise the word is
        // looked up as usual and the quote starts a string of its own on the next pass.
        bool prefix = true;
        for (qsizetype k = i; k < j; ++k)
          prefix = prefix && lang.stringPrefixes.contains(s[k]);
        if (prefix) {
          const qsizetype end = stringEnd(s, j);
          t.add(i, end, kString);
          i = end;
          continue;
        }
      }
      const QString word = s.sliced(i, j - i).toString();
      const QString key = lang.caseInsensitive ? word.toLower() : word;
      // The first list that holds the word wins, so a word in both the keywords and the types is a
      // keyword. With "class" as a declarator, "class Foo" sets `declaring` at the first word and
      // makes "Foo" the title. Spaces and punctuation leave the flag set; the next word uses it
      // up, unless that is another declarator.
      if (lang.keywords.contains(key)) {
        t.add(i, j, kKeyword);
        declaring = lang.declarators.contains(key);
      } else if (lang.literals.contains(key)) {
        t.add(i, j, kLiteral);
        declaring = false;
      } else if (lang.types.contains(key)) {
        t.add(i, j, kType);
        declaring = false;
      } else if (lang.builtins.contains(key)) {
        t.add(i, j, kBuiltIn);
        declaring = false;
      } else if (declaring) {
        t.add(i, j, kTitle);
        declaring = false;
      } else {
        t.plain(i, j);
      }
      i = j;
      continue;
    }
    t.plain(i, i + 1);
    ++i;
  }
}

// Colours comments, tags and entities; the text between them stays plain.
void scanMarkup(Tokens& t) {
  const QStringView s = t.line();
  const qsizetype n = s.size();
  qsizetype i = 0;
  while (i < n) {
    if (s.sliced(i).startsWith(u"<!--")) {
      const qsizetype close = s.indexOf(u"-->", i + 4);
      const qsizetype end = close < 0 ? n : close + 3;
      t.add(i, end, kComment);
      i = end;
      continue;
    }
    if (s[i] == u'<' && i + 1 < n &&
        (s[i + 1] == u'/' || s[i + 1] == u'!' || s[i + 1] == u'?' || s[i + 1].isLetter())) {
      // The tag: "<", the name, attributes with their values, up to ">".
      qsizetype j = i + 1;
      // The slash or mark is coloured together with the "<". A name may be missing after it, in
      // which case the empty span is dropped.
      if (s[j] == u'/' || s[j] == u'!' || s[j] == u'?') ++j;
      qsizetype nameEnd = j;
      while (nameEnd < n && (s[nameEnd].isLetterOrNumber() || s[nameEnd] == u'-' ||
                             s[nameEnd] == u':' || s[nameEnd] == u'_' || s[nameEnd] == u'.'))
        ++nameEnd;
      t.add(i, j, kTag);
      t.add(j, nameEnd, kName);
      j = nameEnd;
      // Quoted values are consumed whole, so a ">" inside quotes does not end the tag. For `<a
      // href="x">` the spans are "<" tag, "a" name, a plain space, "href" attribute, "=" tag, the
      // quoted string and ">" tag.
      while (j < n && s[j] != u'>') {
        if (s[j] == u'"' || s[j] == u'\'') {
          const qsizetype end = stringEnd(s, j);
          t.add(j, end, kString);
          j = end;
        } else if (s[j].isLetter()) {
          qsizetype k = j;
          while (k < n && (s[k].isLetterOrNumber() || s[k] == u'-' || s[k] == u':' || s[k] == u'_'))
            ++k;
          t.add(j, k, kAttr);
          j = k;
        } else if (s[j].isSpace()) {
          t.plain(j, j + 1);
          ++j;
        } else {
          t.add(j, j + 1, kTag);
          ++j;
        }
      }
      // False when the tag is still open at the line's end; there is no ">" to add then.
      if (j < n) {
        t.add(j, j + 1, kTag);
        ++j;
      }
      i = j;
      continue;
    }
    if (s[i] == u'&') {
      // An entity: "&", a short name or number, ";".
      qsizetype j = i + 1;
      // Takes at most ten characters after the "&", which keeps a stray one from scanning far
      // ahead. "&amp;" is one symbol, while the "&" of "a & b" stays plain.
      while (j < n && j - i <= 10 && (s[j].isLetterOrNumber() || s[j] == u'#'))
        ++j;
      if (j > i + 1 && j < n && s[j] == u';') {
        t.add(i, j + 1, kSymbol);
        i = j + 1;
        continue;
      }
    }
    t.plain(i, i + 1);
    ++i;
  }
}

void scanCss(Tokens& t) {
  const QStringView s = t.line();
  const qsizetype n = s.size();
  // A declaration line holds "property: value"; anything else is a selector line.
  const qsizetype colon = s.indexOf(u':');
  const qsizetype brace = s.indexOf(u'{');
  // The colon alone does not decide, as selectors have them too. "color: red;" is a declaration.
  // "a:hover {" has no semicolon, and in "a { color: red; }" the brace comes before the colon, so
  // both are scanned as selector lines. A leading "&" marks a nested selector.
  const bool declaration = colon >= 0 && (brace < 0 || colon < brace) &&
                           !s.trimmed().startsWith(u'&') && s.indexOf(u';') != -1;
  qsizetype i = 0;
  bool value = false;
  while (i < n) {
    const QChar c = s[i];
    if (s.sliced(i).startsWith(u"/*")) {
      const qsizetype close = s.indexOf(u"*/", i + 2);
      const qsizetype end = close < 0 ? n : close + 2;
      t.add(i, end, kComment);
      i = end;
      continue;
    }
    if (s.sliced(i).startsWith(u"//")) {
      t.add(i, n, kComment);
      return;
    }
    if (c == u'"' || c == u'\'') {
      const qsizetype end = stringEnd(s, i);
      t.add(i, end, kString);
      i = end;
      continue;
    }
    // Only words before the colon are property names; letters of the value fall through to plain
    // text.
    if (declaration && !value && (c.isLetter() || c == u'-')) {
      qsizetype j = i;
      while (j < n && (s[j].isLetterOrNumber() || s[j] == u'-'))
        ++j;
      t.add(i, j, kAttribute);
      i = j;
      continue;
    }
    // Switched back at each semicolon, so that in "margin: 0; color: red;" the word "color" is
    // again a property.
    if (declaration && c == u':') value = true;
    if (declaration && c == u';') value = false;
    // Units and hex colours belong to the number: "10px", "50%" and "#fff" are one token each.
    if (value && (c.isDigit() || (c == u'#' && i + 1 < n && s[i + 1].isLetterOrNumber()))) {
      qsizetype j = i + 1;
      while (j < n && (s[j].isLetterOrNumber() || s[j] == u'.' || s[j] == u'%'))
        ++j;
      t.add(i, j, kNumber);
      i = j;
      continue;
    }
    // "." and "#" mean a class or an id only on selector lines; in a value "#" starts a colour.
    if (!declaration && (c == u'.' || c == u'#') && i + 1 < n && isNameStart(s[i + 1], false)) {
      qsizetype j = i + 1;
      while (j < n && (isNameChar(s[j], false) || s[j] == u'-'))
        ++j;
      t.add(i, j, c == u'.' ? kSelectorClass : kSelectorId);
      i = j;
      continue;
    }
    if (!declaration && c.isLetter()) {
      qsizetype j = i;
      while (j < n && (s[j].isLetterOrNumber() || s[j] == u'-'))
        ++j;
      t.add(i, j, kSelectorTag);
      i = j;
      continue;
    }
    if (c == u'@') {
      qsizetype j = i + 1;
      while (j < n && (s[j].isLetterOrNumber() || s[j] == u'-'))
        ++j;
      t.add(i, j, kKeyword);
      i = j;
      continue;
    }
    t.plain(i, i + 1);
    ++i;
  }
}

void scanDiff(Tokens& t) {
  const QStringView s = t.line();
  // File headers are tested first, because "+++" and "---" would also match the single-character
  // tests below.
  if (s.startsWith(u"+++") || s.startsWith(u"---") || s.startsWith(u"@@") ||
      s.startsWith(u"diff ") || s.startsWith(u"index "))
    t.add(0, s.size(), kMeta);
  else if (s.startsWith(u'+') || s.startsWith(u'>'))
    t.add(0, s.size(), kAddition);
  else if (s.startsWith(u'-') || s.startsWith(u'<'))
    t.add(0, s.size(), kDeletion);
  else
    t.plain(0, s.size());
}

// Scans from `i` to the end of the line; the caller has already added what comes before.
void scanValue(Tokens& t, qsizetype i) {
  const QStringView s = t.line();
  const qsizetype n = s.size();
  while (i < n) {
    const QChar c = s[i];
    // "#" starts a comment only at the line's start or after a space, so the one in "a#b" is part
    // of the text.
    if (c == u'#' && (i == 0 || s[i - 1].isSpace())) {
      t.add(i, n, kComment);
      return;
    }
    if (c == u'"' || c == u'\'') {
      const qsizetype end = stringEnd(s, i);
      t.add(i, end, kString);
      i = end;
      continue;
    }
    const bool negative = c == u'-' && i + 1 < n && s[i + 1].isDigit();
    if ((c.isDigit() || negative) && (i == 0 || !s[i - 1].isLetter())) {
      // The digit scan must begin behind the minus: started on it, it would return the same
      // position and the loop would stand still. The token itself begins at `i` and keeps the
      // sign, so "-5" is one number.
      const qsizetype end = numberEnd(s, negative ? i + 1 : i);
      t.add(i, end, kNumber);
      i = end;
      continue;
    }
    if (c.isLetter()) {
      qsizetype j = i;
      while (j < n && isNameChar(s[j], false))
        ++j;
      const QStringView word = s.sliced(i, j - i);
      static const QSet<QString> kLiterals{QStringLiteral("true"),  QStringLiteral("false"),
                                           QStringLiteral("null"),  QStringLiteral("yes"),
                                           QStringLiteral("no"),    QStringLiteral("on"),
                                           QStringLiteral("off"),   QStringLiteral("True"),
                                           QStringLiteral("False"), QStringLiteral("None")};
      t.add(i, j, kLiterals.contains(word.toString()) ? kLiteral : QString());
      i = j;
      continue;
    }
    t.plain(i, i + 1);
    ++i;
  }
}

// Handles lines of the "key: value" and "key = value" kind, with sections and list items. The
// start of the line decides its form, and scanValue colours what is left.
void scanKeyValue(Tokens& t) {
  const QStringView s = t.line();
  const qsizetype n = s.size();
  qsizetype i = skipSpaces(s, 0);
  t.plain(0, i);
  if (i >= n) return;
  if (s[i] == u'#' || s[i] == u';') {
    t.add(i, n, kComment);
    return;
  }
  if (s[i] == u'[') {
    // The last bracket is used so that a doubled header such as "[[a]]" is one section. What
    // follows it is still scanned, which finds a trailing comment.
    const qsizetype close = s.lastIndexOf(u']');
    if (close > i) {
      t.add(i, close + 1, kSection);
      scanValue(t, close + 1);
      return;
    }
  }
  // Only the dash is the bullet. The rest is read as a line of its own, so "- name: x" still gets
  // "name" as its key.
  if (s.sliced(i).startsWith(u"- ") || s.sliced(i) == u"-") {
    t.add(i, i + 1, kBullet);
    i += 1;
  }
  if (s.sliced(i).startsWith(u"---") && i == 0) {
    t.add(0, n, kMeta);
    return;
  }
  // A key: up to the first ":" or "=" outside quotes.
  qsizetype j = skipSpaces(s, i);
  t.plain(i, j);
  qsizetype k = j;
  // Stopping at a quote or "#" keeps a separator inside a string or comment from making a key. For
  // `"a": 1` the scan stops at once, k equals j, and the whole text goes to scanValue, where "a"
  // becomes a string.
  while (k < n && s[k] != u':' && s[k] != u'=' && s[k] != u'"' && s[k] != u'\'' && s[k] != u'#')
    ++k;
  if (k < n && (s[k] == u':' || s[k] == u'=') && k > j) {
    t.add(j, k, kAttr);
    scanValue(t, k);
    return;
  }
  scanValue(t, j);
}

// Headings, quotes and fences take the whole line. Other lines may begin with a bullet or a
// number, and then go through the inline scan.
void scanMarkdownLine(Tokens& t) {
  const QStringView s = t.line();
  const qsizetype n = s.size();
  const qsizetype i = skipSpaces(s, 0);
  t.plain(0, i);
  const QStringView rest = s.sliced(i);
  if (rest.startsWith(u'#')) {
    t.add(i, n, kSection);
    return;
  }
  if (rest.startsWith(u'>')) {
    t.add(i, n, kQuote);
    return;
  }
  if (rest.startsWith(u"```") || rest.startsWith(u"~~~")) {
    t.add(i, n, kMeta);
    return;
  }
  qsizetype j = i;
  if (rest.startsWith(u"- ") || rest.startsWith(u"* ") || rest.startsWith(u"+ ")) {
    t.add(i, i + 1, kBullet);
    j = i + 1;
  } else {
    qsizetype d = i;
    while (d < n && s[d].isDigit())
      ++d;
    // Digits count as a list number only before "." or ")": "12. x" gives the bullet "12.", while
    // "12 x" stays text.
    if (d > i && d < n && (s[d] == u'.' || s[d] == u')')) {
      t.add(i, d + 1, kBullet);
      j = d + 1;
    }
  }
  // One search per marker, as each remembers its own last result: the first index picks "*" or
  // "_", the second the single or double form.
  ForwardSearch emphasis[2][2] = {{{s, u"*"}, {s, u"**"}}, {{s, u"_"}, {s, u"__"}}};
  ForwardSearch linkMiddle(s, u"](");
  ForwardSearch linkEnd(s, u")");
  while (j < n) {
    const QChar c = s[j];
    if (c == u'`') {
      const qsizetype close = s.indexOf(u'`', j + 1);
      const qsizetype end = close < 0 ? n : close + 1;
      t.add(j, end, kString);
      j = end;
      continue;
    }
    if ((c == u'*' || c == u'_') && j + 1 < n) {
      const bool strong = s[j + 1] == c;
      const qsizetype width = strong ? 2 : 1;
      const qsizetype close = emphasis[c == u'_'][strong].from(j + width);
      // Demands at least one character between the markers, and also turns down a failed search.
      // In "**a*" no closing "**" exists, so the first star is plain; the next pass starts at the
      // second star and finds "*a*".
      if (close > j + width) {
        const qsizetype end = close + width;
        t.add(j, end, strong ? kStrong : kEmphasis);
        j = end;
        continue;
      }
    }
    if (c == u'[') {
      // The closing bracket is looked for only behind the "](" that was found. In "[a](b)" the
      // middle is at 2 and the end at 5, so "[a]" is coloured as a string and "(b)" as a link.
      const qsizetype mid = linkMiddle.from(j);
      const qsizetype close = mid < 0 ? -1 : linkEnd.from(mid);
      if (close > 0) {
        t.add(j, mid + 1, kString);
        t.add(mid + 1, close + 1, QStringLiteral("link"));
        j = close + 1;
        continue;
      }
    }
    t.plain(j, j + 1);
    ++j;
  }
}

} // namespace

const ChatCodeLanguage* ChatCodeHighlighter::find(QStringView name) {
  // The name is trimmed and lowered before the lookup, so "  JSON " and "json" ask for the same
  // key.
  const QString key = name.trimmed().toString().toLower();
  if (key.isEmpty()) return nullptr;
  return chatCodeLanguages().value(key, nullptr);
}

// No value means the language is unknown, which differs from the empty list that an empty line
// gives. Token positions count UTF-16 units from the start of `line`, whose text must stay alive
// during the call.
std::optional<QList<ChatCodeToken>> ChatCodeHighlighter::highlightLine(QStringView line,
                                                                       QStringView language) {
  const ChatCodeLanguage* lang = find(language);
  if (!lang) return std::nullopt;
  Tokens tokens(line);
  switch (lang->scan) {
  case Scan::generic:
    scanGeneric(*lang, tokens);
    break;
  case Scan::markup:
    scanMarkup(tokens);
    break;
  case Scan::css:
    scanCss(tokens);
    break;
  case Scan::diff:
    scanDiff(tokens);
    break;
  case Scan::keyValue:
    scanKeyValue(tokens);
    break;
  case Scan::markdown:
    scanMarkdownLine(tokens);
    break;
  case Scan::plain:
    // A known language without colouring still gives a token for its text, so callers can treat it
    // like the others.
    tokens.plain(0, line.size());
    break;
  }
  return tokens.take();
}

} // namespace yorb::richtext
