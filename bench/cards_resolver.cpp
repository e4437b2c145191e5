// Cost of resolving the card states of an open chat, which runs on every change of the list:
// a warm pass (every text already parsed) against a cold one (every text parsed), over list
// lengths, so that a step that searches the list instead of its id maps shows as growth above N.
#include "cards/ChatCardMessageContent.h"
#include "cards/ChatCardStateResolver.h"
#include "records/MessageModel.h"

#include <benchmark/benchmark.h>

using namespace yorb::cards;
using yorb::im::MessageModel;
using Json = nlohmann::ordered_json;

namespace {

QList<MessageModel> chat(qsizetype count) {
  QList<MessageModel> out;
  for (qsizetype i = 0; out.size() < count; ++i) {
    const std::string id = "a" + std::to_string(i);
    const QStringList texts{
        buildCardUri(ChatMessageCardType::execApproval,
                     Json{{"approval_id", id},
                          {"approval_slug", "s"},
                          {"command", "ls"},
                          {"host", "h"},
                          {"allowed_decisions", Json::array({"allow-once", "deny"})}}),
        buildCardUri(ChatMessageCardType::execStatus,
                     Json{{"status", "running"}, {"summary", "runs"}, {"approval_id", id}}),
        QStringLiteral("Plain text with **bold** words, number %1").arg(i),
        buildCardUri(ChatMessageCardType::toolExecution, Json{{"summary_text", "grep"}}),
        buildCardUri(ChatMessageCardType::toolExecution, Json{{"summary_text", "sed"}}),
        QStringLiteral("/approve %1").arg(i)};
    for (const QString& text : texts) {
      MessageModel m;
      m.msgId = QString::number(out.size() + 1);
      m.senderType = 2;
      m.senderId = QStringLiteral("bot");
      m.content = text;
      out.append(m);
    }
  }
  out.resize(count);
  return out;
}

void resolveWarm(benchmark::State& state) {
  const auto messages = chat(state.range(0));
  ChatCardStateResolver resolver;
  resolver.resolve(messages, u"me");
  for (auto _ : state)
    benchmark::DoNotOptimize(resolver.resolve(messages, u"me"));
  state.SetComplexityN(state.range(0));
}

void resolveCold(benchmark::State& state) {
  const auto messages = chat(state.range(0));
  for (auto _ : state) {
    ChatCardStateResolver resolver;
    benchmark::DoNotOptimize(resolver.resolve(messages, u"me"));
  }
  state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(resolveWarm)->RangeMultiplier(4)->Range(64, 4096)->Complexity(benchmark::oN);
BENCHMARK(resolveCold)->RangeMultiplier(4)->Range(64, 4096)->Complexity(benchmark::oN);
BENCHMARK_MAIN();
