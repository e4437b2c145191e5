#pragma once

// Opening text document pages: where they show (one hook, so that the router can take it over),
// the documents the system hands over, files named on the command line, and documents downloaded
// from a link.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/textdoc/TextDocumentController.h"

#include <QMap>
#include <QStringList>

#include <functional>

namespace yorb::core {

class ActivationServer;
class TextDocumentPage;

// Where pages show. By default they slide in over the root window's overlay, once it exists.
struct TextDocumentPageHost {
  std::function<bool()> ready;                    // pages can be shown now
  std::function<void(TextDocumentPage*)> show;    // takes the page over and shows it
  std::function<void(TextDocumentPage*)> dismiss; // takes a closed page away (it is deleted later)
};
void setTextDocumentPageHost(TextDocumentPageHost host);
TextDocumentPageHost defaultTextDocumentPageHost();

// Pushes the page of a document; the task ends when the page has closed.
Task<void> pushTextDocumentPage(QByteArray bytes, TextDocumentDescriptor descriptor);

// After the first frame: documents the system hands over start opening (once per process).
void openInitialTextDocument();
// Files named on the command line (not options) join the same queue, read-only; what cannot be
// read is logged and skipped.
void openTextDocumentFiles(const QStringList& arguments);
// One file, by its path, as above.
void openTextDocumentFile(const QString& path);
// Files that a later start of this profile hands over are opened the same way.
void openTextDocumentsHandedOver(ActivationServer& server);

// Downloads a document, checks that it decodes and opens it read-only; the task ends when its
// page has closed, or with the error of the download or the decode.
Task<Outcome<void>> openRemoteTextDocument(QString displayName, QString identity, QString url,
                                           QMap<QString, QString> query = {});

// How "Save as" asks for a file and writes it; by default the platform's save dialog.
void setTextDocumentSaveCopyDialog(TextDocumentController::SaveCopyDialog dialog);
TextDocumentController::SaveCopyDialog textDocumentSaveCopyDialog();

} // namespace yorb::core
