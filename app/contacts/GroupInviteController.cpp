/*
 * The route's values fill the invitation page at once, then a lookup by code replaces them with
 * what the service knows. Joining either opens the chat directly, for a membership the service has
 * confirmed, or sends the code first and opens the chat on success. Lookup and join keep separate
 * error texts, so one can fail without hiding the other's result.
 */
#include "contacts/GroupInviteController.h"

#include "contacts/AccountInfoController.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"

namespace yorb::contacts {

GroupInviteController::GroupInviteController(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {}

// " YES " counts as true; "0", an empty text and any other word count as false.
bool GroupInviteController::parseFlag(const QString& value) {
  const QString flag = text::trimmed(value).toLower();
  return flag == QLatin1String("1") || flag == QLatin1String("true") ||
         flag == QLatin1String("yes");
}

// A text that cannot be read as a decimal number gives 0.
qint64 GroupInviteController::parseCount(const QString& value) {
  return json::parseDecimalInt(value).value_or(0);
}

void GroupInviteController::onInit(const QVariant& arguments, const QMap<QString, QString>& query) {
  if (initialised_) return;
  initialised_ = true;
  const QVariantMap args = routeArguments(arguments);
  const auto value = [&](const char* key) {
    return text::trimmed(readRouteArg(args, query, QString::fromLatin1(key)));
  };
  code = value("code");
  sessionId = value("session_id");
  groupName_ = value("group_name");
  ownerNickname = value("owner_nickname");
  memberCount = parseCount(value("member_count"));
  // Taken from the route for display. confirmed_ is not set here, so is_member=1 alone does not
  // let joinGroup skip its request.
  isMember = parseFlag(value("is_member"));
  // Without a code there is nothing to look up, so the page shows the invalid-code text right
  // away.
  if (!code.value().isEmpty())
    loadInvite();
  else
    errorText = i18n::tr(u"conversations_scan_invalid_qr");
  Q_EMIT changed();
}

core::Task<void> GroupInviteController::loadInvite() {
  co_await core::bindTo(this);
  const QString trimmed = text::trimmed(code.value());
  if (trimmed.isEmpty()) {
    errorText = i18n::tr(u"conversations_scan_invalid_qr");
    Q_EMIT changed();
    co_return;
  }
  if (!env_.resolveCode) {
    errorText = i18n::tr(u"common_unknown_error");
    Q_EMIT changed();
    co_return;
  }
  loading = true;
  errorText = QString();
  // A new lookup also clears the error of an earlier join attempt.
  joinErrorText = QString();
  Q_EMIT changed();
  core::Task<GroupInviteLookup> resolving = env_.resolveCode(trimmed);
  const GroupInviteLookup result = co_await std::move(resolving);
  // When the lookup fails, the values from the route stay on the page beside the error.
  if (!result.info) {
    const QString message = text::trimmed(result.message);
    errorText = message.isEmpty() ? i18n::tr(u"common_unknown_error") : message;
  } else {
    const GroupInviteInfo& info = *result.info;
    const QString resolvedCode = text::trimmed(info.code);
    // The service's form of the code replaces the one asked for, unless it is blank. The other
    // fields are taken over even when blank.
    code = resolvedCode.isEmpty() ? trimmed : resolvedCode;
    sessionId = text::trimmed(info.sessionId);
    groupName_ = text::trimmed(info.groupName);
    ownerNickname = text::trimmed(info.ownerNickname);
    memberCount = info.memberCount;
    isMember = info.isMember;
    // Follows the reply in both directions: a lookup that says "not a member" also withdraws an
    // earlier confirmation.
    confirmed_ = info.isMember;
  }
  loading = false;
  Q_EMIT changed();
}

core::Task<void> GroupInviteController::joinGroup() {
  co_await core::bindTo(this);
  // A second press during a join ends here. `joining` is set before the request is awaited, so the
  // two cannot overlap.
  if (joining.value()) co_return;
  // Only a membership the service confirmed enters without a request.
  if (isMember.value() && confirmed_ && !text::trimmed(sessionId.value()).isEmpty()) {
    openGroupChat(sessionId.value());
    co_return;
  }
  // Only the code is needed from here on, so joining can be tried even after the lookup failed.
  const QString trimmed = text::trimmed(code.value());
  if (trimmed.isEmpty()) {
    joinErrorText = i18n::tr(u"conversations_scan_invalid_qr");
    Q_EMIT changed();
    co_return;
  }
  if (!env_.joinByCode) {
    joinErrorText = i18n::tr(u"common_unknown_error");
    Q_EMIT changed();
    co_return;
  }
  joining = true;
  joinErrorText = QString();
  Q_EMIT changed();
  core::Task<GroupInviteJoin> sending = env_.joinByCode(trimmed);
  const GroupInviteJoin result = co_await std::move(sending);
  if (!result.group) {
    const QString message = text::trimmed(result.message);
    joinErrorText = message.isEmpty() ? i18n::tr(u"common_unknown_error") : message;
  } else if (const QString joined = text::trimmed(result.group->sessionId); joined.isEmpty()) {
    joinErrorText = i18n::tr(u"common_unknown_error");
  } else {
    sessionId = joined;
    // A blank name in the reply leaves the name already shown.
    if (const QString name = text::trimmed(result.group->groupName); !name.isEmpty())
      groupName_ = name;
    isMember = true;
    confirmed_ = true;
    // The busy mark is cleared and announced before the chat opens, so the page is settled when
    // navigation starts.
    joining = false;
    Q_EMIT changed();
    openGroupChat(joined);
    co_return;
  }
  joining = false;
  Q_EMIT changed();
}

// The parameter hides the property of the same name; the chat opens for the id passed in.
void GroupInviteController::openGroupChat(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty() || !env_.openChat) return;
  env_.openChat(id, text::trimmed(groupName_.value()), QStringLiteral("group"));
}

// The fallback is for display only: openGroupChat passes on the group name itself, which may be
// empty.
QString GroupInviteController::shownName() const {
  const QString name = text::trimmed(groupName_.value());
  return name.isEmpty() ? i18n::tr(u"conversations_group") : name;
}

} // namespace yorb::contacts
