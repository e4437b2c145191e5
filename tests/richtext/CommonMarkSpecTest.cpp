#include "TestRegistry.h"

#include "CommonMarkSpecHtml.h"
#include "richtext/ChatMarkdownParser.h"
#include "richtext/ChatMarkdownTreeBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest/QtTest>

#include <nlohmann/json.hpp>

using namespace yorb::richtext;

namespace {

// Examples whose reference rendering the application's syntaxes change on purpose, by number.
const QMap<int, const char*>& departures() {
  static const QMap<int, const char*> known{
      {12, "\\[ ... \\] is display math inside a paragraph"},
      {608, "an address after \"< \" is an extended autolink"},
      {611, "a bare address is an extended autolink"},
      {612, "a bare e-mail address is an extended autolink"},
  };
  return known;
}

// The reference examples: $YORB_COMMONMARK_SPEC_JSON (scripts/test fetches them and sets it),
// else what the checkout's fetch script provides (it caches them outside the repository). The
// checkout is the one this test was configured from, wherever the build folder lies.
QString specJsonPath(QString* why) {
  const QString given = qEnvironmentVariable("YORB_COMMONMARK_SPEC_JSON");
  if (!given.isEmpty()) return given;
  const QString script = QStringLiteral(YORB_SOURCE_DIR "/scripts/fetch-commonmark-examples");
  if (!QFileInfo::exists(script)) {
    *why = script + QStringLiteral(" does not exist");
    return {};
  }
  QProcess fetch;
  fetch.start(QStringLiteral("bash"), {script});
  if (!fetch.waitForFinished(180000) || fetch.exitStatus() != QProcess::NormalExit ||
      fetch.exitCode() != 0) {
    *why =
        QStringLiteral("the CommonMark examples could not be fetched (npm or network missing?): ") +
        QString::fromUtf8(fetch.readAllStandardError()).trimmed();
    return {};
  }
  return QString::fromUtf8(fetch.readAllStandardOutput()).trimmed();
}

// The examples, or an empty array with the reason in `why`.
nlohmann::json loadExamples(QString* why) {
  const QString path = specJsonPath(why);
  if (path.isEmpty()) return nlohmann::json::array();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *why = QStringLiteral("cannot read ") + path;
    return nlohmann::json::array();
  }
  nlohmann::json tests = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
  if (!tests.is_array() || tests.empty()) {
    *why = QStringLiteral("the examples file holds no examples");
    return nlohmann::json::array();
  }
  return tests;
}

// What a reader sees of a node tree: its texts and the code of its code blocks, in order.
void appendShownText(const ChatMarkdownNode& node, QString& out) {
  if (node.type() == ChatMarkdownNodeType::text || node.type() == ChatMarkdownNodeType::codeBlock)
    out += node.stringAttr(QStringLiteral("text"));
  for (const ChatMarkdownNode& child : node.children())
    appendShownText(child, out);
}

// What a reader sees of reference HTML: the text between its tags, references decoded.
QString shownText(const QString& html) {
  static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
  return ChatMarkdownTreeBuilder::decodeHtmlEntities(QString(html).remove(tags));
}

QString withoutAsciiSpace(QString s) {
  s.remove(u' ');
  s.remove(u'\t');
  s.remove(u'\n');
  return s;
}

QString visible(QString s) {
  return s.replace(u'\\', QStringLiteral("\\\\"))
      .replace(u'\n', QStringLiteral("\\n"))
      .replace(u'\t', QStringLiteral("\\t"));
}

} // namespace

class CommonMarkSpecTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Every reference example renders as the reference does, except the listed departures.
  void examples() {
    QString why;
    const nlohmann::json tests = loadExamples(&why);
    if (tests.empty()) QSKIP(qPrintable(why));

    int passed = 0;
    QStringList unexpected, fixed;
    for (const auto& t : tests) {
      const int number = t.value("number", 0);
      const QString markdown = QString::fromStdString(t.value("markdown", std::string()));
      const QString expected = QString::fromStdString(t.value("html", std::string()));
      const QString actual = testing::commonMarkHtml(ChatMarkdownParser::parseElements(markdown));
      const bool same = testing::normalizedHtml(actual) == testing::normalizedHtml(expected);
      if (same) ++passed;
      if (same && departures().contains(number)) fixed << QString::number(number);
      if (!same && !departures().contains(number)) {
        unexpected << QString::number(number);
        qWarning().noquote()
            << QStringLiteral("example %1 (%2)\n  markdown: %3\n  expected: %4\n  actual:   %5")
                   .arg(number)
                   .arg(QString::fromStdString(t.value("section", std::string())))
                   .arg(visible(markdown), visible(expected), visible(actual));
      }
    }
    qInfo().noquote() << QStringLiteral("CommonMark %1 of %2 examples render as the reference; "
                                        "%3 listed departures")
                             .arg(passed)
                             .arg(tests.size())
                             .arg(departures().size());
    if (!fixed.isEmpty())
      qInfo().noquote() << "listed departures that now match:" << fixed.join(u' ');
    QVERIFY2(
        unexpected.isEmpty(),
        qPrintable(QStringLiteral("unexpected differences in examples ") + unexpected.join(u' ')));
  }

  // The examples of character references, read through the node tree the application shows:
  // its text is the reference's text (raw HTML, which the tree keeps as text, aside).
  void referencesInTree() {
    QString why;
    const nlohmann::json tests = loadExamples(&why);
    if (tests.empty()) QSKIP(qPrintable(why));
    int checked = 0;
    for (const auto& t : tests) {
      if (t.value("section", std::string()).rfind("Entity", 0) != 0) continue;
      const QString markdown = QString::fromStdString(t.value("markdown", std::string()));
      if (markdown.contains(u'<')) continue;
      QString shown;
      appendShownText(ChatMarkdownParser::parse(markdown), shown);
      const QString expected = shownText(QString::fromStdString(t.value("html", std::string())));
      QVERIFY2(withoutAsciiSpace(shown) == withoutAsciiSpace(expected),
               qPrintable(QStringLiteral("example %1: %2 instead of %3")
                              .arg(t.value("number", 0))
                              .arg(visible(shown), visible(expected))));
      ++checked;
    }
    QVERIFY(checked >= 10);
  }
};

YORB_TEST(CommonMarkSpecTest)
#include "CommonMarkSpecTest.moc"
