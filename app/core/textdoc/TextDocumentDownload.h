#pragma once

#include "core/async/Outcome.h"
#include "core/async/Task.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace yorb::core {

inline constexpr const char* kTextDocumentUnsafeUrl = "text_document_unsafe_url";
inline constexpr const char* kTextDocumentDownloadEmpty = "text_document_download_empty";

// The body of a text document at an http or https URL (with `query` added), through one
// process-wide network client. Fails with "text_document_unsafe_url" for any other link,
// "text_document_too_large" as soon as the announced or received length passes 10 MiB,
// "text_document_download_empty" for no body, else the transfer's own error.
Task<Outcome<QByteArray>> downloadTextDocument(QString url, QMap<QString, QString> query = {});

} // namespace yorb::core
