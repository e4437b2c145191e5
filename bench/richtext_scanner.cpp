// Segment scanning, reply-text extraction and the node-tree JSON round trip over long agent
// replies (code fences, inline code, links, lists, a table), each next to a reference:
//  - scanning against a full cmark-gfm parse of the same text and a bare pass over it;
//  - unwrapping a JSON reply against nlohmann's parse of the same JSON alone;
//  - the codec round trip against dumping and parsing the same JSON alone.
#include "richtext/ChatMarkdownDocumentCodec.h"
#include "richtext/ChatMarkdownSegmentScanner.h"
#include "richtext/ChatMarkdownSemantics.h"
#include "richtext/ChatReplyText.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QStringList>

#ifdef YORB_HAVE_CMARK_GFM
#include <cmark-gfm.h>
#endif

using namespace yorb::richtext;

namespace {

const QStringList& words() {
  static const QStringList w =
      QStringLiteral("the request handler retries after a timeout so that the "
                     "client sees one error instead of many and the cache stays "
                     "warm while the worker restarts with the same configuration")
          .split(u' ');
  return w;
}

QString sentence(QRandomGenerator& rng) {
  QString s;
  const int n = int(rng.bounded(8, 20));
  for (int i = 0; i < n; ++i) {
    if (i) s += u' ';
    const int kind = int(rng.bounded(20));
    const QString& w = words()[int(rng.bounded(words().size()))];
    if (kind == 0) {
      s += u'`' + w + QStringLiteral("()`");
    } else if (kind == 1) {
      s += QStringLiteral("[%1](https://docs.example.com/%1?ref=agent)").arg(w);
    } else if (kind == 2) {
      s += QStringLiteral("**") + w + QStringLiteral("**");
    } else {
      s += w;
    }
  }
  return s + u'.';
}

QString codeBlock(QRandomGenerator& rng) {
  QString s = rng.bounded(2) ? QStringLiteral("```python\n") : QStringLiteral("```bash\n");
  const int lines = int(rng.bounded(6, 25));
  for (int i = 0; i < lines; ++i) {
    s += QStringLiteral("    result = handler.retry(timeout=%1, path=\"/v1/items[%2]\")  # <ok>\n")
             .arg(rng.bounded(100))
             .arg(i);
  }
  return s + QStringLiteral("```\n");
}

// One long agent reply of about `size` characters.
QString reply(QRandomGenerator& rng, int size) {
  QString s;
  while (s.size() < size) {
    switch (rng.bounded(6)) {
    case 0:
      s += QStringLiteral("## ") + words()[int(rng.bounded(words().size()))] + u'\n';
      break;
    case 1:
      s += codeBlock(rng);
      break;
    case 2:
      for (int i = 0; i < 4; ++i)
        s += QStringLiteral("- ") + sentence(rng) + u'\n';
      break;
    case 3:
      s += QStringLiteral("| key | value |\n|---|---|\n| `a` | 1 |\n| b | [x](y) |\n");
      break;
    default:
      for (int i = 0; i < 3; ++i)
        s += sentence(rng) + u' ';
      s += u'\n';
    }
    s += u'\n';
  }
  return s;
}

// 24 replies of 2 000 to 12 000 characters.
const QStringList& corpus() {
  static const QStringList c = [] {
    QRandomGenerator rng(7);
    QStringList out;
    for (int i = 0; i < 24; ++i)
      out << reply(rng, 2000 + int(rng.bounded(10000)));
    return out;
  }();
  return c;
}

qint64 corpusBytes() {
  qint64 n = 0;
  for (const QString& s : corpus())
    n += s.size() * qint64(sizeof(char16_t));
  return n;
}

void BM_Scan(benchmark::State& state) {
  const auto& scanner = ChatMarkdownSegmentScanner::shared();
  for (auto _ : state) {
    for (const QString& s : corpus())
      benchmark::DoNotOptimize(scanner.scan(s));
  }
  state.SetBytesProcessed(state.iterations() * corpusBytes());
}
BENCHMARK(BM_Scan);

// The floor: one pass that touches every character.
void BM_Reference_BarePass(benchmark::State& state) {
  for (auto _ : state) {
    for (const QString& s : corpus())
      benchmark::DoNotOptimize(s.count(u'`'));
  }
  state.SetBytesProcessed(state.iterations() * corpusBytes());
}
BENCHMARK(BM_Reference_BarePass);

#ifdef YORB_HAVE_CMARK_GFM
void BM_Reference_CmarkGfmParse(benchmark::State& state) {
  std::vector<QByteArray> utf8;
  for (const QString& s : corpus())
    utf8.push_back(s.toUtf8());
  for (auto _ : state) {
    for (const QByteArray& b : utf8) {
      cmark_node* doc = cmark_parse_document(b.constData(), std::size_t(b.size()), 0);
      cmark_node_free(doc);
    }
  }
  state.SetBytesProcessed(state.iterations() * corpusBytes());
}
BENCHMARK(BM_Reference_CmarkGfmParse);
#endif

// The common case: a message text that is no JSON at all.
void BM_UnwrapPlain(benchmark::State& state) {
  for (auto _ : state) {
    for (const QString& s : corpus())
      benchmark::DoNotOptimize(unwrapJsonReplyText(s));
  }
}
BENCHMARK(BM_UnwrapPlain);

// Each reply as {"type":"final","text":...}, or streamed as a list of small parts in which fence
// lines start parts of their own and the part before lacks its line break.
QStringList jsonReplies(bool parts) {
  QStringList out;
  for (const QString& s : corpus()) {
    nlohmann::ordered_json j;
    if (parts) {
      j = nlohmann::ordered_json::array();
      const QStringList pieces = s.split(QStringLiteral("\n```"));
      for (qsizetype p = 0; p < pieces.size(); ++p) {
        const QString piece = p ? QStringLiteral("```") + pieces[p] : pieces[p];
        for (qsizetype i = 0; i < piece.size(); i += 40) {
          j.push_back(piece.mid(i, 40).toStdString());
        }
      }
    } else {
      j = {{"type", "final"}, {"text", s.toStdString()}};
    }
    out << QString::fromStdString(j.dump());
  }
  return out;
}

void BM_UnwrapJsonObject(benchmark::State& state) {
  const QStringList replies = jsonReplies(false);
  for (auto _ : state) {
    for (const QString& s : replies)
      benchmark::DoNotOptimize(unwrapJsonReplyText(s));
  }
}
BENCHMARK(BM_UnwrapJsonObject);

void BM_UnwrapJsonParts(benchmark::State& state) {
  const QStringList replies = jsonReplies(true);
  for (auto _ : state) {
    for (const QString& s : replies)
      benchmark::DoNotOptimize(unwrapJsonReplyText(s));
  }
}
BENCHMARK(BM_UnwrapJsonParts);

// Hostile: a reply list of nothing but fence runs, so that every part asks whether it closes a
// block; the cost must stay linear in the number of parts (see the fitted complexity).
void BM_Hostile_FenceParts(benchmark::State& state) {
  QString s = QStringLiteral("[");
  for (int i = 0; i < state.range(0); ++i)
    s += QStringLiteral("\"```\",");
  s += QStringLiteral("\"x\"]");
  for (auto _ : state)
    benchmark::DoNotOptimize(unwrapJsonReplyText(s));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Hostile_FenceParts)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity();

void BM_Reference_NlohmannParseObject(benchmark::State& state) {
  std::vector<QByteArray> utf8;
  for (const QString& s : jsonReplies(false))
    utf8.push_back(s.toUtf8());
  for (auto _ : state) {
    for (const QByteArray& b : utf8) {
      benchmark::DoNotOptimize(
          nlohmann::ordered_json::parse(b.constData(), b.constData() + b.size(), nullptr, false));
    }
  }
}
BENCHMARK(BM_Reference_NlohmannParseObject);

// A tree of the shape the tree builder gives: paragraphs of inline runs, code blocks, links.
ChatMarkdownDocument treeOf(const QString& s) {
  using T = ChatMarkdownNodeType;
  ChatMarkdownNode::Children blocks;
  ChatMarkdownNode::Children inlines;
  const auto flush = [&] {
    if (!inlines.empty()) blocks.emplace_back(T::paragraph, std::move(inlines));
    inlines = {};
  };
  for (const auto& seg : ChatMarkdownSegmentScanner::shared().scan(s)) {
    switch (seg.type) {
    case ChatMarkdownSegmentType::fencedCode:
      flush();
      blocks.emplace_back(
          T::codeBlock, ChatMarkdownNode::Children{},
          QVariantMap{{QStringLiteral("language"),
                       seg.language ? QVariant(seg.language->toString()) : QVariant()},
                      {QStringLiteral("text"), seg.content->toString()}});
      break;
    case ChatMarkdownSegmentType::inlineCode:
      inlines.emplace_back(
          T::inlineCode,
          ChatMarkdownNode::Children{ChatMarkdownNode::textNode(seg.content->toString())},
          QVariantMap{{QStringLiteral("text"), seg.content->toString()}});
      break;
    case ChatMarkdownSegmentType::linkDestination:
      inlines.emplace_back(
          T::link, ChatMarkdownNode::Children{ChatMarkdownNode::textNode(seg.text.toString())},
          QVariantMap{{QStringLiteral("href"), seg.text.toString()},
                      {QStringLiteral("title"), QVariant()}});
      break;
    default:
      for (const QStringView para : seg.text.split(u"\n\n")) {
        if (!para.isEmpty()) inlines.push_back(ChatMarkdownNode::textNode(para.toString()));
        if (para.size() < seg.text.size()) flush();
      }
    }
  }
  flush();
  return ChatMarkdownDocument(std::move(blocks));
}

const std::vector<ChatMarkdownDocument>& trees() {
  static const std::vector<ChatMarkdownDocument> t = [] {
    std::vector<ChatMarkdownDocument> out;
    for (const QString& s : corpus())
      out.push_back(treeOf(s));
    return out;
  }();
  return t;
}

void BM_CodecRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& doc : trees()) {
      const std::string stored = ChatMarkdownDocumentCodec::nodeToJson(doc).dump();
      benchmark::DoNotOptimize(
          ChatMarkdownDocumentCodec::documentFromJson(nlohmann::ordered_json::parse(stored)));
    }
  }
}
BENCHMARK(BM_CodecRoundTrip);

void BM_Reference_NlohmannDumpParse(benchmark::State& state) {
  std::vector<nlohmann::ordered_json> json;
  for (const auto& doc : trees())
    json.push_back(ChatMarkdownDocumentCodec::nodeToJson(doc));
  for (auto _ : state) {
    for (const auto& j : json)
      benchmark::DoNotOptimize(nlohmann::ordered_json::parse(j.dump()));
  }
}
BENCHMARK(BM_Reference_NlohmannDumpParse);

void BM_DetectFeatures(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& doc : trees()) {
      benchmark::DoNotOptimize(ChatMarkdownFeatureDetector::detect(doc));
    }
  }
}
BENCHMARK(BM_DetectFeatures);

} // namespace

BENCHMARK_MAIN();
