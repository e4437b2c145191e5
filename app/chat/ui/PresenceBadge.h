#pragma once

// PresenceBadge: the mark beside a name. Nothing for a person who is offline; a green dot for a
// person who is online; the agent mark for an agent, green while it is online, else in the given
// colour (the theme's primary colour when none). Dot and mark keep 6 of space on their right.

#include <QColor>
#include <QWidget>

#include <optional>

namespace yorb::chat {

class PresenceBadge : public QWidget {
  Q_OBJECT
public:
  static constexpr int kDotSize = 8;
  static constexpr int kGap = 6;
  static constexpr QRgb kOnlineGreen = 0xFF4CAF50;

  PresenceBadge(bool isAgent, bool online, int iconSize = 16,
                std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

  void setPresence(bool isAgent, bool online);
  bool isAgent() const { return agent_; }
  bool isOnline() const { return online_; }
  // What it draws: none, the dot or the agent mark.
  enum class Shows { nothing, dot, agentMark };
  Shows shows() const;
  // The colour of the dot or the mark (invalid when it shows nothing).
  QColor markColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  void relayout();

  bool agent_;
  bool online_;
  int iconSize_;
  std::optional<QColor> color_;
};

} // namespace yorb::chat
