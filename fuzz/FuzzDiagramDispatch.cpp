// The diagram parser behind a "mermaid" block: the dispatch to the twenty kinds and the shared
// line and label helpers. A text gives a model or an error, never both and never neither.
#include "FuzzSupport.h"

#include "diagrams/parse/MermaidParser.h"

#include <QString>
#include <QStringList>

namespace yorb::fuzz {

void diagramDispatch(const std::uint8_t* data, std::size_t size) {
  namespace mp = yorb::diagrams::MermaidParser;
  const QString text = inputText(data, size);

  const auto result = mp::parse(text);
  YORB_FUZZ_CHECK(result.ok() != result.error().has_value(), "a model or an error, not both");
  YORB_FUZZ_CHECK(result.ok() || !result.error()->isEmpty(), "a rejected text says why");

  const QString normalized = mp::normalize(text);
  QList<qsizetype> starts;
  const QStringList lines = mp::diagramLines(normalized, &starts);
  YORB_FUZZ_CHECK(starts.size() == lines.size(), "every diagram line has its offset");
  for (qsizetype i = 0; i < lines.size(); ++i) {
    YORB_FUZZ_CHECK(QStringView(normalized).sliced(starts[i]).startsWith(lines[i]),
                    "a diagram line starts at its offset");
  }
  (void)mp::splitStatements(normalized);
  for (qsizetype i = 0; i < lines.size() && i < 64; ++i) {
    (void)mp::cleanLabel(lines[i]);
    (void)mp::isComment(lines[i]);
  }
}

} // namespace yorb::fuzz
