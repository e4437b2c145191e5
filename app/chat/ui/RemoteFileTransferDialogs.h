#pragma once

// What the remote file browser shows and asks while it moves files: toasts, the peer-unreachable
// hint, the completion dialog, the upload source sheet, the platform's folder and file choosers,
// the question about a tailnet authority's root, and the text document page, all over the window
// of `context`.

#include "connector/remote/RemoteFileBrowserState.h"

#include <QWidget>

namespace yorb::chat {

// The peer-unreachable hint's text, in its upload or download wording.
QString tailnetHintText(bool upload);

connector::RemoteFileBrowserUi remoteFileBrowserUi(QWidget* context);

// The fingerprint question alone, for the browser and its tests.
core::Task<bool> confirmTailnetAuthority(const QWidget* context, QString fingerprint,
                                         QString subject);

} // namespace yorb::chat
