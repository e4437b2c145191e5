#pragma once

// The rules of one language of the code highlighter: the word lists and the shapes of comments,
// strings and names it knows. The table of languages is ChatCodeLanguages.cpp.

#include <QSet>
#include <QString>
#include <QStringList>

namespace yorb::richtext {

class ChatCodeLanguage {
public:
  enum class Scan {
    generic,  // C-like: words, numbers, strings, comments
    markup,   // HTML and XML: tags, attributes, entities, comments
    css,      // selectors, properties, values
    diff,     // whole lines: additions, deletions, hunks
    keyValue, // YAML, TOML, INI: keys, sections, values
    markdown, // headings, bullets, quotes, code
    plain,    // known, nothing coloured
  };

  Scan scan = Scan::generic;
  QSet<QString> keywords;
  QSet<QString> types;
  QSet<QString> builtins;
  QSet<QString> literals;
  // A word after one of these names what it declares ("title").
  QSet<QString> declarators;
  QStringList lineComments;
  QString blockOpen;
  QString blockClose;
  QString quotes = QStringLiteral("\"'");
  // Letters that may stand right before a quote and belong to the string (Python's f"", r"").
  QString stringPrefixes;
  bool caseInsensitive = false;
  bool preprocessor = false;    // "#" opening a line: a directive ("meta")
  bool decorators = false;      // "@name": "meta"
  bool dollarVariables = false; // "$name", "${...}", "$(...)": "variable"
  bool objectKeys = false;      // a string before ":" is a key ("attr")
  bool dollarInNames = false;   // "$" may be part of a name (JavaScript)
};

// Language name or alias (lower case) to its rules.
const QHash<QString, const ChatCodeLanguage*>& chatCodeLanguages();

} // namespace yorb::richtext
