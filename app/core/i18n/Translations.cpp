/*
 * Keeps the current translation table and a generation counter as process-wide state and answers
 * lookups from the table. Setting a table also raises the counter, which bindings can watch to
 * rebuild their texts; a lookup with parameters finds the text first and then fills them in.
 */
#include "core/i18n/Translations.h"

#include "core/i18n/TranslationChanges.h"

#include <QProperty>

#include <nlohmann/json.hpp>

namespace yorb::i18n {

namespace {

TranslationTable& table() {
  static TranslationTable t;
  return t;
}

QProperty<quint64>& generation() {
  static QProperty<quint64> g(0);
  return g;
}

} // namespace

void setTranslationTable(TranslationTable t) {
  // The table goes in before the counter moves, so a binding woken by the change already reads the
  // new texts.
  table() = std::move(t);
  generation() = generation().value() + 1;
}

QBindable<quint64> bindableTranslationGeneration() {
  return QBindable<quint64>(&generation());
}

const TranslationTable& translationTable() {
  return table();
}

TranslationTable translationTableFromJson(const QByteArray& json) {
  TranslationTable out;
  // With exceptions off, broken input gives a discarded value, which fails the object test below.
  const auto doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (!doc.is_object()) return out;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (!it.value().is_string()) continue;
    out.insert(QString::fromStdString(it.key()),
               QString::fromStdString(it.value().get_ref<const std::string&>()));
  }
  return out;
}

bool has(QStringView key) {
  const auto it = table().constFind(key.toString());
  return it != table().cend() && !it->isEmpty() && *it != key;
}

QString tr(QStringView key) {
  const auto it = table().constFind(key.toString());
  if (it == table().cend() || it->isEmpty()) return key.toString();
  return *it;
}

QString tr(QStringView key, const TranslationParams& params) {
  // Without a real translation the bare key comes back, with no parameters put in.
  if (!has(key)) return key.toString();
  return applyParams(tr(key), params);
}

QString applyParams(const QString& text, const TranslationParams& params) {
  if (params.isEmpty() || !text.contains(u'@')) return text;
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] != u'@') {
      out += text[i++];
      continue;
    }
    const QStringView rest = QStringView(text).sliced(i + 1);
    const QPair<QString, QString>* best = nullptr;
    // With "n" and "name" given, "@name" takes "name"; the strict comparison lets the first of two
    // equal names win.
    for (const auto& p : params) {
      if (!p.first.isEmpty() && rest.startsWith(p.first) &&
          (!best || p.first.size() > best->first.size()))
        best = &p;
    }
    if (best) {
      out += best->second;
      i += 1 + best->first.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

} // namespace yorb::i18n
