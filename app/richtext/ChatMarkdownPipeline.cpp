/*
 * Turns a message text into a prepared value and keeps such values in a bounded memory cache.
 * prepareText makes a lightly normalised text and, unless raw, a repaired one, parses the latter
 * and compares it with the light text; on trouble it turns to prepareFromOriginal, then to plain
 * text. The cache is a list in age order plus a hash of iterators into it, so adding or removing
 * an entry has to touch both. Keys are texts already unwrapped by unwrapJsonReplyText: isPrepared
 * and the warm-ups unwrap for themselves, while rememberPrepared and lookupPrepared take the key
 * as given.
 */
#include "richtext/ChatMarkdownPipeline.h"

#include "core/async/Awaiters.h"
#include "core/text/TextTrim.h"
#include "richtext/ChatMarkdownNormalization.h"
#include "richtext/ChatMarkdownNormalizer.h"
#include "richtext/ChatMarkdownParser.h"
#include "richtext/ChatMarkdownSections.h"
#include "richtext/ChatMarkdownValidator.h"
#include "richtext/ChatReplyText.h"
#include "richtext/MarkdownRenderCache.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace yorb::richtext {

namespace {

bool isAsciiWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
         u == u'_';
}

// "^</?(?:video|audio|source)\b", case-insensitive, after leading white space: media tags are
// rendered as media, not counted as HTML.
bool isMediaTag(QStringView tag) {
  QStringView s = text::trimStartView(tag);
  if (!s.startsWith(u'<')) return false;
  s = s.sliced(1);
  if (s.startsWith(u'/')) s = s.sliced(1);
  for (const QStringView name :
       {QStringView(u"video"), QStringView(u"audio"), QStringView(u"source")}) {
    // The name must end at a word boundary: "<video>" and "</audio" match, "<videos>" does not, as
    // the "s" after the name is a word character. No name is the start of another, so the first
    // match can decide.
    if (s.size() >= name.size() && s.first(name.size()).compare(name, Qt::CaseInsensitive) == 0)
      return s.size() == name.size() || !isAsciiWordChar(s[name.size()]);
  }
  return false;
}

bool hasHtmlTag(const ChatMarkdownNormalization& normalization) {
  for (const ChatMarkdownSegment& s : normalization.segments())
    if (s.type == ChatMarkdownSegmentType::htmlLike && !isMediaTag(s.text)) return true;
  return false;
}

bool isLineTerminator(char16_t c) {
  return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// The line as "^[ \t]{0,3}([`~]{3,})(.*)$" (ECMAScript: "." crosses no line terminator): the
// marker's first character, its length and the info, trimmed. False when the line is no fence.
bool readFenceLine(QStringView line, char16_t& marker, qsizetype& length, QStringView& info) {
  qsizetype i = 0;
  while (i < line.size() && i < 3 && (line[i] == u' ' || line[i] == u'\t'))
    ++i;
  const qsizetype from = i;
  // The run may mix both characters and its first one becomes the marker: "~~`" is a fence of
  // length 3 with marker "~". A fourth leading blank leaves the run empty, so that line is no
  // fence.
  while (i < line.size() && (line[i] == u'`' || line[i] == u'~'))
    ++i;
  if (i - from < 3) return false;
  // A line cut at "\n" can still end in "\r"; it is refused here, before trimming would hide that
  // character.
  for (qsizetype j = i; j < line.size(); ++j)
    if (isLineTerminator(line[j].unicode())) return false;
  marker = line[from].unicode();
  length = i - from;
  info = text::trimmedView(line.sliced(i));
  return true;
}

// Drops empty code blocks among the children of `node`, rebuilding only the nodes that change.
std::optional<ChatMarkdownNode> withoutEmptyCodeBlocks(const ChatMarkdownNode& node) {
  // An empty result means that nothing below `node` changed, so the caller keeps the node it has.
  // Only children are tested for dropping, not `node` itself, and the recursion goes one call
  // deeper per tree level.
  const auto& children = node.children();
  if (children.empty()) return std::nullopt;
  std::optional<ChatMarkdownNode::Children> rebuilt;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const ChatMarkdownNode& child = children[i];
    const bool drop = child.type() == ChatMarkdownNodeType::codeBlock &&
                      text::isBlank(child.stringAttr(QStringLiteral("text")));
    std::optional<ChatMarkdownNode> changed;
    if (!drop) changed = withoutEmptyCodeBlocks(child);
    // Copying starts at the first change: with an empty block at index 2, children 0 and 1 are
    // taken over here and later ones are pushed one by one. This must precede the `continue` for a
    // dropped block, or a list whose sole change is that block would count as unchanged.
    if ((drop || changed) && !rebuilt)
      rebuilt.emplace(children.begin(), children.begin() + qsizetype(i));
    if (drop) continue;
    if (rebuilt) rebuilt->push_back(changed ? std::move(*changed) : child);
  }
  if (!rebuilt) return std::nullopt;
  return node.withChildren(std::move(*rebuilt));
}

} // namespace

ChatMarkdownPipeline::ChatMarkdownPipeline()
    : ChatMarkdownPipeline([](const QString& key, const ChatMarkdownPrepared& prepared) {
        MarkdownRenderCache::persistPrepared(key, prepared);
      }) {}

ChatMarkdownPipeline::ChatMarkdownPipeline(Persist persist) : persist_(std::move(persist)) {}

ChatMarkdownPipeline& ChatMarkdownPipeline::shared() {
  // Never destroyed: views may still hold the pipeline while statics go away at exit.
  static auto* pipeline = new ChatMarkdownPipeline;
  return *pipeline;
}

ChatMarkdownPreparedPtr ChatMarkdownPipeline::prepareText(const QString& text, bool raw) const {
  const ChatMarkdownNormalization light = ChatMarkdownNormalization::light(text);
  const QString& lightText = light.normalizedText();
  // Sizes are in UTF-16 units and the limit itself is allowed: 100000 units are still parsed,
  // 100001 become plain text before the full repair is run.
  if (lightText.size() > kMaxLength) return ChatMarkdownPrepared::plain(text, lightText);
  const ChatMarkdownNormalization normalization =
      raw ? light : ChatMarkdownNormalizer::shared().normalize(text);
  const QString& normalized = normalization.normalizedText();
  // The repaired text has a length of its own, so it is measured again before the parser gets it.
  if (normalized.size() > kMaxLength) return ChatMarkdownPrepared::plain(text, normalized);
  try {
    ChatMarkdownDocument document = dropEmptyCodeBlocks(ChatMarkdownParser::parse(normalized));
    ChatMarkdownValidationReport report =
        ChatMarkdownValidator::shared().compare(normalized, lightText);
    // Judged on the light text, not the repaired one, and for raw calls too. The plain result
    // shows the light text and still carries the report.
    if (hasUnsupportedFenceInfo(lightText))
      return ChatMarkdownPrepared::plain(text, lightText, std::move(report));
    if (!raw && report.hasErrors()) {
      // A null here is not the end: the repaired document is then used after all, with its report
      // of errors attached.
      if (ChatMarkdownPreparedPtr original = prepareFromOriginal(lightText)) return original;
    }
    ChatMarkdownSemantics semantics = ChatMarkdownFeatureDetector::detect(document);
    // Must come before isEmpty is read: a tag found in the segments is enough to make the text
    // count as Markdown, even when detect found no feature in the document.
    if (!raw && hasHtmlTag(normalization)) semantics = semantics.with(ChatMarkdownFeature::html);
    const bool useMarkdown = !semantics.isEmpty();
    return std::make_shared<const ChatMarkdownPrepared>(
        text, normalized, useMarkdown, std::move(document), semantics, std::move(report));
  } catch (...) {
  }
  // Reached only after an exception above; the light text then gets a parse of its own.
  if (ChatMarkdownPreparedPtr original = prepareFromOriginal(lightText)) return original;
  return ChatMarkdownPrepared::plain(text, lightText);
}

ChatMarkdownPreparedPtr ChatMarkdownPipeline::prepareFromOriginal(const QString& text) const {
  try {
    // The result takes `text` as both its original and its normalised text, and carries no
    // validation report.
    ChatMarkdownDocument document = dropEmptyCodeBlocks(ChatMarkdownParser::parse(text));
    const ChatMarkdownSemantics semantics = ChatMarkdownFeatureDetector::detect(document);
    // A document without features is not returned; like an exception, it leads on to the parse by
    // sections.
    if (!semantics.isEmpty())
      return std::make_shared<const ChatMarkdownPrepared>(text, text, true, std::move(document),
                                                          semantics, std::nullopt);
  } catch (...) {
  }
  try {
    std::optional<ChatMarkdownDocument> sectioned = ChatMarkdownSectionParser::parse(text);
    if (!sectioned) return nullptr;
    const ChatMarkdownSemantics semantics = ChatMarkdownFeatureDetector::detect(*sectioned);
    // A document from the section parser counts as Markdown whatever detect gives, so the flag can
    // be true with empty semantics.
    return std::make_shared<const ChatMarkdownPrepared>(text, text, true, std::move(sectioned),
                                                        semantics, std::nullopt);
  } catch (...) {
    return nullptr;
  }
}

bool ChatMarkdownPipeline::hasUnsupportedFenceInfo(QStringView text) {
  bool open = false;
  char16_t openMarker = 0;
  qsizetype openLength = 0;
  qsizetype lineStart = 0;
  // With `<=` an empty last line is still visited; lineStart then becomes size + 1, which ends the
  // loop.
  while (lineStart <= text.size()) {
    qsizetype lineEnd = text.indexOf(u'\n', lineStart);
    if (lineEnd < 0) lineEnd = text.size();
    const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    char16_t marker = 0;
    qsizetype length = 0;
    QStringView info;
    if (!readFenceLine(line, marker, length, info)) continue;
    if (!open) {
      open = true;
      openMarker = marker;
      openLength = length;
      if (info.isEmpty()) continue;
    } else {
      // Inside a fence only a run with the same marker and at least the opening length matters:
      // after "````" a "```" line is content. A run that qualifies but has info leaves the fence
      // open, and its info is checked below like that of an opening line.
      if (marker != openMarker || length < openLength) continue;
      if (info.isEmpty()) {
        open = false;
        continue;
      }
    }
    if (info.contains(u'`')) return true;
    if (!info.contains(u'|')) continue;
    // Info "a|b" is unsupported, while "|a" lets the scan go on to the next line.
    if (!info.startsWith(u'|')) return true;
  }
  return false;
}

ChatMarkdownDocument
ChatMarkdownPipeline::dropEmptyCodeBlocks(const ChatMarkdownDocument& document) {
  std::optional<ChatMarkdownNode> changed = withoutEmptyCodeBlocks(document);
  if (changed) return ChatMarkdownDocument(changed->children());
  return ChatMarkdownDocument::of(document);
}

void ChatMarkdownPipeline::rememberPrepared(const QString& keyText,
                                            ChatMarkdownPreparedPtr prepared) {
  // A known key gets its new value in its old place, so replacing does not make it newer;
  // lookupPrepared does that.
  if (const auto it = index_.constFind(keyText); it != index_.cend()) {
    (*it)->second = std::move(prepared);
    return;
  }
  order_.emplace_back(keyText, std::move(prepared));
  index_.insert(keyText, std::prev(order_.end()));
  while (order_.size() > std::size_t(kMemoryCacheSize)) {
    // The hash entry goes first, because its key is read from the list node that pop_front
    // destroys.
    index_.remove(order_.front().first);
    order_.pop_front();
  }
}

ChatMarkdownPreparedPtr ChatMarkdownPipeline::lookupPrepared(const QString& keyText) {
  const auto it = index_.constFind(keyText);
  if (it == index_.cend()) return nullptr;
  // splice relinks the node without copying it, so the iterator held in index_ stays valid and
  // needs no update.
  order_.splice(order_.end(), order_, *it);
  return order_.back().second;
}

bool ChatMarkdownPipeline::isPrepared(const QString& messageText) const {
  // Unlike lookupPrepared, this leaves the age order alone, so asking does not keep an entry from
  // being dropped.
  if (messageText.size() > kMaxLength) return false;
  const QString key = unwrapJsonReplyText(messageText);
  return !key.isEmpty() && index_.contains(key);
}

QStringList ChatMarkdownPipeline::cachedKeys() const {
  QStringList keys;
  for (const Entry& e : order_)
    keys.append(e.first);
  return keys;
}

void ChatMarkdownPipeline::warmUpBatch(const QStringList& texts) {
  int handled = 0;
  for (const QString& text : texts) {
    if (handled >= kWarmUpBatchSize) break;
    if (text.size() > kMaxLength) continue;
    const QString key = unwrapJsonReplyText(text);
    if (key.isEmpty()) continue;
    // Counted before the cache is asked: of 12 usable texts with 3 of the first 10 cached, 7 are
    // prepared and the last 2 are left. Texts that are too long or give an empty key use up no
    // place.
    ++handled;
    if (lookupPrepared(key)) continue;
    ChatMarkdownPreparedPtr prepared = prepare(key);
    // The pointer is copied, not moved, since persist_ still reads the value afterwards.
    rememberPrepared(key, prepared);
    if (persist_) persist_(key, *prepared);
  }
}

core::Task<core::Outcome<int>> ChatMarkdownPipeline::warmUpFromCache(QStringList texts, int limit) {
  if (limit <= 0) co_return core::Outcome<int>::success(0);
  QHash<QString, QString> keyTextOf; // row key -> key text
  QStringList rowKeys;
  QSet<QString> collected;
  for (const QString& text : texts) {
    // The limit counts distinct keys that are not in memory yet; repeated and cached texts do not
    // use it up.
    if (collected.size() >= limit) break;
    if (text.size() > kMaxLength) continue;
    const QString key = unwrapJsonReplyText(text);
    if (key.isEmpty() || collected.contains(key) || index_.contains(key)) continue;
    collected.insert(key);
    const QString rowKey = markdownRenderCacheKey(key);
    keyTextOf.insert(rowKey, key);
    rowKeys.append(rowKey);
  }
  if (rowKeys.isEmpty()) co_return core::Outcome<int>::success(0);
  auto read = MarkdownRenderCache::readRows(std::move(rowKeys));
  core::Outcome<std::vector<MarkdownRenderCacheRow>> rows = co_await std::move(read);
  if (!rows.ok()) co_return core::Outcome<int>::fromError(rows.error());
  using Decoded = std::vector<std::pair<QString, ChatMarkdownPreparedPtr>>;
  // Decoded on a worker thread: a window of long replies is milliseconds of reading.
  auto decode = [rows = std::move(rows.value()), keyTextOf = std::move(keyTextOf)] {
    // Works only on the rows and keys moved into it and never touches order_ or index_, which have
    // no lock.
    Decoded out;
    for (const MarkdownRenderCacheRow& row : rows) {
      const auto key = keyTextOf.constFind(row.cacheKey);
      // A row is used only when its key was asked for and its stored text equals the key text
      // exactly.
      if (key == keyTextOf.cend() || row.normalizedText != *key) continue;
      ChatMarkdownPreparedPtr prepared = ChatMarkdownPrepared::fromPayloadUtf8(row.payload);
      // A text the normaliser changes is never loaded: its stored value would show other text.
      if (!prepared || prepared->normalizedText() != *key) continue;
      out.emplace_back(*key, std::move(prepared));
    }
    return out;
  };
  QFuture<Decoded> decoding = QtConcurrent::run(std::move(decode));
  std::optional<Decoded> decoded = co_await core::awaitFuture(std::move(decoding));
  if (!decoded) co_return core::Outcome<int>::success(0);
  int loaded = 0;
  for (auto& [key, prepared] : *decoded) {
    // The pipeline must outlive the task, as its cache is written after the waits. A key that was
    // cached meanwhile has its value replaced and is still counted.
    rememberPrepared(key, std::move(prepared));
    ++loaded;
  }
  co_return core::Outcome<int>::success(loaded);
}

} // namespace yorb::richtext
