/*
 * Reads an XY chart line by line into its titles, axes and series. The axis readers write through
 * a small shared state, and the closing steps in parseXyChart() settle the y bounds, which depend
 * on every series and so have to wait until all lines are read. A number that does not read counts
 * as 0 instead of failing the chart; only a chart without categories and series fails.
 */
#include "diagrams/parse/MermaidXyChart.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidChartNumbers.h"
#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidTextCursor.h"

#include <cmath>
#include <memory>
#include <optional>

namespace yorb::diagrams::MermaidParser {

using namespace Qt::StringLiterals;

namespace {

double numberOrZero(QStringView text) {
  return MermaidChartNumbers::readNumber(text).value_or(0);
}

// One enclosing pair of double quotes removed.
QStringView stripDoubleQuotes(QStringView s) {
  if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"') return s.sliced(1, s.size() - 2);
  return s;
}

qsizetype firstSpace(QStringView s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (isRegexSpace(s[i].unicode())) return i;
  }
  return -1;
}

// rangeMin stays apart from the chart's yMin until the end, when 0 stands in for a range that was
// not given.
struct XyState {
  ChatMermaidXyChart& chart;
  std::optional<double> rangeMin; // set once a y range was given
};

// A bracketed list wins over a range. Without a closing bracket or an arrow the categories stay as
// they were.
void readXAxis(XyState& st, QStringView rest) {
  const QStringView r = text::trimmedView(rest);
  if (const qsizetype open = r.indexOf(u'['); open >= 0) {
    const qsizetype close = r.indexOf(u']', open + 1);
    if (close < 0) return;
    QStringList categories;
    for (QStringView piece : r.sliced(open + 1, close - open - 1).split(u',')) {
      const QStringView c = stripDoubleQuotes(text::trimmedView(piece));
      if (!c.isEmpty()) categories.append(c.toString());
    }
    st.chart.categories = categories;
    return;
  }
  const qsizetype arrow = r.indexOf(u"-->");
  if (arrow < 0) return;
  // "title low --> high"; a range without a title word is taken as "low --> high".
  const QStringView before = text::trimmedView(r.first(arrow));
  const qsizetype space = firstSpace(before);
  const QStringView low = space < 0 ? before : before.sliced(space + 1);
  st.chart.categories = xyRangeCategories(numberOrZero(low), numberOrZero(r.sliced(arrow + 3)));
}

void readYAxis(XyState& st, QStringView rest) {
  const QStringView v = text::trimmedView(rest);
  if (v.isEmpty()) return;
  if (const qsizetype arrow = v.indexOf(u"-->"); arrow >= 0) {
    const QStringView before = text::trimmedView(v.first(arrow));
    const qsizetype space = firstSpace(before);
    QStringView min = before;
    if (space >= 0) {
      st.chart.yAxisTitle = stripDoubleQuotes(before.first(space)).toString();
      min = before.sliced(space + 1);
    }
    st.rangeMin = numberOrZero(min);
    st.chart.yMax = numberOrZero(v.sliced(arrow + 3));
    return;
  }
  // The search starts at 1 to pass over an opening quote: "Sales" 100, with its quotes, gives the
  // title Sales and the maximum 100.
  if (const qsizetype quote = v.indexOf(u'"', 1); quote >= 1) {
    st.chart.yAxisTitle = stripDoubleQuotes(text::trimmedView(v.first(quote + 1))).toString();
    const QStringView after = text::trimmedView(v.sliced(quote + 1));
    if (!after.isEmpty()) st.chart.yMax = numberOrZero(after);
    return;
  }
  // Runs of white space separate the words; the first is the title, the last the maximum.
  qsizetype i = 0, words = 0;
  QStringView first, last;
  while (i < v.size()) {
    while (i < v.size() && isRegexSpace(v[i].unicode()))
      ++i;
    const qsizetype from = i;
    while (i < v.size() && !isRegexSpace(v[i].unicode()))
      ++i;
    if (i == from) break;
    last = v.sliced(from, i - from);
    if (words++ == 0) first = last;
  }
  st.chart.yAxisTitle = first.toString();
  // A lone word is a title only, so yMax is left for parseXyChart() to derive.
  if (words >= 2) st.chart.yMax = numberOrZero(last);
}

} // namespace

QList<double> parseXySeries(QStringView text) {
  QStringView t = text::trimmedView(text);
  if (t.startsWith(u'[')) t = t.sliced(1);
  if (t.endsWith(u']')) t.chop(1);
  QList<double> values;
  // Empty pieces are skipped, not read as 0: "[1,,3]" gives two values, and the 3 moves up to
  // second place.
  for (QStringView piece : t.split(u',')) {
    const QStringView p = text::trimmedView(piece);
    if (!p.isEmpty()) values.append(numberOrZero(p));
  }
  return values;
}

QStringList xyRangeCategories(double low, double high) {
  if (!std::isfinite(low)) low = 0;
  if (!std::isfinite(high)) high = 0;
  // An empty or reversed range gives one label, the truncated low bound.
  if (!(low < high)) return {MermaidChartNumbers::numberText(std::trunc(low))};
  const double d = high - low;
  // From 0 to 30 the step is 5, which gives 7 labels; from 0 to 250 it is 25, which gives 11.
  const double step = d <= 10 ? 1 : d <= 50 ? 5 : d <= 100 ? 10 : std::ceil(d / 10);
  QStringList labels;
  // Multiplied rather than summed: where the bounds are too large for the step to show, a sum
  // would stand still and never pass high.
  for (int k = 0;; ++k) {
    // The first value is low itself because the difference of huge bounds can overflow to an
    // infinite step, and 0 times infinity is not a number.
    const double v = k == 0 ? low : low + k * step;
    if (!(v <= high) || k > 1000) break;
    labels.append(MermaidChartNumbers::numberText(v));
  }
  // The high bound closes the list unless it is there already: 0 to 23 gives 0, 5, 10, 15, 20, 23.
  const QString last = MermaidChartNumbers::numberText(high);
  if (labels.isEmpty() || labels.last() != last) labels.append(last);
  return labels;
}

ChatMermaidParseResult parseXyChart(const QStringList& lines) {
  auto chart = std::make_shared<ChatMermaidXyChart>();
  chart->horizontal = text::trimmedView(lines.value(0)).endsWith(u"horizontal");
  XyState st{*chart, std::nullopt};
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView line = text::trimmedView(lines[i]);
    if (isComment(line)) continue;
    // The keywords are plain prefixes, so "bar[1,2]" reads as well as "bar [1,2]".
    if (line.startsWith(u"title")) {
      chart->title = stripDoubleQuotes(text::trimmedView(line.sliced(5))).toString();
    } else if (line.startsWith(u"x-axis")) {
      readXAxis(st, line.sliced(6));
    } else if (line.startsWith(u"y-axis")) {
      readYAxis(st, line.sliced(6));
    } else if (line.startsWith(u"bar")) {
      chart->barSeries.append(parseXySeries(line.sliced(3)));
    } else if (line.startsWith(u"line")) {
      chart->lineSeries.append(parseXySeries(line.sliced(4)));
    }
  }
  if (chart->categories.isEmpty() && chart->barSeries.isEmpty() && chart->lineSeries.isEmpty())
    return ChatMermaidParseResult::failure(u"xychart: no data found"_s);

  std::optional<double> largest;
  for (const auto* all : {&chart->barSeries, &chart->lineSeries}) {
    for (const QList<double>& series : *all) {
      for (double v : series)
        largest = largest ? qMax(*largest, v) : v;
    }
  }
  // A positive maximum from the text is kept. Otherwise the largest value gets 15 percent of
  // headroom: 100 gives about 115.
  if (!(chart->yMax > 0) && largest) chart->yMax = 1.15 * *largest;
  chart->yMin = st.rangeMin.value_or(0);
  return ChatMermaidParseResult::success(std::move(chart));
}

} // namespace yorb::diagrams::MermaidParser
