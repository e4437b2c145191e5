#include "TestRegistry.h"

#include "CommonMarkSpecHtml.h"
#include "richtext/ChatMarkdownParser.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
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
    const QString path = specJsonPath(&why);
    if (path.isEmpty()) QSKIP(qPrintable(why));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const nlohmann::json tests =
        nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    QVERIFY2(tests.is_array() && !tests.empty(), "the examples file holds no examples");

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
};

YORB_TEST(CommonMarkSpecTest)
#include "CommonMarkSpecTest.moc"
