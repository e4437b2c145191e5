#include "CommonMarkSpecHtml.h"

#include "richtext/MarkdownText.h"

#include <QSet>

namespace yorb::richtext::testing {

namespace {

bool isBlockTag(const QString& tag) {
  static const QSet<QString> tags{"p",          "h1",    "h2", "h3", "h4",  "h5",     "h6",
                                  "blockquote", "ul",    "ol", "li", "pre", "hr",     "table",
                                  "thead",      "tbody", "tr", "th", "td",  "section"};
  return tags.contains(tag);
}

bool breaksInside(const QString& tag) {
  static const QSet<QString> tags{"blockquote", "ul",    "ol", "table",
                                  "thead",      "tbody", "tr", "section"};
  return tags.contains(tag);
}

bool isVoid(const QString& tag) {
  return tag == u"hr" || tag == u"br" || tag == u"img" || tag == u"input";
}

class Writer {
public:
  void nodes(const MarkdownElement::Children& list) {
    for (const MarkdownElement& n : list)
      node(n);
  }
  QString take() { return std::move(out_); }

private:
  void cr() {
    if (!out_.isEmpty() && !out_.endsWith(u'\n')) out_ += u'\n';
  }
  void node(const MarkdownElement& n) {
    if (n.isText()) {
      if (n.isBlockHtml()) cr();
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
  if (!html.isEmpty() && !html.endsWith(u'\n')) html += u'\n';
  return html;
}

QString normalizedHtml(const QString& html) {
  QString out;
  out.reserve(html.size());
  QString decoded;
  for (qsizetype i = 0; i < html.size();) {
    if (html[i] == u'&') {
      if (const qsizetype n = mdtext::matchEntity(html, i, &decoded)) {
        mdtext::appendEscapedHtml(out, decoded);
        i += n;
        continue;
      }
    }
    out += html[i++];
  }
  return out;
}

} // namespace yorb::richtext::testing
