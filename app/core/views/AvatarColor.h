#pragma once

#include <QColor>
#include <QStringView>

#include <array>

namespace yorb::core {

// The eight colours of letter avatars, in palette order.
const std::array<QColor, 8>& avatarPalette();

// A hash of the key's text that is the same in every run (32-bit FNV-1a over its UTF-16 units,
// read as a signed value), unlike qHash, which is seeded per process.
qint32 avatarKeyHash(QStringView key);

// |hash| mod 8: never negative, and h and -h share an index.
int avatarPaletteIndex(qint64 hash);

// The avatar colour of a user, member, agent or session id or a name: every avatar of the same
// key has the same colour everywhere.
QColor avatarColorFor(QStringView key);

// The colour of the initial drawn on an avatar fill: white, unless white would stand out from the
// palest part of the tile by less than 3:1 (the yellow and oranges of the palette), then a dark
// ink.
QColor avatarInitialColorOn(const QColor& fill);

} // namespace yorb::core
