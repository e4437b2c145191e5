/*
 * Turns loosely typed send data into strict values, dropping unusable ids and undecodable text
 * without reporting them, and matches known server texts exactly after trimming. The functions
 * keep no state between calls.
 */
#include "im/messages/OutboxRules.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QSet>

namespace yorb::im {

QString localizeSendRejection(const QString& msg) {
  const QString key = text::trimmed(msg);
  if (key == QLatin1String("message too large")) return i18n::tr(u"chat_send_rejected_too_large");
  if (key == QLatin1String("send too fast")) return i18n::tr(u"chat_send_too_fast");
  if (key == QLatin1String("duplicate content detected"))
    return i18n::tr(u"chat_send_rejected_duplicate");
  if (key == QLatin1String("message content rejected"))
    return i18n::tr(u"chat_send_rejected_content");
  if (key == QLatin1String("member is muted")) return i18n::tr(u"chat_send_blocked_member_muted");
  if (key == QLatin1String("group is muted"))
    return i18n::tr(u"chat_send_blocked_all_members_muted");
  return msg;
}

namespace {

// An optional sign, then decimal digits or 0x and hexadecimal digits; above 0.
bool isPositiveIntegerText(const QString& text) {
  // The text is checked digit by digit and never converted, so an id longer than 64 bits still
  // passes.
  QStringView rest(text);
  bool negative = false;
  if (rest.startsWith(u'+') || rest.startsWith(u'-')) {
    negative = rest.front() == u'-';
    rest = rest.mid(1);
  }
  int base = 10;
  if (rest.startsWith(QLatin1String("0x")) || rest.startsWith(QLatin1String("0X"))) {
    base = 16;
    rest = rest.mid(2);
  }
  // Also refuses a lone sign and a bare "0x".
  if (rest.isEmpty()) return false;
  bool nonZero = false;
  for (QChar c : rest) {
    const bool digit = c >= u'0' && c <= u'9';
    const bool hex = base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
    if (!digit && !hex) return false;
    // Leading zeros are fine, but "000" and "0x0" never set this and are refused.
    if (c != u'0') nonZero = true;
  }
  return nonZero && !negative;
}

} // namespace

QStringList normalizeVisibleTo(const std::optional<QStringList>& ids) {
  QStringList out;
  if (!ids) return out;
  QSet<QString> seen;
  for (const QString& raw : *ids) {
    const QString id = text::trimmed(raw);
    // Repeats are found by text, not by value: "7", "+7" and "0x7" stay three entries.
    if (id.isEmpty() || !isPositiveIntegerText(id) || seen.contains(id)) continue;
    seen.insert(id);
    out << id;
  }
  return out;
}

QList<qint64> collectMentionUserIds(const json::Json& mentionUserIds, const QString& content) {
  QList<qint64> out;
  QSet<qint64> seen;
  if (mentionUserIds.is_array()) {
    for (const json::Json& element : mentionUserIds) {
      // Booleans, null and nested values count as 0 and are skipped by the next test.
      const qint64 id = element.is_number() || element.is_string() ? json::toIntLoose(element) : 0;
      if (id < 1 || seen.contains(id)) continue;
      seen.insert(id);
      out << id;
    }
  }
  if (content.size() >= 2) {
    for (qsizetype at = 0; at < content.size(); ++at) {
      if (content.at(at) != u'@') continue;
      qsizetype end = at + 1;
      while (end < content.size() && content.at(end) >= u'0' && content.at(end) <= u'9')
        ++end;
      // No digit follows this "@". In "@@12" the first is passed over and the second yields 12.
      if (end == at + 1) continue;
      bool ok = false;
      const qint64 id = content.mid(at + 1, end - at - 1).toLongLong(&ok);
      // Stops on the last digit so that the loop's own step lands right behind it: in "@12@34" the
      // second "@" is still seen.
      at = end - 1;
      // A run of digits beyond 64 bits names no user.
      if (!ok || id == 0 || seen.contains(id)) continue;
      // The set is shared with the list above, so a user named in both keeps the list's position.
      seen.insert(id);
      out << id;
    }
  }
  return out;
}

std::optional<json::Json> coerceExtraMap(const json::Json& value) {
  if (value.is_object()) return value;
  if (!value.is_string()) return std::nullopt;
  const std::string& textValue = value.get_ref<const std::string&>();
  if (text::isBlank(QString::fromStdString(textValue))) return std::nullopt;
  // Checked on the raw text, so text nested too deeply never reaches the parser.
  if (!json::jsonNestingWithin(textValue)) return std::nullopt;
  // The false argument makes malformed text come back as a discarded value instead of an
  // exception.
  json::Json decoded = json::Json::parse(textValue, nullptr, false);
  // Valid JSON that is not an object, such as "[1]" or "5", gives none as well.
  if (decoded.is_discarded() || !decoded.is_object()) return std::nullopt;
  return decoded;
}

bool isFailedDeliveryStatus(const std::optional<QString>& status) {
  if (!status) return false;
  const QString s = text::trimmed(*status);
  // Whole texts are compared: "failed:" with any other reason does not count as failed here.
  return s == QLatin1String("timeout") || s == QLatin1String("failed") ||
         s == QLatin1String("failed:channel_unavailable");
}

} // namespace yorb::im
