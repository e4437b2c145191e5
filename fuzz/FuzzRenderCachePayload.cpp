// Stored prepared texts as the render cache reads them back: the payload reader must give what the
// JSON tree reader gives for any text (whichever of them takes it), and a value read must write
// the payload the ordered tree would have written, and read back equal from it.
#include "FuzzSupport.h"

#include "richtext/ChatMarkdownDocumentCodec.h"
#include "richtext/ChatMarkdownPayloadReader.h"
#include "richtext/ChatMarkdownPrepared.h"
#include "richtext/ChatMarkdownWrittenPayloadReader.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>

namespace yorb::fuzz {

namespace {

using namespace yorb::richtext;
using Json = nlohmann::ordered_json;

bool samePrepared(const ChatMarkdownPreparedPtr& a, const ChatMarkdownPreparedPtr& b) {
  if (!a || !b) return !a && !b;
  return a->originalText() == b->originalText() && a->normalizedText() == b->normalizedText() &&
         a->shouldUseMarkdown() == b->shouldUseMarkdown() && a->document() == b->document() &&
         a->semantics() == b->semantics();
}

std::string treePayload(const ChatMarkdownPrepared& p) {
  Json out = Json::object();
  out["version"] = 1;
  out["original_text"] = p.originalText().toStdString();
  out["normalized_text"] = p.normalizedText().toStdString();
  out["should_use_markdown"] = p.shouldUseMarkdown();
  out["document"] = p.document() ? ChatMarkdownDocumentCodec::nodeToJson(*p.document()) : Json();
  out["semantics"] = p.semantics() ? p.semantics()->toJson() : Json();
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

void renderCachePayload(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const ChatMarkdownPreparedPtr tree = ChatMarkdownPrepared::fromPayloadJsonTree(bytes);
  if (const auto direct = readPreparedPayload(bytes)) {
    YORB_FUZZ_CHECK(samePrepared(*direct, tree), "simdjson reads a payload as the tree reader does",
                    QString::fromStdString(bytes));
  }
  if (const auto written = readWrittenPayload(bytes)) {
    YORB_FUZZ_CHECK(samePrepared(*written, tree),
                    "the written form's reader reads a payload as the tree reader does",
                    QString::fromStdString(bytes));
  }
  // The column's bytes are read as they are; they must read as their text always did.
  const QString payload = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  const ChatMarkdownPreparedPtr read = ChatMarkdownPrepared::fromPayloadJson(payload);
  YORB_FUZZ_CHECK(
      samePrepared(read, ChatMarkdownPrepared::fromPayloadJsonTree(payload.toStdString())),
      "a stored payload reads as the tree reader reads it");
  YORB_FUZZ_CHECK(
      samePrepared(ChatMarkdownPrepared::fromPayloadUtf8(QByteArray::fromStdString(bytes)), read),
      "stored bytes read as their text does");
  YORB_FUZZ_CHECK(
      samePrepared(
          ChatMarkdownPrepared::fromPayloadUtf8(ChatMarkdownPrepared::paddedPayload(bytes)), read),
      "stored bytes read in place as their text does");
  if (!read) return;
  const QString written = read->toPayloadJson();
  YORB_FUZZ_CHECK(written.toStdString() == treePayload(*read),
                  "a payload is written as the ordered tree wrote it", written);
  YORB_FUZZ_CHECK(samePrepared(ChatMarkdownPrepared::fromPayloadJson(written), read),
                  "a prepared value reads back equal from its payload", written);
}

} // namespace yorb::fuzz
