#pragma once

// ChatFontSizeService: the text size of chat messages on this computer and profile, as a level
// and the scale factor the message views apply.

#include "core/enums/EnumText.h"
#include "core/prefs/Preferences.h"

#include <QObject>
#include <QProperty>

#include <memory>

namespace yorb::core {

YORB_ENUM(ChatFontSizeLevel, small, medium, large)

inline constexpr const char* kChatFontSizeLevelKey = "chat_font_size_level";

// small 0.9, medium 1.0, large 1.12.
double chatFontScale(ChatFontSizeLevel level);

class ChatFontSizeService : public QObject {
  Q_OBJECT
public:
  explicit ChatFontSizeService(QObject* parent = nullptr) : QObject(parent) {}

  // The stored "small" or "large"; medium for anything else and without a store.
  void init();

  ChatFontSizeLevel level() const { return level_.value(); }
  double scale() const { return scale_.value(); }
  QBindable<ChatFontSizeLevel> bindableLevel() { return &level_; }
  QBindable<double> bindableScale() { return &scale_; }

  // Sets the level and its scale; stores nothing.
  void setLevel(ChatFontSizeLevel level);
  // The settings' choice: a different level is set and stored by name.
  void changeLevel(ChatFontSizeLevel level);

  static std::shared_ptr<Preferences> openPreferences();

private:
  QProperty<ChatFontSizeLevel> level_{ChatFontSizeLevel::medium};
  QProperty<double> scale_{1.0};
};

} // namespace yorb::core
