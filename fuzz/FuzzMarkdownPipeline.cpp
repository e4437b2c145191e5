// The Markdown pipeline: normalise, parse into the node tree, and store the tree as JSON text the
// way the prepared-text cache does. The tree must come back equal from that text, which is the
// ordered tree's text, and the repaired text's segments must cover it. The parser also reads the
// text as it came.
#include "FuzzSupport.h"

#include "richtext/ChatMarkdownDocumentCodec.h"
#include "richtext/ChatMarkdownNormalizer.h"
#include "richtext/ChatMarkdownParser.h"
#include "richtext/ChatMarkdownPrepared.h"
#include "richtext/ChatMarkdownSemantics.h"

#include <QDate>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>

namespace yorb::fuzz {

namespace {

using namespace yorb::richtext;

const ChatMarkdownNormalizer& normalizer() {
  // A fixed day, so that a replayed input gives the same text every time.
  static const ChatMarkdownNormalizer n([] { return QDate(2024, 3, 7); });
  return n;
}

void checkSegmentsCover(const ChatMarkdownNormalization& normalization) {
  const QString& text = normalization.normalizedText();
  qsizetype at = 0;
  for (const ChatMarkdownSegment& s : normalization.segments()) {
    YORB_FUZZ_CHECK(s.start == at && s.end > s.start, "segments are contiguous and not empty");
    YORB_FUZZ_CHECK(s.text == QStringView(text).sliced(s.start, s.end - s.start),
                    "a segment's text is its slice");
    at = s.end;
  }
  YORB_FUZZ_CHECK(at == text.size(), "segments cover the repaired text");
}

QString describe(const nlohmann::ordered_json& json) {
  return QString::fromStdString(
      json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void checkRoundTrip(const QString& text, const ChatMarkdownDocument& document) {
  const nlohmann::ordered_json json = ChatMarkdownDocumentCodec::nodeToJson(document);
  std::string stored;
  try {
    stored = json.dump();
  } catch (const nlohmann::json::exception& e) {
    fail("a tree's JSON can be written out", QString::fromUtf8(e.what()));
  }
  std::string direct;
  ChatMarkdownDocumentCodec::appendNodeJson(document, direct);
  YORB_FUZZ_CHECK(direct == stored, "a tree is written as its ordered JSON tree dumps",
                  QString::fromStdString(direct));
  const auto reread = nlohmann::ordered_json::parse(stored, nullptr, false);
  YORB_FUZZ_CHECK(!reread.is_discarded(), "a stored tree reads back as JSON");
  const ChatMarkdownDocument back = ChatMarkdownDocumentCodec::documentFromJson(reread);
  YORB_FUZZ_CHECK(back == document, "a tree comes back equal from its stored text",
                  describe(json) + u'\n' + describe(ChatMarkdownDocumentCodec::nodeToJson(back)));

  const ChatMarkdownSemantics features = ChatMarkdownFeatureDetector::detect(document);
  YORB_FUZZ_CHECK(ChatMarkdownSemantics::fromJson(features.toJson()) == features,
                  "features come back equal from their JSON");

  if (text.isEmpty()) return; // a payload without normalised text is never read
  const ChatMarkdownPrepared prepared(text, text, !features.isEmpty(), document, features,
                                      std::nullopt);
  const QString payload = prepared.toPayloadJson();
  const ChatMarkdownPreparedPtr read = ChatMarkdownPrepared::fromPayloadJson(payload);
  YORB_FUZZ_CHECK(read && read->document() == prepared.document() &&
                      read->semantics() == prepared.semantics() &&
                      read->normalizedText() == QString::fromStdString(text.toStdString()),
                  "a prepared text comes back equal from its payload", payload);
}

} // namespace

void markdownPipeline(const std::uint8_t* data, std::size_t size) {
  const QString text = inputText(data, size);
  const ChatMarkdownNormalization normalization = normalizer().normalize(text);
  checkSegmentsCover(normalization);
  checkRoundTrip(normalization.normalizedText(),
                 ChatMarkdownParser::parse(normalization.normalizedText()));
  // The parser also meets texts that were never repaired (streamed replies, stored texts).
  (void)ChatMarkdownParser::parse(text);
}

} // namespace yorb::fuzz
