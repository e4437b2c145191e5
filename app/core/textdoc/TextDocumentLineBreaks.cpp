/*
 * Translates between the file's text and the editor's text by keeping two things in step: shown_,
 * where each boundary is one U+2029, and breaks_, with one entry per U+2029 in the same order. The
 * constructor splits the file's text into the two, update() finds the changed stretch and swaps
 * just its entries, and fileText() joins them again.
 */
#include "core/textdoc/TextDocumentLineBreaks.h"

#include <algorithm>

namespace yorb::core {

namespace {

constexpr char16_t kBlockBreak = u'\u2029';

qsizetype breaksIn(QStringView text) {
  return text.count(QChar(kBlockBreak));
}

} // namespace

TextDocumentLineBreaks::TextDocumentLineBreaks(const QString& fileText) {
  shown_.reserve(fileText.size());
  bool lf = false;
  bool cr = false;
  bool crlf = false;
  for (qsizetype i = 0; i < fileText.size(); ++i) {
    const char16_t c = fileText[i].unicode();
    std::optional<Break> kind;
    // The pair is tested before the lone "\r", or "\r\n" would count as two boundaries.
    if (c == u'\r' && i + 1 < fileText.size() && fileText[i + 1] == u'\n') {
      kind = Break::crlf;
      crlf = true;
      ++i;
    } else if (c == u'\r') {
      kind = Break::cr;
      cr = true;
    } else if (c == u'\n') {
      kind = Break::lf;
      lf = true;
    } else if (c == kBlockBreak) {
      kind = Break::paragraph;
    } else if (c == u'\uFDD0') {
      kind = Break::frameStart;
    } else if (c == u'\uFDD1') {
      kind = Break::frameEnd;
    }
    if (kind) {
      shown_ += QChar(kBlockBreak);
      breaks_.push_back(*kind);
    } else {
      shown_ += fileText[i];
    }
  }
  // One "\r\n" is enough to choose crlf. A lone "\r" wins only without any "\n", and a text with
  // no line ending gets lf.
  newBreak_ = crlf ? Break::crlf : cr && !lf ? Break::cr : Break::lf;
}

QString TextDocumentLineBreaks::update(const QString& editorText, qsizetype editedFrom) {
  if (editorText == shown_) return fileText();
  const qsizetype shorter = std::min(shown_.size(), editorText.size());
  qsizetype prefix = 0;
  while (prefix < shorter && shown_[prefix] == editorText[prefix])
    ++prefix;
  qsizetype suffix = 0;
  // The bound keeps suffix from overlapping prefix: for "aa" becoming "aaa", prefix is 2 and
  // suffix must stay 0.
  while (suffix < shorter - prefix &&
         shown_[shown_.size() - 1 - suffix] == editorText[editorText.size() - 1 - suffix])
    ++suffix;
  qsizetype oldEnd = shown_.size() - suffix;
  qsizetype newEnd = editorText.size() - suffix;
  // Text typed or removed inside a run of equal characters (two empty lines) could have been
  // anywhere in the run; the editor's position says where, and no further than the run reaches.
  if (prefix == oldEnd || prefix == newEnd) {
    // With breaks lf, crlf between "a" and "b", removing the first gives prefix 2 and would drop
    // crlf. An editedFrom of 1 slides the stretch back by one, so lf goes and crlf stays.
    const QString& side = prefix == oldEnd ? editorText : shown_;
    qsizetype& sideEnd = prefix == oldEnd ? newEnd : oldEnd;
    while (prefix > std::max<qsizetype>(0, editedFrom) && side[sideEnd - 1] == side[prefix - 1]) {
      --prefix;
      --oldEnd;
      --newEnd;
    }
  }
  const QStringView removed = QStringView(shown_).sliced(prefix, oldEnd - prefix);
  const QStringView added = QStringView(editorText).sliced(prefix, newEnd - prefix);
  // The number of U+2029 before the edit is also the index of its first entry in breaks_.
  const auto first = breaks_.begin() + breaksIn(QStringView(shown_).first(prefix));
  const auto kept = breaks_.erase(first, first + breaksIn(removed));
  breaks_.insert(kept, std::size_t(breaksIn(added)), newBreak_);
  shown_ = editorText;
  return fileText();
}

QString TextDocumentLineBreaks::fileText() const {
  QString text;
  text.reserve(shown_.size() + qsizetype(breaks_.size()));
  std::size_t next = 0;
  std::optional<Break> previous; // the break right before, when nothing stands between
  for (const QChar c : shown_) {
    if (c != kBlockBreak) {
      text += c;
      previous.reset();
      continue;
    }
    Break kind = next < breaks_.size() ? breaks_[next] : newBreak_;
    ++next;
    // "\r" then "\n" would read as one line break: the edit put two lines' ends together.
    if (kind == Break::lf && previous == Break::cr) kind = Break::crlf;
    switch (kind) {
    case Break::lf:
      text += u'\n';
      break;
    case Break::cr:
      text += u'\r';
      break;
    case Break::crlf:
      text += u"\r\n";
      break;
    case Break::paragraph:
      text += QChar(kBlockBreak);
      break;
    case Break::frameStart:
      text += QChar(u'\uFDD0');
      break;
    case Break::frameEnd:
      text += QChar(u'\uFDD1');
      break;
    }
    previous = kind;
  }
  return text;
}

} // namespace yorb::core
