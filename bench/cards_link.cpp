// Card links with hostile queries, whose cost must stay linear in the number of parameters:
// thousands of distinct keys, thousands of repeats of one key (the first wins), and a JSON
// payload with thousands of members. The baseline is Qt's own query splitter on the same query
// (QUrlQuery, which keeps every pair and decides nothing), so the per-size times can be compared.
#include "records/cards/ChatMessageCard.h"
#include "records/cards/ChatMessageCardLink.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QUrlQuery>

using namespace yorb::cards;

namespace {

enum Shape { distinctKeys, repeatedKey, jsonMembers };

QString query(Shape shape, int n) {
  QString q;
  if (shape == jsonMembers) {
    q = QStringLiteral("d=%7B%22content%22%3A%22x%22");
    for (int i = 0; i < n; ++i)
      q += QStringLiteral("%2C%22k%1%22%3A%22v%22").arg(i);
    return q + QStringLiteral("%7D");
  }
  q = QStringLiteral("content=x");
  for (int i = 0; i < n; ++i)
    q += shape == distinctKeys ? QStringLiteral("&k%1=v").arg(i) : QStringLiteral("&k=v%1").arg(i);
  return q;
}

template <Shape S> void BM_CardLink(benchmark::State& state) {
  const QString text = QStringLiteral("yorb://card/thinking?") + query(S, int(state.range(0)));
  for (auto _ : state) {
    const auto card = ChatMessageCard::fromMessageText(text);
    if (!card) {
      state.SkipWithError("no card");
      break;
    }
    benchmark::DoNotOptimize(card);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}

template <Shape S> void BM_QueryBaseline(benchmark::State& state) {
  const QString q = query(S, int(state.range(0)));
  for (auto _ : state) {
    const auto items = QUrlQuery(q).queryItems(QUrl::FullyDecoded);
    benchmark::DoNotOptimize(items);
  }
  state.SetComplexityN(state.range(0));
}

} // namespace

#define YORB_CARD_SHAPE(fn, shape)                                                                 \
  BENCHMARK_TEMPLATE(fn, shape)->RangeMultiplier(2)->Range(1000, 32000)->Complexity()
YORB_CARD_SHAPE(BM_CardLink, distinctKeys);
YORB_CARD_SHAPE(BM_QueryBaseline, distinctKeys);
YORB_CARD_SHAPE(BM_CardLink, repeatedKey);
YORB_CARD_SHAPE(BM_QueryBaseline, repeatedKey);
YORB_CARD_SHAPE(BM_CardLink, jsonMembers);
YORB_CARD_SHAPE(BM_QueryBaseline, jsonMembers);

BENCHMARK_MAIN();
