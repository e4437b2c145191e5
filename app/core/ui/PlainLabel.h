#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace yorb::core {

// A label that shows its text as the characters it holds. A QLabel guesses markup by default, so
// a name from the service or another user such as "<h1>Bank</h1><a href=x>verify</a>" would show
// as a heading and a link, and "<img src=/usr/share/…>" would draw a local file. Every label fed
// by outside text is made here (a ThemedLabel is plain as well); a label that is rich on purpose
// says so and escapes what it embeds.
QLabel* plainLabel(const QString& text = {}, QWidget* parent = nullptr);

// The same for a label made elsewhere (a subclass, a member); gives it back.
QLabel* makePlain(QLabel* label);

} // namespace yorb::core
