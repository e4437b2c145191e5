/*
 * Builds a radar chart in two passes, because a curve may name axes declared below it. The first
 * pass gathers the settings, the unique axes with their positions, and the curves as written.
 * After the size checks the second pass gives each curve one value per axis and finds the scale.
 * splitRadarList cuts a list into items, which parseRadarAxis and parseRadarCurve then read one by
 * one; an item that does not read is dropped without an error.
 */
#include "diagrams/parse/MermaidRadar.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidChartNumbers.h"
#include "diagrams/parse/MermaidChartPatterns.h"
#include "diagrams/parse/MermaidParser.h"

#include <QHash>

#include <memory>

namespace yorb::diagrams::MermaidParser {

using namespace Qt::StringLiterals;

namespace {

// Every curve holds one value per axis: a text of many axes and many curves would make a model
// quadratic in its length. No readable radar chart comes near this.
constexpr qsizetype kMaxRadarValues = 1'000'000;

// Falls back to the id when there is no bracket or when its text is empty after unquoting.
QString labelOr(const std::optional<QStringView>& bracket, const QString& id) {
  if (!bracket) return id;
  QString label = unquote(*bracket);
  return label.isEmpty() ? id : label;
}

} // namespace

QStringList splitRadarList(QStringView text) {
  QStringList items;
  bool inQuotes = false;
  int square = 0, brace = 0;
  qsizetype from = 0;
  // Stores the text from `from` up to `end` and moves past the comma there. Blank items are
  // dropped, so "a,,b" gives two.
  auto flush = [&](qsizetype end) {
    const QStringView item = text::trimmedView(text.sliced(from, end - from));
    if (!item.isEmpty()) items.append(item.toString());
    from = end + 1;
  };
  // Only a comma outside quotes and at depth zero splits: "a{1, 2}, b{3, 4}" gives two items, not
  // four. Brackets inside quotes do not change the depth.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'"') {
      inQuotes = !inQuotes;
    } else if (inQuotes) {
      continue;
    } else if (c == u'[') {
      ++square;
    } else if (c == u']') {
      square = qMax(0, square - 1);
    } else if (c == u'{') {
      ++brace;
    } else if (c == u'}') {
      brace = qMax(0, brace - 1);
    } else if (c == u',' && square == 0 && brace == 0) {
      flush(i);
    }
  }
  flush(text.size());
  return items;
}

std::optional<ChatMermaidRadarAxis> parseRadarAxis(QStringView item) {
  const auto m = MermaidChartPatterns::matchRadarAxis(text::trimmedView(item));
  if (!m) return std::nullopt;
  const QString id = text::trimmed(m->id);
  if (id.isEmpty()) return std::nullopt;
  return ChatMermaidRadarAxis{id, labelOr(m->label, id)};
}

std::optional<MermaidRadarCurveItem> parseRadarCurve(QStringView item, int order) {
  const auto m = MermaidChartPatterns::matchRadarCurve(text::trimmedView(item));
  if (!m) return std::nullopt;
  const QString id = text::trimmed(m->id);
  if (id.isEmpty()) return std::nullopt;
  MermaidRadarCurveItem curve{labelOr(m->label, id), order, {}};
  const QStringView body = text::trimmedView(m->body);
  // One colon anywhere makes the whole body keyed, so "a: 1, 2" keeps only the pair for a.
  if (!body.contains(u':')) {
    QList<double> values;
    // "1, x, 3" becomes the values 1 and 3, and the 3 then belongs to the second axis.
    for (QStringView piece : body.split(u',')) {
      // A piece that does not read holds no place.
      if (const auto v = MermaidChartNumbers::readNumber(piece)) values.append(*v);
    }
    curve.values = std::move(values);
  } else {
    QList<std::pair<QString, double>> keyed;
    for (QStringView piece : body.split(u',')) {
      const qsizetype colon = piece.indexOf(u':');
      // A keyed piece needs exactly one colon.
      if (colon < 0 || piece.indexOf(u':', colon + 1) >= 0) continue;
      const auto v = MermaidChartNumbers::readNumber(piece.sliced(colon + 1));
      if (!v) continue;
      keyed.append({text::trimmed(piece.first(colon)), *v});
    }
    curve.values = std::move(keyed);
  }
  return curve;
}

ChatMermaidParseResult parseRadar(const QStringList& lines) {
  auto chart = std::make_shared<ChatMermaidRadarChart>();
  QHash<QString, qsizetype> axisIndex;
  QList<MermaidRadarCurveItem> items;
  std::optional<double> explicitMin, explicitMax;

  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView line = text::trimmedView(lines[i]);
    if (isComment(line)) continue;
    auto rest = [&](qsizetype prefix) { return text::trimmedView(line.sliced(prefix)); };
    if (line.startsWith(u"title ")) {
      chart->title = rest(6).toString();
    } else if (line.startsWith(u"axis ")) {
      for (const QString& item : splitRadarList(line.sliced(5))) {
        auto axis = parseRadarAxis(item);
        // The first axis with an id wins; a repeated one is dropped along with its label.
        if (!axis || axisIndex.contains(axis->id)) continue;
        axisIndex.insert(axis->id, chart->axes.size());
        chart->axes.append(std::move(*axis));
      }
    } else if (line.startsWith(u"curve ")) {
      for (const QString& item : splitRadarList(line.sliced(6))) {
        // The order is the number of curves accepted so far, so a rejected item uses up no number.
        if (auto curve = parseRadarCurve(item, int(items.size()))) items.append(std::move(*curve));
      }
    } else if (line.startsWith(u"max ")) {
      // A "max" or "min" line that does not read clears an earlier value, whereas a bad "ticks"
      // line keeps it.
      explicitMax = MermaidChartNumbers::readNumber(rest(4));
    } else if (line.startsWith(u"min ")) {
      explicitMin = MermaidChartNumbers::readNumber(rest(4));
    } else if (line.startsWith(u"ticks ")) {
      if (const auto t = MermaidChartNumbers::readWholeNumber(rest(6)); t && *t > 0)
        chart->ticks = *t;
    } else if (line.startsWith(u"graticule ")) {
      chart->graticule = rest(10).toString().toLower() == u"polygon"
                             ? ChatMermaidRadarGraticule::polygon
                             : ChatMermaidRadarGraticule::circle;
    } else if (line.startsWith(u"showLegend ")) {
      chart->showLegend = rest(11).toString().toLower() != u"false";
    }
  }

  if (chart->axes.size() < 3 || items.isEmpty())
    return ChatMermaidParseResult::failure(u"radar requires at least 3 axes and 1 curve"_s);
  // Checked before any curve is filled out: 1,000 axes with 1,000 curves just pass.
  if (chart->axes.size() * items.size() > kMaxRadarValues)
    return ChatMermaidParseResult::failure(u"radar chart is too large"_s);

  chart->min = explicitMin.value_or(0);
  double dataMax = chart->min;
  const qsizetype axisCount = chart->axes.size();
  for (MermaidRadarCurveItem& item : items) {
    // Every axis starts at the chart's minimum, so an axis the curve gives no value sits at the
    // centre.
    ChatMermaidRadarCurve curve{std::move(item.label), QList<double>(axisCount, chart->min),
                                item.order};
    if (const auto* positional = std::get_if<QList<double>>(&item.values)) {
      // Surplus values are ignored and missing ones keep the minimum: "3, 5" on four axes with
      // minimum 0 gives 3, 5, 0, 0.
      for (qsizetype k = 0; k < qMin(axisCount, positional->size()); ++k)
        curve.values[k] = (*positional)[k];
    } else {
      for (const auto& [id, v] : std::get<QList<std::pair<QString, double>>>(item.values)) {
        // Pairs naming an unknown axis are ignored; a repeated id overwrites the earlier value.
        if (const auto at = axisIndex.constFind(id); at != axisIndex.cend()) curve.values[*at] = v;
      }
    }
    // Runs over the values per axis, not those written, so ignored ones do not stretch the scale.
    for (double v : curve.values)
      dataMax = qMax(dataMax, v);
    chart->curves.append(std::move(curve));
  }
  // A written maximum is taken as it is, even below the data. Otherwise the largest value counts,
  // or the minimum plus one when no value exceeds the minimum: all zeros with minimum 0 give 1.
  chart->max = explicitMax ? *explicitMax : dataMax > chart->min ? dataMax : chart->min + 1;
  return ChatMermaidParseResult::success(std::move(chart));
}

} // namespace yorb::diagrams::MermaidParser
