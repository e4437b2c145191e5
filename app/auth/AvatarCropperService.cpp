/*
 * Reads a picked image, has the installed presenter show the crop dialog and returns the resulting
 * bytes; also builds the dialog's texts and versioned avatar URLs. The presenter is shared by all
 * service objects and is called with the bytes, the resolved texts and the window. Read errors
 * become failures, while a cancelled dialog is a success without a value.
 */
#include "auth/AvatarCropperService.h"

#include "core/i18n/AppTranslations.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

namespace yorb::auth {

namespace {

// Empty until setDialogPresenter is called; cropAvatarImage checks for that before calling it.
AvatarCropperService::DialogPresenter& presenter() {
  static AvatarCropperService::DialogPresenter installed;
  return installed;
}

// A missing or unreadable table comes back empty, so resolve moves on to its next source instead
// of failing.
QHash<QString, QString> bundledTable(const QString& localeKey) {
  const std::optional<QByteArray> bytes =
      i18n::readBundledAsset(QStringLiteral("assets/i18n/") + localeKey + QStringLiteral(".json"));
  if (!bytes) return {};
  return i18n::translationTableFromAsset(*bytes).value_or(i18n::TranslationTable());
}

// The application's locale, else the platform's.
i18n::AppLocale cropLocale() {
  if (const std::optional<i18n::AppLocale> current = i18n::currentAppLocale()) return *current;
  const i18n::LocaleNameParts parts = i18n::localeNameParts(i18n::systemLocaleName());
  return i18n::AppLocale{parts.language, parts.country};
}

} // namespace

// "pt" with "br" gives "pt_BR", and "zh" with "TW" gives "zh_CN". Lower case is used only for the
// Chinese check; otherwise the language code keeps its case.
QString avatarCropLocaleKey(const i18n::AppLocale& locale) {
  const QString language = locale.languageCode.toLower();
  if (language.startsWith(QLatin1String("zh"))) return QStringLiteral("zh_CN");
  if (locale.countryCode.isEmpty()) return locale.languageCode;
  return locale.languageCode + QLatin1Char('_') + locale.countryCode.toUpper();
}

AvatarCropTexts AvatarCropTexts::resolve(const i18n::AppLocale& locale,
                                         const TableReader& readTable) {
  const TableReader read = readTable ? readTable : TableReader(bundledTable);
  const QHash<QString, QString> own = read(avatarCropLocaleKey(locale));
  const QHash<QString, QString> fallback = read(QStringLiteral("en_US"));
  const auto text = [&](const QString& key) {
    // An empty translation counts as missing, here and in the fallback.
    if (const QString found = own.value(key); !found.isEmpty()) return found;
    if (const QString found = fallback.value(key); !found.isEmpty()) return found;
    return key;
  };
  // The order must match the fields of AvatarCropTexts: all are strings, so a swap would compile
  // and show the wrong labels.
  return {text(YORB_TR_KEY("profile_avatar_crop_title")),
          text(YORB_TR_KEY("profile_avatar_crop_hint")),
          text(YORB_TR_KEY("profile_avatar_crop_zoom")),
          text(YORB_TR_KEY("profile_avatar_crop_zoom_out")),
          text(YORB_TR_KEY("profile_avatar_crop_zoom_in")),
          text(YORB_TR_KEY("common_cancel")),
          text(YORB_TR_KEY("common_save"))};
}

QString appendVersionQuery(const QString& url, qint64 version) {
  const QString trimmed = text::trimmed(url);
  if (trimmed.isEmpty() || version < 1) return trimmed;
  const QUrl parsed(trimmed, QUrl::StrictMode);
  const QString v = QString::number(version);
  // Text that does not parse strictly is only appended to: version 3 adds "&v=3" after an existing
  // "?", else "?v=3". An older `v` stays in this case.
  if (!parsed.isValid()) {
    return trimmed + (trimmed.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           QStringLiteral("v=") + v;
  }
  QUrlQuery query(parsed);
  // Removing before adding leaves a single `v`, at the end: "v=2&x=1" with version 5 becomes
  // "x=1&v=5".
  query.removeAllQueryItems(QStringLiteral("v"));
  query.addQueryItem(QStringLiteral("v"), v);
  QUrl rebuilt = parsed;
  rebuilt.setQuery(query);
  return rebuilt.toString(QUrl::FullyEncoded);
}

void AvatarCropperService::setDialogPresenter(DialogPresenter installed) {
  presenter() = std::move(installed);
}

core::Task<core::Outcome<std::optional<AvatarCropResult>>>
AvatarCropperService::cropAvatarImage(QString path, std::optional<QPointer<QObject>> context) {
  using Result = core::Outcome<std::optional<AvatarCropResult>>;
  co_await core::bindTo(this);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    co_return Result::failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  const QByteArray picked = file.readAll();
  // readAll cannot report an error itself, so without this check a partly read file would pass for
  // the whole picture.
  if (file.error() != QFileDevice::NoError)
    co_return Result::failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  file.close();
  if (picked.isEmpty()) co_return Result::success(std::nullopt);
  // No context given differs from a context that has since been destroyed: the first returns the
  // picked bytes, the second, tested next, returns none.
  if (!context || !presenter()) co_return Result::success(AvatarCropResult{picked});
  if (!*context) co_return Result::success(std::nullopt);
  const AvatarCropTexts texts = AvatarCropTexts::resolve(cropLocale());
  core::Task<std::optional<QByteArray>> shown = presenter()(picked, texts, context->data());
  const std::optional<QByteArray> cropped = co_await shown;
  // An empty result is treated like a cancel, which keeps AvatarCropResult::bytes from being
  // empty.
  if (!cropped || cropped->isEmpty()) co_return Result::success(std::nullopt);
  co_return Result::success(AvatarCropResult{*cropped});
}

} // namespace yorb::auth
