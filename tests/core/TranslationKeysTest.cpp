#include "TestRegistry.h"

#include "core/i18n/Translations.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest/QtTest>

#include <nlohmann/json.hpp>

using namespace yorb::i18n;

namespace {

const QString kSourceDir = QStringLiteral(YORB_SOURCE_DIR);

const QStringList kLocales{"en_US", "zh_CN", "ja_JP", "ko_KR", "de_DE", "fr_FR",
                           "es_ES", "pt_BR", "ru_RU", "ar",    "hi_IN"};

QByteArray fileBytes(const QString& locale) {
  QFile file(kSourceDir + QStringLiteral("/app/assets/i18n/") + locale + QStringLiteral(".json"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TranslationTable table(const QString& locale) {
  return translationTableFromJson(fileBytes(locale));
}

// Every translation key the application's code uses, with the files that use it. A key is used
//  - when it is the literal argument of i18n::tr() or i18n::has() (not of members so named), or
//  - when it is written YORB_TR_KEY("…"), which is how keys are kept in tables and returned by
//    functions before they are looked up.
// Keys assembled at run time cannot be seen here.
QMap<QString, QStringList> keysUsedByTheCode() {
  static const QRegularExpression lookedUp(
      QStringLiteral("(?<![.>:\\w])(?:(?:yorb::)?i18n::)?(?:tr|has)\\(\\s*(?:QStringLiteral\\(\\s*|"
                     "QLatin1String\\(\\s*|u)?\"([a-z]"
                     "[a-z0-9]*(?:_[a-z0-9]+)+)\""));
  static const QRegularExpression held(
      QStringLiteral("\\bYORB_TR_KEY\\(\\s*\"([a-z][a-z0-9]*(?:_[a-z0-9]+)+)\""));
  QMap<QString, QStringList> keys;
  QDirIterator it(kSourceDir + QStringLiteral("/app"),
                  {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(file.readAll());
    const QString relative = path.mid(kSourceDir.size() + 1);
    for (const QRegularExpression* re : {&lookedUp, &held}) {
      for (auto m = re->globalMatch(text); m.hasNext();) {
        const QString key = m.next().captured(1);
        if (!keys[key].contains(relative)) keys[key] << relative;
      }
    }
  }
  return keys;
}

QSet<QString> parameterNames(const QString& text) {
  static const QRegularExpression param(QStringLiteral("@([A-Za-z_][A-Za-z0-9_]*)"));
  QSet<QString> names;
  for (auto m = param.globalMatch(text); m.hasNext();)
    names.insert(m.next().captured(1));
  return names;
}

} // namespace

// The shipped tables against the code: users must never see a key name.
class TranslationKeysTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void everyKeyTheCodeUsesHasTexts() {
    const TranslationTable en = table(QStringLiteral("en_US"));
    const TranslationTable zh = table(QStringLiteral("zh_CN"));
    QVERIFY2(!en.isEmpty() && !zh.isEmpty(), qPrintable(kSourceDir));
    const QMap<QString, QStringList> used = keysUsedByTheCode();
    // The scan finds keys at all: the group event texts are known to be held this way.
    QVERIFY(used.contains(QStringLiteral("chat_system_member_added")));

    QStringList missing;
    for (auto it = used.cbegin(); it != used.cend(); ++it) {
      QStringList tables;
      if (en.value(it.key()).isEmpty()) tables << QStringLiteral("en_US");
      if (zh.value(it.key()).isEmpty()) tables << QStringLiteral("zh_CN");
      if (!tables.isEmpty())
        missing << QStringLiteral("%1 (used in %2) is missing from %3")
                       .arg(it.key(), it.value().join(QStringLiteral(", ")),
                            tables.join(QStringLiteral(" and ")));
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
  }

  // Both tables hold the same keys, each with the same parameters.
  void tablesAgree() {
    const TranslationTable en = table(QStringLiteral("en_US"));
    const TranslationTable zh = table(QStringLiteral("zh_CN"));
    QStringList problems;
    for (auto it = en.cbegin(); it != en.cend(); ++it) {
      if (!zh.contains(it.key()))
        problems << it.key() + QStringLiteral(" is missing from zh_CN");
      else if (parameterNames(it.value()) != parameterNames(zh.value(it.key())))
        problems << it.key() + QStringLiteral(" has other parameters in zh_CN");
    }
    for (auto it = zh.cbegin(); it != zh.cend(); ++it) {
      if (!en.contains(it.key())) problems << it.key() + QStringLiteral(" is missing from en_US");
    }
    problems.sort();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
  }

  // Every table holds exactly en_US's keys, each with en_US's parameters, and is written sorted
  // by key with a 2-space indent. The message lists what to change; scripts/i18n-sync adds the
  // missing keys with the English text and rewrites the files in that form.
  void everyLocaleMatchesEnglish() {
    const TranslationTable en = table(QStringLiteral("en_US"));
    QVERIFY(!en.isEmpty());
    QStringList problems;
    for (const QString& locale : kLocales) {
      const QByteArray bytes = fileBytes(locale);
      const nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
      if (!doc.is_object()) {
        problems << locale + QStringLiteral(".json is missing or not a JSON object");
        continue;
      }
      if (QByteArray::fromStdString(doc.dump(2) + '\n') != bytes)
        problems << locale + QStringLiteral(".json is not sorted by key with a 2-space indent");
      const TranslationTable t = translationTableFromJson(bytes);
      QStringList missing, extra, params;
      for (auto it = en.cbegin(); it != en.cend(); ++it) {
        if (!t.contains(it.key()))
          missing << it.key();
        else if (parameterNames(it.value()) != parameterNames(t.value(it.key())))
          params << it.key();
      }
      for (auto it = t.cbegin(); it != t.cend(); ++it)
        if (!en.contains(it.key())) extra << it.key();
      const auto report = [&](QStringList keys, const char* what) {
        if (keys.isEmpty()) return;
        keys.sort();
        problems
            << QStringLiteral("%1.json: %2 %3").arg(locale, QLatin1String(what), keys.join(", "));
      };
      report(missing, "add");
      report(extra, "remove (en_US does not have them)");
      report(params, "use en_US's @-parameters in");
    }
    if (!problems.isEmpty()) problems << QStringLiteral("(scripts/i18n-sync adds and sorts)");
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
  }
};

YORB_TEST(TranslationKeysTest)
#include "TranslationKeysTest.moc"
