/*
 * Loads a share link, offers it for copying and saves its drawn QR box. loadQrCode stores the
 * code, shareUrl derives the link from it, and copyLink and downloadImage do nothing while that
 * link is empty. The hooks in the environment are tested before use, with application defaults
 * behind most of them.
 */
#include "contacts/QrCardState.h"

#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "richtext/OutputDirectory.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

#include <algorithm>

namespace yorb::contacts {

namespace {

// Spelled out as ASCII ranges because QChar's own letter test also accepts other scripts.
bool keptInStem(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c == u'-';
}

} // namespace

// Example: " a/:b " is trimmed, "/" and ":" form one run, and the result is "a_b". An id of only
// "//" gives "_"; "group" is left for an id that is empty after trimming.
QString groupQrFileName(const QString& sessionId) {
  const QString trimmed = text::trimmed(sessionId);
  QString stem;
  stem.reserve(trimmed.size());
  bool inRun = false;
  for (const QChar c : trimmed) {
    if (keptInStem(c)) {
      stem.append(c);
      inRun = false;
    } else if (!inRun) {
      stem.append(u'_');
      inRun = true;
    }
  }
  return stem.isEmpty() ? QStringLiteral("group") : stem;
}

qreal qrCaptureRatio(qreal devicePixelRatio) {
  // NaN and infinities read as the plain ratio.
  if (!(devicePixelRatio >= 1.0)) return 1.0;
  // 2.5 stays 2.5, while 6 and positive infinity become 4; NaN fails the comparison above and has
  // already given 1.
  return std::min<qreal>(devicePixelRatio, 4.0);
}

QrCardState::QrCardState(Kind kind, Environment environment, QString sessionId, QString groupName,
                         QObject* parent)
    : QObject(parent), kind_(kind), env_(std::move(environment)), sessionId_(std::move(sessionId)),
      groupName_(std::move(groupName)) {}

QString QrCardState::shareUrl() const {
  const std::optional<QrCardCode>& loaded = code.value();
  return loaded ? text::trimmed(loaded->shareUrl) : QString();
}

QString QrCardState::imageFileName(qint64 ms) const {
  if (kind_ == Kind::group)
    return QStringLiteral("group_qr_") + groupQrFileName(sessionId_) + u'_' + QString::number(ms) +
           QStringLiteral(".png");
  return QStringLiteral("friend_qr_") + QString::number(ms) + QStringLiteral(".png");
}

void QrCardState::toast(const QString& text, bool isError) const {
  if (env_.toast)
    env_.toast(text, isError);
  else
    core::requestToast(text, isError);
}

QString QrCardState::failureText() const {
  return kind_ == Kind::group ? i18n::tr(u"chat_group_qr_download_failed")
                              : i18n::tr(u"conversations_my_qr_download_failed");
}

core::Task<void> QrCardState::loadQrCode() {
  co_await core::bindTo(this);
  // Example: a slow load holds 1 and a retry makes the counter 2. When the slow one answers, 1 no
  // longer matches and its result is dropped, leaving `loading` to the newer load.
  const qint64 generation = ++loadGeneration_;
  std::optional<QrCardCode> loaded;
  if (env_.fetch) {
    core::Task<std::optional<QrCardCode>> fetching = env_.fetch();
    loaded = co_await std::move(fetching);
  }
  // Only the newest load (a retry after a slow one) writes.
  if (generation != loadGeneration_) co_return;
  // Grouped so that no binding sees `loading` already false beside the old code.
  Qt::beginPropertyUpdateGroup();
  code = loaded;
  loading = false;
  Qt::endPropertyUpdateGroup();
  Q_EMIT changed();
}

// The former code is not cleared, so shareUrl keeps answering the old link until the new load
// writes.
void QrCardState::retry() {
  loading = true;
  Q_EMIT changed();
  loadQrCode();
}

void QrCardState::copyLink() {
  const QString url = shareUrl();
  if (url.isEmpty()) return;
  if (env_.copyText)
    env_.copyText(url);
  else if (QClipboard* clipboard = QGuiApplication::clipboard())
    clipboard->setText(url);
  toast(i18n::tr(u"chat_copy_success"), false);
}

core::Task<void> QrCardState::downloadImage() {
  co_await core::bindTo(this);
  // There is no wait between this test and setting the flag, so two presses cannot both get
  // through.
  if (downloading.value() || !hasShareUrl()) co_return;
  downloading = true;
  Q_EMIT changed();
  // The box is drawn after the frame that set the busy look.
  co_await core::delay(0);
  const std::optional<QByteArray> png = env_.capture ? env_.capture() : std::nullopt;
  if (!png || png->isEmpty()) {
    toast(failureText(), true);
  } else {
    const qint64 now = env_.nowMs ? env_.nowMs() : QDateTime::currentMSecsSinceEpoch();
    const QString name = imageFileName(now);
    // A placeholder; both branches below replace it.
    core::Outcome<QString> written = core::Outcome<QString>::failure(QString());
    if (env_.write) {
      written = env_.write(*png, name);
    } else {
      const core::Outcome<richtext::SavedFileResult> saved =
          richtext::writeToOutputDirectory(*png, name);
      written = saved.ok() ? core::Outcome<QString>::success(saved.value().path)
                           : core::Outcome<QString>::fromError(saved.error());
    }
    if (written.ok()) {
      toast(i18n::tr(u"conversations_my_qr_download_saved",
                     {{QStringLiteral("location"), written.value()}}),
            false);
    } else {
      if (kind_ == Kind::personal)
        core::writeLog(QStringLiteral("Failed to download friend qr image: ") +
                       written.error().message);
      toast(failureText(), true);
    }
  }
  // No path returns early once the flag is set, so failed saves reach this reset too.
  downloading = false;
  Q_EMIT changed();
}

} // namespace yorb::contacts
