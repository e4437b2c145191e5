#include "richtext/MarkdownElement.h"

#include "richtext/MarkdownText.h"

#include <algorithm>

namespace yorb::richtext {

MarkdownElement MarkdownElement::element(QString tag, Children children, Attributes attrs) {
  MarkdownElement e;
  e.kind_ = Kind::element;
  e.tag_ = std::move(tag);
  e.attrs_ = std::move(attrs);
  e.children_ = std::move(children);
  for (const MarkdownElement& c : e.children_)
    if (c.isElement()) e.depth_ = std::max(e.depth_, c.depth_ + 1);
  return e;
}

std::optional<QString> MarkdownElement::attribute(QStringView name) const {
  for (const auto& [key, value] : attrs_)
    if (key == name) return value;
  return std::nullopt;
}

void MarkdownElement::setAttribute(const QString& name, const QString& value) {
  for (auto& [key, old] : attrs_) {
    if (key == name) {
      old = value;
      return;
    }
  }
  attrs_.emplace_back(name, value);
}

void MarkdownElement::removeAttribute(QStringView name) {
  attrs_.erase(std::remove_if(attrs_.begin(), attrs_.end(),
                              [name](const auto& a) { return a.first == name; }),
               attrs_.end());
}

void MarkdownElement::appendChild(MarkdownElement child) {
  if (child.isElement()) depth_ = std::max(depth_, child.depth_ + 1);
  children_.push_back(std::move(child));
}

void MarkdownElement::escapeTexts() {
  std::vector<MarkdownElement*> stack{this};
  while (!stack.empty()) {
    MarkdownElement* e = stack.back();
    stack.pop_back();
    if (e->isText()) e->text_ = mdtext::escapedHtml(e->text_);
    for (MarkdownElement& c : e->children_)
      stack.push_back(&c);
  }
}

QString MarkdownElement::textContent() const {
  if (isText()) return text_;
  QString out;
  // Iterative walk: the tree's depth is bounded by the parser, but this stays cheap either way.
  std::vector<const MarkdownElement*> stack{this};
  while (!stack.empty()) {
    const MarkdownElement* e = stack.back();
    stack.pop_back();
    if (e->isText()) {
      out += e->text_;
      continue;
    }
    for (auto it = e->children_.rbegin(); it != e->children_.rend(); ++it)
      stack.push_back(&*it);
  }
  return out;
}

const MarkdownElement* MarkdownElement::firstChildElement(QStringView tag) const {
  for (const MarkdownElement& c : children_)
    if (c.isElement() && c.tag_ == tag) return &c;
  return nullptr;
}

} // namespace yorb::richtext
