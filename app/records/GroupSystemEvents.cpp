/*
 * Maps group actions of the service to translated event lines and tidies lists of ids.
 * groupSystemEventText gets a key from groupSystemEventKey and hands it to the caller's translate
 * function. An action can be known to isGroupSystemAction and still have no line, as with
 * "rename".
 */
#include "records/GroupSystemEvents.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QSet>

namespace yorb::contacts {

bool isGroupSystemAction(const QString& action) {
  // Built on the first call and then reused. Matching is exact, so "Add" is not an action.
  static const QSet<QString> kActions = {
      QStringLiteral("add"),     QStringLiteral("remove"),
      QStringLiteral("role"),    QStringLiteral("transfer_owner"),
      QStringLiteral("rename"),  QStringLiteral("nickname"),
      QStringLiteral("convert"), QStringLiteral("dissolve")};
  return kActions.contains(action);
}

QString groupSystemEventKey(const QString& action) {
  if (action == u"add") return YORB_TR_KEY("chat_system_member_added");
  if (action == u"remove") return YORB_TR_KEY("chat_system_member_removed");
  if (action == u"role") return YORB_TR_KEY("chat_system_member_role_changed");
  if (action == u"transfer_owner") return YORB_TR_KEY("chat_system_owner_transferred");
  if (action == u"dissolve") return YORB_TR_KEY("chat_system_group_dissolved");
  if (action == u"convert") return YORB_TR_KEY("chat_system_converted_to_group");
  return {};
}

QString groupSystemEventText(const QString& action,
                             const std::function<QString(const QString& key)>& translate) {
  const QString key = groupSystemEventKey(action);
  // Calling an empty std::function would throw, so it is tested before use.
  return key.isEmpty() || !translate ? QString() : translate(key);
}

QStringList uniqueTrimmedIds(const QStringList& ids) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& raw : ids) {
    const QString id = text::trimmed(raw);
    if (id.isEmpty()) continue;
    // Lower case serves only the comparison: " Ab", "ab" and "" give the single entry "Ab".
    const QString folded = id.toLower();
    if (seen.contains(folded)) continue;
    seen.insert(folded);
    out.push_back(id);
  }
  return out;
}

} // namespace yorb::contacts
