/*
 * Works out once which characters may start a construct, then runs one InlineRun for each subject
 * and stores finished texts in shared buffers. The tables filled by the constructor are read by
 * the runs through startTables(). The runs also write to the parser's pending_ and texts_ although
 * parse is const, so two parses on one parser must not overlap.
 */
#include "richtext/MarkdownInlineParser.h"

#include "richtext/MarkdownAutolinks.h"
#include "richtext/MarkdownInlineRun.h"
#include "richtext/MarkdownText.h"

#include <algorithm>

namespace yorb::richtext {

using namespace mdtext;
using mdinline::InlineRun;

// The extension set and the references are kept by reference and must outlive the parser.
MarkdownInlineParser::MarkdownInlineParser(const MarkdownExtensionSet& extensions,
                                           const QHash<QString, MarkdownLinkReference>& references,
                                           MarkdownFootnotes* footnotes, MarkdownTextForm form)
    : extensions_(extensions), references_(references), footnotes_(footnotes), form_(form) {
  for (const auto& syntax : extensions_.inlineSyntaxes) {
    const QStringView starts = syntax->startCharacters();
    if (starts.isEmpty()) anyPositionSyntax_ = true;
    for (const QChar c : starts)
      if (!startCharacters_.contains(c)) startCharacters_ += c;
  }
  using T = StartTables;
  for (char16_t c : u"\n\\`*_[]!<&")
    if (c) tables_.classes[c] |= T::kSpecial;
  if (extensions_.githubFlavoured) tables_.classes[u'~'] |= T::kSpecial;
  for (const QChar c : startCharacters_) {
    if (c.unicode() < 128)
      tables_.classes[c.unicode()] |= T::kSpecial | T::kExtension;
    else
      tables_.wideStarts += c;
  }
  for (char16_t c = 0; c < 128; ++c)
    if (mdautolink::isEmailLocalChar(c)) tables_.classes[c] |= T::kEmailChar;
  for (char16_t c : u"wWhHfF")
    if (c) tables_.classes[c] |= T::kWebStart;
  // Bit i stands for syntax i: if the third one starts with $, the mask at $ gains the value 4.
  // Syntaxes past the 32nd have no bit, and tryExtensions asks them for their start characters
  // instead.
  for (std::size_t i = 0; i < extensions_.inlineSyntaxes.size() && i < 32; ++i) {
    const std::uint32_t bit = std::uint32_t(1) << i;
    const QStringView starts = extensions_.inlineSyntaxes[i]->startCharacters();
    for (const QChar c : starts)
      if (c.unicode() < 128) tables_.syntaxStarts[c.unicode()] |= bit;
    if (starts.isEmpty())
      for (std::uint32_t& mask : tables_.syntaxStarts)
        mask |= bit;
  }
}

MarkdownElement::Children MarkdownInlineParser::parse(QStringView subject) const {
  // The run only views its subject, so repaired has to live until parseValid returns, as it does
  // here.
  if (const std::optional<QString> repaired = repairedText(subject)) return parseValid(*repaired);
  return parseValid(subject);
}

MarkdownElement::Children MarkdownInlineParser::parseValid(QStringView subject) const {
  InlineRun run(*this, extensions_, references_, footnotes_, startCharacters_, anyPositionSyntax_,
                subject, pending_, texts_);
  return run.run();
}

QString MarkdownTextStore::text(QStringView s) {
  const qsizetype needed = s.size() + 1;
  if (needed > room_) {
    // A text of 4096 characters or more that does not fit gets its own allocation, so the room
    // left in the buffer is kept for shorter ones.
    if (needed > kLargestBuffer / 4) return s.toString();
    // A text longer than the next step gets a buffer of at least its own size.
    const qsizetype capacity = std::max(nextCapacity_, needed);
    nextCapacity_ = std::min(nextCapacity_ * 2, kLargestBuffer);
    buffer_ = QString(capacity, Qt::Uninitialized);
    // Written only here, while nothing shares the buffer yet.
    next_ = reinterpret_cast<char16_t*>(buffer_.data());
    room_ = capacity;
  }
  std::copy(s.utf16(), s.utf16() + s.size(), next_);
  next_[s.size()] = u'\0';
  QString::DataPointer shared = buffer_.data_ptr(); // a counted copy
  // Only this copy is narrowed to the new piece; it still counts as a holder of the whole buffer.
  // For abc, next_ moves on by 4 and room_ falls by 4.
  shared.ptr = next_;
  shared.size = s.size();
  next_ += needed;
  room_ -= needed;
  return QString(std::move(shared));
}

} // namespace yorb::richtext
