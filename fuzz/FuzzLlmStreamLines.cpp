// The local model's event stream: its bytes split into lines as they arrive, and each line's
// delta. The lines do not depend on where the chunks were cut; sound UTF-8 comes back whole, with
// its line breaks; malformed UTF-8 is refused with a reason wherever it was cut; a line's delta
// reads the same twice, is never empty, and written as an event line reads back the same.
#include "FuzzSupport.h"

#include "agentrun/LocalLlmService.h"
#include "agentrun/SseLineSplitter.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace yorb::fuzz {

namespace {

using agentrun::LocalLlmService;
using agentrun::SseLineSplitter;
using Json = nlohmann::json;

struct Split {
  QStringList lines;
  QString error;
};

// `step` bytes at a time, the step growing by `grow` after each chunk; the whole input at once
// for a step of 0.
Split split(QByteArrayView bytes, qsizetype step, qsizetype grow) {
  SseLineSplitter splitter;
  Split out;
  if (step <= 0) {
    out.lines = splitter.addBytes(bytes);
  } else {
    for (qsizetype at = 0; at < bytes.size(); at += step, step += grow)
      out.lines += splitter.addBytes(bytes.sliced(at, std::min(step, bytes.size() - at)));
  }
  out.lines += splitter.close();
  YORB_FUZZ_CHECK(splitter.hasError() == !splitter.error().isEmpty(), "a refused stream says why",
                  splitter.error());
  out.error = splitter.error();
  return out;
}

void checkLine(const QString& line) {
  YORB_FUZZ_CHECK(!line.contains(u'\n'), "a line holds no line break", line);
  const std::optional<QString> delta = LocalLlmService::parseSseLine(line);
  YORB_FUZZ_CHECK(delta == LocalLlmService::parseSseLine(line), "a line reads the same twice",
                  line);
  if (!delta) return;
  YORB_FUZZ_CHECK(!delta->isEmpty(), "a delta is never empty", line);
  const Json event{
      {"choices", Json::array({Json{{"delta", {{"content", delta->toStdString()}}}}})}};
  const QString written = QStringLiteral("data: ") + QString::fromStdString(event.dump());
  YORB_FUZZ_CHECK(LocalLlmService::parseSseLine(written) == delta,
                  "a written delta reads back the same", written);
}

} // namespace

void llmStreamLines(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  // The first byte chooses the cuts; the rest is the stream.
  const qsizetype step = 1 + (data[0] & 0x0f);
  const qsizetype grow = data[0] >> 4;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);

  const Split whole = split(bytes, 0, 0);
  const Split chunked = split(bytes, step, grow);
  const Split bytewise = split(bytes, 1, 0);
  YORB_FUZZ_CHECK(whole.error.isEmpty() == chunked.error.isEmpty() &&
                      whole.error.isEmpty() == bytewise.error.isEmpty(),
                  "malformed UTF-8 is refused wherever the chunks were cut",
                  whole.error + QStringLiteral(" / ") + chunked.error);
  if (!whole.error.isEmpty()) return;
  YORB_FUZZ_CHECK(whole.lines == chunked.lines && whole.lines == bytewise.lines,
                  "the lines do not depend on the cuts");

  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder.decode(bytes);
  const QString joined =
      whole.lines.join(u'\n') + (text.endsWith(u'\n') ? QStringLiteral("\n") : QString());
  YORB_FUZZ_CHECK(joined == text, "the lines are the stream's text", text);
  for (const QString& line : whole.lines)
    checkLine(line);
}

} // namespace yorb::fuzz
