#pragma once

#include "core/async/Task.h"
#include "core/http/HttpInterceptor.h"
#include "core/i18n/AppLocale.h"

#include <QString>

#include <optional>

namespace yorb::http {

inline constexpr const char* kLocaleHeader = "X-App-Locale";

// The X-App-Locale value of a locale: "en-US", "ar"; "zh-CN" when there is none.
QString localeHeaderValueFor(const std::optional<i18n::AppLocale>& locale);
// Of the application's current locale.
QString localeHeaderValue();

// Only sets X-App-Locale; the auth service's own client carries it.
class LocaleHeaderInterceptor : public HttpInterceptor {
public:
  core::Task<RequestStep> onRequest(HttpClient& client, HttpRequestOptions options) override;
};

} // namespace yorb::http
