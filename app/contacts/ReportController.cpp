/*
 * Collects a report about a user or a group and sends it. onInit reads the target and watches the
 * description, the page then fills in a reason and screenshots, and submit checks it all before
 * runSubmission uploads the pictures and creates the report. The outcome reaches the page through
 * `message`, which later edits clear, while `submitting` keeps a second attempt out. Work that
 * waits on a picker looks at `closed_` afterwards, so onClose must run when the page goes.
 */
#include "contacts/ReportController.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

namespace yorb::contacts {

namespace {

QString countParam(int count) {
  return QString::number(count);
}

QString argumentText(const QVariantMap& map, const char* key) {
  return text::trimmed(map.value(QLatin1String(key)).toString());
}

// Clears `submitting` however the attempt ends; nothing once the controller is gone.
struct SubmittingGuard {
  // A QPointer, because the guard may be destroyed after the controller, when the waiting routine
  // is torn down.
  QPointer<ReportController> owner;
  ~SubmittingGuard() {
    if (owner) owner->submitting = false;
  }
};

} // namespace

// The name goes into the request, and "group" is also the word fromArguments looks for.
QString reportTargetTypeName(ReportTargetType type) {
  return type == ReportTargetType::group ? QStringLiteral("group") : QStringLiteral("user");
}

// Arguments that are no map leave every field empty and the type `user`; hasValidTarget then
// refuses the target. The type is matched trimmed and in lower case, so " GROUP " is a group and
// any other word means a user.
ReportTarget ReportTarget::fromArguments(const QVariant& arguments) {
  QVariantMap map;
  if (arguments.canConvert<QVariantMap>()) map = arguments.toMap();
  ReportTarget target;
  target.type = argumentText(map, "target_type").toLower() == u"group" ? ReportTargetType::group
                                                                       : ReportTargetType::user;
  target.targetUserId = argumentText(map, "target_user_id");
  target.targetSessionId = argumentText(map, "target_session_id");
  target.sourceSessionId = argumentText(map, "source_session_id");
  target.title = argumentText(map, "title");
  target.subtitle = argumentText(map, "subtitle");
  target.avatarUrl = argumentText(map, "avatar_url");
  return target;
}

const QStringList& ReportController::reasonCodes() {
  static const QStringList codes{QStringLiteral("harassment"), QStringLiteral("pornography"),
                                 QStringLiteral("violence"),   QStringLiteral("fraud"),
                                 QStringLiteral("spam"),       QStringLiteral("impersonation"),
                                 QStringLiteral("illegal"),    QStringLiteral("other")};
  return codes;
}

// An exact match: "image/jpg" or "IMAGE/PNG" is refused.
bool ReportController::isAcceptedImageType(const QString& mimeType) {
  return mimeType == u"image/jpeg" || mimeType == u"image/png" || mimeType == u"image/webp";
}

ReportController::ReportController(ReportService* service, QObject* parent)
    : QObject(parent), service_(service) {}

ReportController::~ReportController() = default;

void ReportController::onInit(const QVariant& arguments) {
  target = ReportTarget::fromArguments(arguments);
  // The notifier must be stored: the callback lives only as long as this handle.
  descriptionWatch_ = description.addNotifier([this] { clearErrorOnEdit(); });
}

void ReportController::onClose() {
  closed_ = true;
  // Assigning an empty notifier ends the watch on the description.
  descriptionWatch_ = QPropertyNotifier();
}

void ReportController::toast(const QString& text, bool isError) {
  if (env_.showToast) env_.showToast(text, isError);
}

// Blank text leaves the current message standing. The flag is set before the text, so whoever
// reacts to the new text reads the flag that belongs to it.
void ReportController::setMessage(const QString& text, bool isError) {
  if (text::trimmed(text).isEmpty()) return;
  messageIsError = isError;
  message = text;
}

// Drops whatever message stands, error or not.
void ReportController::clearErrorOnEdit() {
  if (message.value()) message = std::nullopt;
}

// The id that counts depends on the type: a group needs its session id, a user the user id. The
// title is required for both, the source session for neither.
bool ReportController::hasValidTarget() const {
  if (text::trimmed(target.title).isEmpty()) return false;
  const QString& id =
      target.type == ReportTargetType::group ? target.targetSessionId : target.targetUserId;
  return !text::trimmed(id).isEmpty();
}

void ReportController::selectReason(const QString& code) {
  const QString trimmed = text::trimmed(code);
  if (trimmed.isEmpty()) return;
  reasonCode = trimmed;
  clearErrorOnEdit();
}

void ReportController::removeScreenshot(int index) {
  // The list is changed as a copy and assigned back whole, which is what notifies the property's
  // observers.
  QList<ReportScreenshot> list = screenshots.value();
  if (index < 0 || index >= list.size()) return;
  list.removeAt(index);
  screenshots = list;
  clearErrorOnEdit();
}

core::Task<void> ReportController::addScreenshot() {
  co_await core::bindTo(this);
  if (screenshots.value().size() >= kMaxScreenshots) {
    // The 3 in the text is a literal of its own, so a change of kMaxScreenshots has to be made
    // here as well, and in addPickedFile and submit.
    toast(i18n::tr(u"report_screenshot_limit", {{QStringLiteral("count"), countParam(3)}}), true);
    co_return;
  }
  if (!env_.pickSource || !env_.pickImage) co_return;
  core::Task<std::optional<bool>> choosing = env_.pickSource();
  const std::optional<bool> camera = co_await choosing;
  // The page may have closed while the choice was open, so `closed_` is read again after each
  // wait.
  if (!camera || closed_) co_return;
  core::Task<std::optional<QString>> picking = env_.pickImage(*camera);
  const std::optional<QString> path = co_await picking;
  if (!path || closed_) co_return;
  addPickedFile(*path);
}

void ReportController::addPickedFile(const QString& path) {
  // Tested again because the list may have grown while the picker was open.
  if (screenshots.value().size() >= kMaxScreenshots) {
    toast(i18n::tr(u"report_screenshot_limit", {{QStringLiteral("count"), countParam(3)}}), true);
    return;
  }
  QString name = env_.fileName ? env_.fileName(path) : QString();
  if (name.isEmpty()) {
    const QString trimmed = text::trimmed(path);
    // "/tmp/a.png" gives "a.png"; without a slash lastIndexOf is -1, so the cut starts at 0 and
    // keeps the whole text.
    name = trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
  }
  // The type is asked for by name, not by content; without the hook it counts as PNG.
  const QString type = env_.mimeType ? env_.mimeType(name) : QStringLiteral("image/png");
  if (!isAcceptedImageType(type)) {
    toast(i18n::tr(u"report_screenshot_format_unsupported"), true);
    return;
  }
  // The bytes are read now and kept, so the upload does not need the file again.
  const std::optional<QByteArray> bytes = env_.readBytes ? env_.readBytes(path) : std::nullopt;
  if (!bytes || bytes->isEmpty()) {
    toast(i18n::tr(u"report_upload_failed"), true);
    return;
  }
  QList<ReportScreenshot> list = screenshots.value();
  list.append(ReportScreenshot{name, type, *bytes});
  screenshots = list;
}

core::Task<void> ReportController::submit() {
  co_await core::bindTo(this);
  // The checks run in a fixed order and the first that fails sets the message: target, reason,
  // screenshots, description.
  if (submitting.value()) co_return;
  if (!hasValidTarget()) {
    setMessage(i18n::tr(u"report_target_invalid"));
    co_return;
  }
  if (text::trimmed(reasonCode.value()).isEmpty()) {
    setMessage(i18n::tr(u"report_reason_required"));
    co_return;
  }
  const qsizetype count = screenshots.value().size();
  if (count == 0) {
    setMessage(i18n::tr(u"report_screenshot_required"));
    co_return;
  }
  if (count > kMaxScreenshots) {
    setMessage(i18n::tr(u"report_screenshot_limit", {{QStringLiteral("count"), countParam(3)}}));
    co_return;
  }
  // Code points, not UTF-16 units: an emoji counts once.
  if (text::trimmed(description.value()).toUcs4().size() > kMaxDescriptionCodePoints) {
    setMessage(
        i18n::tr(u"report_description_too_long", {{QStringLiteral("count"), countParam(500)}}));
    co_return;
  }
  setMessage(i18n::tr(u"common_loading"), false);
  submitting = true;
  // Created right after the flag is set, so that every way out of the wait below clears it.
  SubmittingGuard guard{this};
  core::Task<void> running = runSubmission();
  co_await running;
}

core::Task<void> ReportController::runSubmission() {
  co_await core::bindTo(this);
  if (!service_ || !env_.upload) {
    setMessage(i18n::tr(u"report_submit_failed"));
    co_return;
  }
  // A copy: the list may change while the uploads run, the attempt keeps what it started with.
  const QList<ReportScreenshot> shots = screenshots.value();
  QStringList keys;
  // One picture at a time: get an upload address, store the bytes, keep the key. The first failure
  // ends the attempt before createReport, so a report is created only when every picture was
  // stored, with its keys in list order.
  for (const ReportScreenshot& shot : shots) {
    core::Task<ReportService::PresignResult> presigning =
        service_->presignAsset(shot.fileName, shot.mimeType);
    const ReportService::PresignResult presign = co_await presigning;
    if (!presign.success || !presign.data) {
      setMessage(presign.message);
      co_return;
    }
    core::Task<bool> uploading = env_.upload(presign.data->uploadUrl, shot.bytes, shot.mimeType);
    const bool stored = co_await uploading;
    if (!stored) {
      setMessage(i18n::tr(u"report_upload_failed"));
      co_return;
    }
    keys.append(presign.data->assetKey);
  }
  // Filled by position, and all values after the keys are strings, so two swapped ones would still
  // compile.
  ReportRequest request{keys,
                        text::trimmed(description.value()),
                        text::trimmed(reasonCode.value()),
                        target.sourceSessionId,
                        target.targetSessionId,
                        reportTargetTypeName(target.type),
                        target.targetUserId};
  if (!service_) co_return;
  core::Task<ReportService::CreateResult> creating = service_->createReport(std::move(request));
  const ReportService::CreateResult created = co_await creating;
  if (!created.success) {
    setMessage(created.message);
    co_return;
  }
  const QString done = i18n::tr(u"report_submit_success");
  setMessage(done, false);
  toast(done, false);
  // Closing comes last, as this routine does not touch the controller after it.
  if (env_.closePage) env_.closePage(QVariant(true));
}

} // namespace yorb::contacts
