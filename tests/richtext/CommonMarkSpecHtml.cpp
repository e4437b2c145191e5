/*
 * Turns a parsed Markdown tree into HTML and brings HTML into one canonical form, so that two
 * renderings can be compared as strings. Writer walks the tree recursively and appends to one
 * buffer, placing line breaks around block tags. Normalizer scans its input once from left to
 * right; run() picks a handler by the next character, and each handler appends to out_ and moves
 * i_ past what it used. What a piece of text loses at its ends depends on the tag before it, which
 * the handlers pass on through last_, lastTag_ and inPre_.
 */
#include "CommonMarkSpecHtml.h"

#include "richtext/MarkdownHtmlEntities.h"
#include "richtext/MarkdownText.h"

#include <QSet>

#include <algorithm>
#include <cctype>
#include <vector>

namespace yorb::richtext::testing {

namespace {

bool isBlockTag(const QString& tag) {
  static const QSet<QString> tags{"p",          "h1",    "h2", "h3", "h4",  "h5",     "h6",
                                  "blockquote", "ul",    "ol", "li", "pre", "hr",     "table",
                                  "thead",      "tbody", "tr", "th", "td",  "section"};
  return tags.contains(tag);
}

// Containers that also get a line break after the opening and before the closing tag. All of them
// are block tags as well. "li" is missing on purpose of layout: a tight item stays on one line,
// and a loose one gets its breaks from the "p" inside it.
bool breaksInside(const QString& tag) {
  static const QSet<QString> tags{"blockquote", "ul",    "ol", "table",
                                  "thead",      "tbody", "tr", "section"};
  return tags.contains(tag);
}

bool isVoid(const QString& tag) {
  return tag == u"hr" || tag == u"br" || tag == u"img" || tag == u"input";
}

// Collects the output in one string. A blockquote holding a paragraph "a" comes out as the opening
// tag, a line break, the paragraph on its own line, and the closing tag on the next. The paragraph
// and the container both ask for a break between them, yet cr() writes just one.
class Writer {
public:
  void nodes(const MarkdownElement::Children& list) {
    for (const MarkdownElement& n : list)
      node(n);
  }
  QString take() { return std::move(out_); }

private:
  void cr() {
    // Adds a break only where none is, so neighbouring blocks can each ask for one without making
    // blank lines, and the output does not start with one.
    if (!out_.isEmpty() && !out_.endsWith(u'\n')) out_ += u'\n';
  }
  void node(const MarkdownElement& n) {
    if (n.isText()) {
      if (n.isBlockHtml()) cr();
      // Text is written as it stands, without escaping, unlike the attribute values below.
      out_ += n.textValue();
      if (n.isBlockHtml()) cr();
      return;
    }
    if (!n.isElement()) return;
    const bool block = isBlockTag(n.tag());
    if (block) cr();
    out_ += u'<' + n.tag();
    for (const auto& [name, value] : n.attributes())
      out_ += u' ' + name + QStringLiteral("=\"") + mdtext::escapedHtml(value) + u'"';
    // Void tags end here, before their children and a closing tag. Of these only "hr" is also a
    // block tag and takes a line break after it.
    if (isVoid(n.tag())) {
      out_ += QStringLiteral(" />");
      if (block) cr();
      return;
    }
    out_ += u'>';
    if (breaksInside(n.tag())) cr();
    nodes(n.children());
    if (breaksInside(n.tag())) cr();
    out_ += QStringLiteral("</") + n.tag() + u'>';
    if (block) cr();
  }
  QString out_;
};

} // namespace

QString commonMarkHtml(const MarkdownElement::Children& nodes) {
  Writer w;
  w.nodes(nodes);
  QString html = w.take();
  // An empty tree stays an empty string instead of becoming a lone line break.
  if (!html.isEmpty() && !html.endsWith(u'\n')) html += u'\n';
  return html;
}

namespace {

// The HTML 4 entity names, the only ones the reference normalisation decodes in text.
const QSet<QString>& html4EntityNames() {
  static const QSet<QString> names = [] {
    QSet<QString> out;
    // Three lists, each glued together from adjacent literals. Every literal that is continued
    // must end in a blank, or the last name of one line merges with the first of the next. Names
    // are case-sensitive: "dagger" and "Dagger" are two entries.
    for (const char* list :
         {"nbsp iexcl cent pound curren yen brvbar sect uml copy ordf laquo not shy reg macr deg "
          "plusmn sup2 sup3 acute micro para middot cedil sup1 ordm raquo frac14 frac12 frac34 "
          "iquest Agrave Aacute Acirc Atilde Auml Aring AElig Ccedil Egrave Eacute Ecirc Euml "
          "Igrave Iacute Icirc Iuml ETH Ntilde Ograve Oacute Ocirc Otilde Ouml times Oslash Ugrave "
          "Uacute Ucirc Uuml Yacute THORN szlig agrave aacute acirc atilde auml aring aelig ccedil "
          "egrave eacute ecirc euml igrave iacute icirc iuml eth ntilde ograve oacute ocirc otilde "
          "ouml divide oslash ugrave uacute ucirc uuml yacute thorn yuml",
          "fnof Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa Lambda Mu Nu Xi Omicron "
          "Pi "
          "Rho Sigma Tau Upsilon Phi Chi Psi Omega alpha beta gamma delta epsilon zeta eta theta "
          "iota kappa lambda mu nu xi omicron pi rho sigmaf sigma tau upsilon phi chi psi omega "
          "thetasym upsih piv bull hellip prime Prime oline frasl weierp image real trade alefsym "
          "larr uarr rarr darr harr crarr lArr uArr rArr dArr hArr forall part exist empty nabla "
          "isin notin ni prod sum minus lowast radic prop infin ang and or cap cup int there4 sim "
          "cong asymp ne equiv le ge sub sup nsub sube supe oplus otimes perp sdot lceil rceil "
          "lfloor rfloor lang rang loz spades clubs hearts diams",
          "quot amp lt gt OElig oelig Scaron scaron Yuml circ tilde ensp emsp thinsp zwnj zwj lrm "
          "rlm ndash mdash lsquo rsquo sbquo ldquo rdquo bdquo dagger Dagger permil lsaquo rsaquo "
          "euro"})
      for (const QString& name : QString::fromLatin1(list).split(u' '))
        out.insert(name);
    return out;
  }();
  return names;
}

// White space as the normalisation's string methods and patterns see it.
bool isSpace(QChar c) {
  const char16_t u = c.unicode();
  // Includes 0x1C to 0x1F, which QChar::isSpace() does not accept. The same set also separates tag
  // names and attributes below.
  return (u >= 0x09 && u <= 0x0D) || (u >= 0x1C && u <= 0x20) || u == 0x85 || u == 0xA0 ||
         u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F ||
         u == 0x205F || u == 0x3000;
}

void stripStart(QString& s) {
  qsizetype i = 0;
  while (i < s.size() && isSpace(s[i]))
    ++i;
  s.remove(0, i);
}
void stripEnd(QString& s) {
  qsizetype n = s.size();
  while (n > 0 && isSpace(s[n - 1]))
    --n;
  s.truncate(n);
}

bool isNormalizedBlockTag(const QString& tag) {
  static const QSet<QString> tags{
      "article", "header", "aside",    "hgroup", "blockquote", "hr",       "iframe",  "body",
      "li",      "map",    "button",   "object", "canvas",     "ol",       "caption", "output",
      "col",     "p",      "colgroup", "pre",    "dd",         "progress", "dl",      "section",
      "dt",      "table",  "tbody",    "embed",  "textarea",   "fieldset", "tfoot",   "figcaption",
      "th",      "figure", "thead",    "footer", "tr",         "form",     "ul",      "h1",
      "h2",      "h3",     "h4",       "h5",     "h6",         "video",    "script",  "style"};
  return tags.contains(tag);
}

bool isAsciiAlnum(QChar c) {
  // isLetterOrNumber() accepts letters of other scripts too, hence the bound.
  return c.unicode() < 0x80 && c.isLetterOrNumber();
}

// The reference test suite's HTML normaliser: a tokenizer of start and end tags, comments,
// declarations, processing instructions, character data and references, writing every piece in
// one canonical form.
class Normalizer {
public:
  explicit Normalizer(const QString& html) : s_(html) {}

  QString run() {
    while (i_ < s_.size()) {
      // Tested before the general "<" case, because markup() would take the section for a
      // declaration and end it at the first ">", even one inside the data.
      if (s_.sliced(i_).startsWith(u"<![CDATA[")) {
        const qsizetype end = s_.indexOf(u"]]>", i_);
        const qsizetype stop = end < 0 ? s_.size() : end + 3;
        out_ += s_.sliced(i_, stop - i_);
        i_ = stop;
      } else if (s_[i_] == u'<') {
        markup();
      } else if (s_[i_] == u'&') {
        reference();
      } else {
        qsizetype j = i_;
        while (j < s_.size() && s_[j] != u'<' && s_[j] != u'&')
          ++j;
        data(s_.sliced(i_, j - i_));
        i_ = j;
      }
    }
    return out_;
  }

private:
  // What was written last. Only a tag makes the following text lose white space at its ends, so
  // after a reference or a comment the text keeps its blank: in "<p>&amp;  b" the two blanks
  // shrink to one but do not vanish.
  enum class Last { startTag, endTag, data, other };

  void data(QString d) {
    const bool afterTag = last_ == Last::startTag || last_ == Last::endTag;
    const bool afterBlockTag = afterTag && isNormalizedBlockTag(lastTag_);
    // Line breaks after "br" go before the collapsing below, which would otherwise turn them into
    // a blank.
    if (afterTag && lastTag_ == u"br")
      while (d.startsWith(u'\n'))
        d.remove(0, 1);
    if (!inPre_) {
      QString collapsed;
      for (qsizetype k = 0; k < d.size(); ++k) {
        if (!isSpace(d[k])) {
          collapsed += d[k];
          continue;
        }
        collapsed += u' ';
        while (k + 1 < d.size() && isSpace(d[k + 1]))
          ++k;
      }
      d = collapsed;
    }
    // After an opening block tag only the start is trimmed, since inline content may follow the
    // text; after a closing one both ends go. For "<p> a  b </p>" the text is collapsed to " a b
    // ", loses its first blank here, and its last one when endTag() trims out_.
    if (afterBlockTag && !inPre_) {
      stripStart(d);
      if (last_ == Last::endTag) stripEnd(d);
    }
    out_ += d;
    last_ = Last::data;
  }

  void character(const QString& c, QStringView written) {
    // A null string means the reference could not be resolved, and its written form is kept. The
    // state becomes "other" in both cases.
    if (c.isNull())
      out_ += written;
    else
      out_ += escapedHtml(c);
    last_ = Last::other;
  }

  static QString escapedHtml(const QString& c) {
    // Here c is one whole decoded reference, so comparing it with single characters is enough.
    if (c == u"<") return QStringLiteral("&lt;");
    if (c == u">") return QStringLiteral("&gt;");
    if (c == u"&") return QStringLiteral("&amp;");
    if (c == u"\"") return QStringLiteral("&quot;");
    return c;
  }

  // "&#123;", "&#x1F;" or "&name" followed by a character that cannot continue it; a ";" after
  // it is part of it.
  void reference() {
    const QStringView rest = QStringView(s_).sliced(i_);
    if (rest.startsWith(u"&#")) {
      qsizetype j = 2;
      const bool hex = j < rest.size() && (rest[j] == u'x' || rest[j] == u'X');
      if (hex) ++j;
      const qsizetype from = j;
      while (j < rest.size() && (hex ? isxdigit(rest[j].unicode()) : rest[j].isDigit()) &&
             rest[j].unicode() < 0x80)
        ++j;
      // At least one digit and a character after the digits are required; otherwise the "&" is
      // handled as plain text below. For "&#x22;" the digits are "22", read as 0x22, and all 6
      // characters are consumed to give "&quot;".
      if (j > from && j < rest.size()) {
        const QStringView digits = rest.sliced(from, j - from);
        bool ok = false;
        // With an upper-case "X" the number is not read and ok stays false, so the reference is
        // kept as written. Digits that overflow, or a value above 0x10FFFF, end the same way.
        const uint cp = rest[2] == u'X' ? 0 : digits.toUInt(&ok, hex ? 16 : 10);
        const char32_t c = cp;
        const qsizetype length = rest[j] == u';' ? j + 1 : j;
        character(ok && cp <= 0x10FFFF ? QString::fromUcs4(&c, 1) : QString(),
                  QStringLiteral("&#%1;").arg(rest.sliced(2, j - 2)));
        i_ += length;
        return;
      }
    } else if (rest.size() > 1 && rest[1].unicode() < 0x80 && rest[1].isLetter()) {
      qsizetype j = 2;
      // "-" and "." count as part of the name, so "&amp-x;" is looked up as "amp-x", is not found,
      // and stays as written.
      while (j < rest.size() && (isAsciiAlnum(rest[j]) || rest[j] == u'-' || rest[j] == u'.'))
        ++j;
      if (j < rest.size()) {
        const QString name = rest.sliced(1, j - 1).toString();
        QString c;
        if (html4EntityNames().contains(name)) {
          // HTML 4 maps these two to U+2329 and U+232A, HTML5 to U+27E8 and U+27E9, so they are
          // set here instead of being looked up.
          if (name == u"lang" || name == u"rang")
            c = QChar(name == u"lang" ? 0x2329 : 0x232A);
          else
            c = namedEntityText(name).value_or(QString());
        }
        character(c, u'&' + name + u';');
        i_ += rest[j] == u';' ? j + 1 : j;
        return;
      }
    }
    data(QStringLiteral("&"));
    ++i_;
  }

  void markup() {
    const QStringView rest = QStringView(s_).sliced(i_);
    auto verbatim = [this](qsizetype length) {
      out_ += s_.sliced(i_, length);
      i_ += length;
      last_ = Last::other;
    };
    // Must precede the "<!" test, which matches comments as well and would end one at the first
    // ">" inside it. A comment without an end takes the rest of the input.
    if (rest.startsWith(u"<!--")) {
      const qsizetype end = rest.indexOf(u"-->", 4);
      verbatim(end < 0 ? rest.size() : end + 3);
      return;
    }
    if (rest.startsWith(u"<?") || rest.startsWith(u"<!")) {
      const qsizetype end = rest.indexOf(u'>');
      verbatim(end < 0 ? rest.size() : end + 1);
      return;
    }
    if (rest.startsWith(u"</") && rest.size() > 2 && rest[2].unicode() < 0x80 &&
        rest[2].isLetter()) {
      const qsizetype end = rest.indexOf(u'>');
      if (end > 0) {
        // Only the name is kept; whatever stands between it and the ">" is dropped.
        qsizetype j = 2;
        while (j < end && !isSpace(rest[j]) && rest[j] != u'/')
          ++j;
        endTag(rest.sliced(2, j - 2).toString().toLower());
        i_ += end + 1;
        return;
      }
    }
    if (rest.size() > 1 && rest[1].unicode() < 0x80 && rest[1].isLetter())
      if (const qsizetype n = startTag(rest)) {
        i_ += n;
        return;
      }
    // No construct matched, so this is a literal "<". Going through data() marks it as text, and
    // the text after it is not trimmed as if it followed a tag.
    data(QStringLiteral("<"));
    ++i_;
  }

  // A start tag with its attributes, or 0 when `rest` does not begin with a whole one.
  qsizetype startTag(QStringView rest) {
    qsizetype j = 1;
    while (j < rest.size() && !isSpace(rest[j]) && rest[j] != u'/' && rest[j] != u'>')
      ++j;
    const QString tag = rest.sliced(1, j - 1).toString().toLower();
    // Names with their values, and in parallel whether a value was written at all, which keeps a
    // bare attribute distinct from one with an empty value. The two lists must grow together.
    std::vector<std::pair<QString, QString>> attrs;
    std::vector<bool> valued;
    for (;;) {
      while (j < rest.size() &&
             (isSpace(rest[j]) || (rest[j] == u'/' && j + 1 < rest.size() && rest[j + 1] != u'>')))
        ++j;
      if (j >= rest.size()) return 0;
      if (rest[j] == u'>' || rest.sliced(j).startsWith(u"/>")) break;
      const qsizetype nameFrom = j;
      while (j < rest.size() && !isSpace(rest[j]) && rest[j] != u'/' && rest[j] != u'=' &&
             rest[j] != u'>')
        ++j;
      QString name = rest.sliced(nameFrom, j - nameFrom).toString().toLower();
      qsizetype k = j;
      while (k < rest.size() && isSpace(rest[k]))
        ++k;
      if (k < rest.size() && rest[k] == u'=') {
        while (k < rest.size() && rest[k] == u'=')
          ++k;
        while (k < rest.size() && isSpace(rest[k]))
          ++k;
        if (k >= rest.size()) return 0;
        QString value;
        if (rest[k] == u'"' || rest[k] == u'\'') {
          const qsizetype close = rest.indexOf(rest[k], k + 1);
          if (close < 0) return 0;
          value = rest.sliced(k + 1, close - k - 1).toString();
          j = close + 1;
        } else {
          qsizetype e = k;
          while (e < rest.size() && !isSpace(rest[e]) && rest[e] != u'>')
            ++e;
          value = rest.sliced(k, e - k).toString();
          j = e;
        }
        attrs.emplace_back(std::move(name), unescapedAttribute(value));
        valued.push_back(true);
      } else {
        attrs.emplace_back(std::move(name), QString());
        valued.push_back(false);
      }
    }
    const bool selfClosing = rest[j] == u'/';
    // From here on the tag is known to be whole. The returns of 0 above leave out_ and the state
    // untouched, which lets markup() treat the "<" as text instead.
    if (tag == u"pre") inPre_ = true;
    if (isNormalizedBlockTag(tag)) stripEnd(out_);
    out_ += u'<' + tag;
    // Sorts indices rather than the attributes, so that the entries of "valued" still match. The
    // order is by name, then by value, and repeated attributes are all kept: b="2" a='1' is
    // written as a="1" b="2".
    std::vector<std::size_t> order(attrs.size());
    for (std::size_t k = 0; k < order.size(); ++k)
      order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return attrs[a] < attrs[b]; });
    for (const std::size_t k : order) {
      out_ += u' ' + attrs[k].first;
      if (valued[k]) out_ += QStringLiteral("=\"") + escapedAttribute(attrs[k].second) + u'"';
    }
    out_ += u'>';
    lastTag_ = tag;
    // A self-closing tag is written like an open one but counts as an end tag, so the text after a
    // block tag of this kind is trimmed at both ends. The returned length covers ">" or "/>".
    last_ = selfClosing ? Last::endTag : Last::startTag;
    return j + (selfClosing ? 2 : 1);
  }

  void endTag(const QString& tag) {
    // White space before the end of "pre" is content, so out_ is not trimmed for it, unlike for
    // the other block tags.
    if (tag == u"pre")
      inPre_ = false;
    else if (isNormalizedBlockTag(tag))
      stripEnd(out_);
    out_ += QStringLiteral("</") + tag + u'>';
    lastTag_ = tag;
    last_ = Last::endTag;
  }

  static QString unescapedAttribute(const QString& value) {
    QString out;
    QString decoded;
    for (qsizetype k = 0; k < value.size();) {
      // matchEntity() gives the length of the reference at k, or 0 if there is none. Attribute
      // values are not limited to the HTML 4 names as text is.
      if (const qsizetype n = mdtext::matchEntity(value, k, &decoded)) {
        out += decoded;
        k += n;
      } else {
        out += value[k++];
      }
    }
    return out;
  }

  static QString escapedAttribute(const QString& value) {
    // Together with the decoding before it, this gives a value one spelling whichever quotes
    // surrounded it in the input.
    QString out = mdtext::escapedHtml(value);
    return out.replace(u'\'', QStringLiteral("&#x27;"));
  }

  // A reference, not a copy: the input has to outlive the object. Since i_ is not reset, an object
  // serves for one run().
  const QString& s_;
  qsizetype i_ = 0;
  QString out_;
  Last last_ = Last::startTag;
  QString lastTag_;
  bool inPre_ = false;
};

} // namespace

QString normalizedHtml(const QString& html) {
  return Normalizer(html).run();
}

} // namespace yorb::richtext::testing
