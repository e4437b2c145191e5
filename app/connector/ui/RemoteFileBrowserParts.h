#pragma once

// The small pieces the remote file browser's header, bars, rows and panes share.

#include <QColor>

class QLayout;
class QPushButton;
class QString;
class QWidget;

namespace yorb::theme {
class Theme;
}

namespace yorb::connector {

inline const QColor kRemoteFolderAmber(0xF5, 0xA6, 0x23);

// A flat text button in the browser's accent.
QPushButton* remoteTextButton(const QString& text, QWidget* parent);
// The outlined (or, `filled`, primary) pill of the bottom bar.
void styleRemoteButton(QPushButton* button, const theme::Theme& t, bool filled);
// The labels inside a button would read its button-text colour; they keep their own.
void keepLabelColours(QWidget* button);
// Empties `layout` for a rebuild. The pressed control may be among its widgets, so they are only
// hidden and unnamed now (no lookup by name finds a dying one) and deleted later.
void clearRowsLater(QLayout* layout);

} // namespace yorb::connector
