/*
 * Looks icons up in one constant table, in two directions: from an icon to the character that
 * draws it, and from a code point given to a screen back to the icon. A caller holding such a code
 * point goes through iconForCodePoint, then iconGlyph, and draws the string with iconFont, which
 * registers the font on first use. The glyph and the given code points are separate numberings, so
 * a value from one must not be used as the other. The only state is the remembered result of
 * loading the font.
 */
#include "core/theme/AppIcons.h"

#include <QFontDatabase>
#include <QResource>

#include <array>

namespace yorb::theme {

namespace {

// Both lookups scan the rows from the top and stop at the first match, so an icon needs a single
// row and a code point may be listed under only one icon; a second entry would never be found.
struct IconRow {
  AppIcon icon;
  // Not interchangeable with the codes below: 0xF090 is the glyph of download but a given code
  // point of folder, so iconForCodePoint(0xF090) returns folder.
  char32_t glyph;         // in the icon font we ship
  // Slots left out of a row's braces are filled with 0, so {} is three zeros. A fourth code point
  // for an icon needs a larger array. The type is 32 bits wide because codes such as 0xF05AA do
  // not fit in 16.
  char32_t codePoints[3]; // the code points screens are given for it; 0 ends the list
};

// One row per icon.
constexpr std::array kIcons = {
    IconRow{AppIcon::error, 0xE000, {0xF712}},
    IconRow{AppIcon::checkCircle, 0xE86C, {0xF634, 0xE159}},
    IconRow{AppIcon::cloudOff, 0xE2C1, {0xF05AA}},
    IconRow{AppIcon::chevronRight, 0xE5CC, {0xF63B, 0xE15F}},
    IconRow{AppIcon::brokenImage, 0xE3AD, {}},
    IconRow{AppIcon::image, 0xE3F4, {}},
    IconRow{AppIcon::info, 0xE88E, {}},
    IconRow{AppIcon::warning, 0xE002, {}},
    IconRow{AppIcon::close, 0xE5CD, {0xE16A}},
    IconRow{AppIcon::edit, 0xE3C9, {0xF00D}},
    IconRow{AppIcon::deleteForever, 0xE872, {}},
    IconRow{AppIcon::copy, 0xE14D, {0xF66C, 0xEF86}},
    IconRow{AppIcon::share, 0xE80D, {}},
    IconRow{AppIcon::camera, 0xE412, {}},
    IconRow{AppIcon::photoLibrary, 0xE413, {}},
    IconRow{AppIcon::person, 0xE7FD, {0xF62F}},
    IconRow{AppIcon::group, 0xE7EF, {0xF7C8}},
    IconRow{AppIcon::search, 0xE8B6, {}},
    IconRow{AppIcon::moreHorizontal, 0xE5D3, {}},
    IconRow{AppIcon::expandMore, 0xE5CF, {0xF720, 0xE246, 0xE68E}},
    IconRow{AppIcon::refresh, 0xE5D5, {0xF00E9}},
    IconRow{AppIcon::preview, 0xF1C5, {0xF4A1}},
    IconRow{AppIcon::code, 0xE86F, {0xEF66}},
    IconRow{AppIcon::save, 0xE161, {0xF334}},
    IconRow{AppIcon::moreVertical, 0xE5D4, {}},
    IconRow{AppIcon::arrowBack, 0xE5C4, {}},
    IconRow{AppIcon::computer, 0xE30A, {}},
    IconRow{AppIcon::desktopWindows, 0xE30C, {}},
    IconRow{AppIcon::openInNew, 0xE89E, {}},
    IconRow{AppIcon::add, 0xE145, {}},
    IconRow{AppIcon::infoOutline, 0xE88F, {0xF815, 0xE33D}},
    IconRow{AppIcon::visibility, 0xE8F4, {}},
    IconRow{AppIcon::visibilityOff, 0xE8F5, {}},
    IconRow{AppIcon::check, 0xE5CA, {0xF635}},
    IconRow{AppIcon::arrowDropDown, 0xE5C5, {0xF82B}},
    IconRow{AppIcon::qrCode, 0xEF6B, {0xEF6B}},
    IconRow{AppIcon::errorOutline, 0xE001, {0xE238}},
    IconRow{AppIcon::playArrow, 0xE037, {}},
    IconRow{AppIcon::videocam, 0xE04B, {}},
    IconRow{AppIcon::description, 0xE873, {}},
    IconRow{AppIcon::openInFull, 0xF1CE, {}},
    IconRow{AppIcon::pushPin, 0xF10D, {}},
    IconRow{AppIcon::supportAgent, 0xF0E2, {0xEE36}},
    IconRow{AppIcon::call, 0xE0B0, {0xE0B0}},
    IconRow{AppIcon::starBorder, 0xE83A, {}},
    IconRow{AppIcon::chatBubbleOutline, 0xE0CB, {0xE497}},
    IconRow{AppIcon::smartToy, 0xF06C, {}},
    // The font we ship has no outlined robot: the hidden toolbar shows the other robot head.
    IconRow{AppIcon::smartToyOutline, 0xE859, {0xE4A2}},
    IconRow{AppIcon::personAdd, 0xE7FE, {}},
    IconRow{AppIcon::groupAdd, 0xE7F0, {}},
    IconRow{AppIcon::qrCodeScanner, 0xF206, {0xF206}},
    IconRow{AppIcon::send, 0xE163, {}},
    IconRow{AppIcon::addCircleOutline, 0xE148, {}},
    IconRow{AppIcon::folderOpen, 0xE2C8, {0xE2C8}},
    IconRow{AppIcon::graphicEq, 0xE1B8, {}},
    IconRow{AppIcon::reply, 0xE15E, {}},
    IconRow{AppIcon::undo, 0xE166, {}},
    IconRow{AppIcon::radioButtonUnchecked, 0xE836, {0xEF53, 0xEEDD}},
    IconRow{AppIcon::fileUpload, 0xE2C6, {0xF199}},
    IconRow{AppIcon::keyboardArrowDown, 0xE313, {}},
    IconRow{AppIcon::forward, 0xE154, {0xF7A2}},
    IconRow{AppIcon::category, 0xE574, {0xE4C5}},
    IconRow{AppIcon::folder, 0xE2C7, {0xF090}},
    IconRow{AppIcon::subdirectoryArrowRight, 0xE5DA, {}},
    IconRow{AppIcon::createNewFolder, 0xE2CC, {}},
    IconRow{AppIcon::zoomIn, 0xE8FF, {}},
    IconRow{AppIcon::zoomOut, 0xE900, {}},
    IconRow{AppIcon::download, 0xF090, {0xF198, 0xEFF2}},
    IconRow{AppIcon::fitScreen, 0xEA10, {}},
    IconRow{AppIcon::mic, 0xE029, {}},
    IconRow{AppIcon::micOff, 0xE02B, {}},
    IconRow{AppIcon::volumeUp, 0xE050, {}},
    IconRow{AppIcon::volumeOff, 0xE04F, {}},
    IconRow{AppIcon::callEnd, 0xE0B1, {}},
    IconRow{AppIcon::logout, 0xE9BA, {}},
    IconRow{AppIcon::closeFullscreen, 0xF1CF, {}},
    IconRow{AppIcon::pause, 0xE034, {0xF0053}},
    IconRow{AppIcon::hearing, 0xE023, {}},
    IconRow{AppIcon::recordVoiceOver, 0xE91F, {}},
    IconRow{AppIcon::panTool, 0xE925, {}},
    IconRow{AppIcon::language, 0xE894, {}},
    IconRow{AppIcon::psychology, 0xEA4A, {0xF2D2, 0xF497, 0xEEA9}},
    IconRow{AppIcon::expandLess, 0xE5CE, {0xF71F, 0xE68D}},
    IconRow{AppIcon::build, 0xE869, {0xEF05, 0xEF06}},
    IconRow{AppIcon::taskAlt, 0xE2E6, {0xF021A, 0xE556}},
    IconRow{AppIcon::warningAmber, 0xF083, {0xF02A0}},
    IconRow{AppIcon::timerOff, 0xE426, {0xF449}},
    IconRow{AppIcon::doNotDisturbOn, 0xE644, {0xF00B2}},
    IconRow{AppIcon::autorenew, 0xE863, {0xF59E}},
    IconRow{AppIcon::block, 0xE14B, {0xEF28, 0xF5BE}},
    IconRow{AppIcon::stop, 0xE047, {0xF3E9}},
    IconRow{AppIcon::settings, 0xE8B8, {0xF0258}},
    IconRow{AppIcon::memory, 0xE322, {0xF8B3, 0xF3EC}},
    IconRow{AppIcon::terminal, 0xEB8E, {0xF039C}},
    IconRow{AppIcon::link, 0xE157, {0xF85A}},
    IconRow{AppIcon::autoAwesome, 0xE65F, {0xF596}},
    IconRow{AppIcon::directionsRun, 0xE566, {0xF00A2}},
    IconRow{AppIcon::shield, 0xE9E0, {0xF379}},
    IconRow{AppIcon::policy, 0xEA17, {0xF045}},
    IconRow{AppIcon::dataUsage, 0xE1AF, {0xF00CE, 0xF456}},
    IconRow{AppIcon::locationOn, 0xE0C8, {}},
    IconRow{AppIcon::schedule, 0xE8B5, {}},
    IconRow{AppIcon::crop, 0xE3BE, {}},
    IconRow{AppIcon::brush, 0xE3AE, {}},
    IconRow{AppIcon::northEast, 0xF1E1, {}},
    IconRow{AppIcon::panoramaFishEye, 0xE40C, {}},
    IconRow{AppIcon::cropSquare, 0xE3C6, {}},
    IconRow{AppIcon::textFields, 0xE262, {}},
    IconRow{AppIcon::lock, 0xE897, {}},
    IconRow{AppIcon::notifications, 0xE7F4, {}},
    IconRow{AppIcon::helpOutline, 0xE8FD, {}},
    IconRow{AppIcon::storage, 0xE1DB, {}},
};

} // namespace

// An icon without a row gives an empty string, which draws nothing, so a new AppIcon value needs a
// row as well. For chevronRight the result is the single character 0xE5CC.
QString iconGlyph(AppIcon icon) {
  for (const IconRow& row : kIcons)
    if (row.icon == icon) {
      // fromUcs4 reads from a pointer and a length, hence the local variable. The glyphs in the
      // table all lie below 0x10000, so each becomes one QChar and not a surrogate pair.
      const char32_t c = row.glyph;
      return QString::fromUcs4(&c, 1);
    }
  return QString();
}

std::optional<AppIcon> iconForCodePoint(char32_t codePoint) {
  // Zero pads the unused slots and would match one of them: the first row, error, holds 0xF712, 0,
  // 0, so a lookup of 0 would return error. With zero ruled out here, the loop can compare all
  // three slots without looking for the end of the list.
  if (codePoint == 0) return std::nullopt;
  for (const IconRow& row : kIcons)
    for (char32_t given : row.codePoints)
      if (given == codePoint) return row.icon;
  return std::nullopt;
}

bool loadIconFont() {
  // The static runs the loading once and keeps its result, failure included, so a missing font is
  // not tried again. Application fonts need a running QGuiApplication, so the first call must come
  // after it is created.
  static const bool loaded = [] {
    // Added from its bytes, the font is held once: added by its resource path, it is read into
    // memory by the font database and again by the font engine that draws it.
    const QResource resource(QString::fromLatin1(kIconFontAsset));
    if (!resource.isValid()) return false;
    // An uncompressed resource is wrapped without a copy, so the array points into the resource's
    // own memory, which has to stay registered while the font is in use. A compressed one has to
    // be unpacked into a buffer of its own.
    const QByteArray bytes =
        resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                      resource.size())
            : resource.uncompressedData();
    // Qt returns -1 when it cannot use the data, and otherwise an id from 0 upwards.
    return QFontDatabase::addApplicationFontFromData(bytes) >= 0;
  }();
  return loaded;
}

QFont iconFont(qreal pixelSize) {
  // The family name resolves to the carried font only once that is registered. The result is
  // ignored: if loading failed, the caller still gets a font, for which Qt substitutes another
  // family.
  loadIconFont();
  QFont font(QString::fromLatin1(kIconFontFamily));
  // QFont takes whole pixel sizes above 0: 17.6 becomes 18, and 0.3, which rounds to 0, is raised
  // to 1.
  font.setPixelSize(qMax(1, qRound(pixelSize)));
  // Without this, Qt would fill a missing glyph from another font, where the same code point may
  // hold an unrelated picture.
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

} // namespace yorb::theme
