#pragma once

// The pieces every card view is made of: a text set in a card's text style (with a line height,
// an optional line limit cut with an ellipsis), the rounded panel that frames a card or a block
// in it, the icon badge, the result banner, the labelled block, the count badge and the numbered
// list of a tool group. All stateless: a view builds them from its inputs.

#include "cards/ChatCardPalette.h"
#include "core/theme/AppIcons.h"
#include "records/cards/ChatMessageCards.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;
class QBoxLayout;

namespace yorb::cards {

// The theme a card view draws in: the application's, or the light one for a card standing on a
// light surface whatever the theme (a card link inside a message's white bubble), so that its
// texts and accents stay readable there.
const theme::Theme& cardThemeOf(const QWidget* widget);
// Makes every card view inside `host` draw for a light surface.
void setCardLightSurface(QWidget* host);

// A card and its inputs are one tap region: a touch or pen press outside `card` takes the keyboard
// focus from the input inside it that holds it. A mouse press leaves the focus alone, as a click
// elsewhere on a desktop does not end typing.
void releaseFocusOnTouchOutside(QWidget* card);

// A font of the card text sizes: `size` already multiplied by the text scale.
QFont cardFont(qreal size, int weight = 400, qreal letterSpacing = 0, bool monospace = false);

// The icon of a code point given for a card, drawn from the icon font.
theme::AppIcon cardIcon(char32_t codePoint);

// Wrapped text painted in one font and colour, each line `lineHeight` times the font size apart;
// with a line limit the last shown line ends in an ellipsis.
class ChatCardText : public QWidget {
  Q_OBJECT
public:
  ChatCardText(QString text, QFont font, QColor color, qreal lineHeight = 1.0, int maxLines = 0,
               QWidget* parent = nullptr);

  QString text() const { return text_; }
  int maxLines() const { return maxLines_; }
  // Whether the line limit cut the text at the current width.
  bool isCut() const;
  void setUnderline(const QColor& color) { underline_ = color; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  struct Lines {
    QList<QString> texts;
    bool cut = false;
  };
  Lines linesFor(int width) const;
  int lineStep() const;

  QString text_;
  QFont font_;
  QColor color_;
  QColor underline_;
  qreal lineHeight_;
  int maxLines_;
};

// Text the user can select with the pointer and copy through the standard context menu. Inside
// an owner that shows a menu of its own for a right click (a message, whose menu copies the
// selection), it shows none and passes the click on, as the message's own text does.
class ChatCardSelectableText : public QLabel {
  Q_OBJECT
public:
  ChatCardSelectableText(const QString& text, QFont font, QColor color, QWidget* parent = nullptr);

  // The boolean property an owner sets on itself to take the right clicks of the texts inside.
  static constexpr const char* kOwnerMenuProperty = "yorb_owner_context_menu";

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

// A rounded panel filled and outlined in given colours, its content inset; radius < 0 rounds
// the ends fully.
class ChatCardPanel : public QWidget {
  Q_OBJECT
public:
  ChatCardPanel(QColor fill, QColor border, qreal radius, QMargins inset,
                QWidget* parent = nullptr);

  QVBoxLayout* column() const { return column_; }
  QColor fill() const { return fill_; }
  QColor border() const { return border_; }
  void setColors(QColor fill, QColor border);
  // Empties the panel for a rebuild: the children leave it at once and are deleted later, as the
  // button whose click rebuilt the card is still busy.
  void clearColumn();

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QColor fill_;
  QColor border_;
  qreal radius_;
  QVBoxLayout* column_;
};

// The frame of a status card: accent at 8 % inside, 18 % on the border, radius 12, inset 12,
// between `minWidth` and `maxWidth` logical pixels wide.
class ChatCardStatusFrame : public ChatCardPanel {
  Q_OBJECT
public:
  explicit ChatCardStatusFrame(QColor accent, int minWidth = 240, int maxWidth = 360,
                               QWidget* parent = nullptr);
  QColor accent() const { return accent_; }

private:
  QColor accent_;
};

// The header icon: 18 pixels in the accent on a 34 x 34 tile of the accent at 14 %, radius 10.
class ChatCardIconBadge : public QWidget {
  Q_OBJECT
public:
  ChatCardIconBadge(char32_t codePoint, QColor accent, int tile = 34, int glyph = 18,
                    QWidget* parent = nullptr);
  char32_t codePoint() const { return codePoint_; }
  QSize sizeHint() const override { return {tile_, tile_}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  char32_t codePoint_;
  QColor accent_;
  int tile_;
  int glyph_;
};

// A chevron glyph of the icon font, for the toggle hints.
class ChatCardGlyph : public QWidget {
  Q_OBJECT
public:
  ChatCardGlyph(char32_t codePoint, QColor color, int size, QWidget* parent = nullptr);
  char32_t codePoint() const { return codePoint_; }
  QSize sizeHint() const override { return {size_, size_}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  char32_t codePoint_;
  QColor color_;
  int size_;
};

// A fully rounded pill of the accent at 12 % holding one label.
ChatCardPanel* makeCardPill(const QString& text, const QFont& font, const QColor& textColor,
                            const QColor& fill, const QColor& border, QMargins inset);

class ChatAgentInteractionResultBanner : public ChatCardPanel {
  Q_OBJECT
public:
  ChatAgentInteractionResultBanner(const QString& title, qreal textScale,
                                   const QColor& defaultAccent, ChatAgentInteractionResultTone tone,
                                   const QString& detail = {}, QWidget* parent = nullptr);

  static QColor toneColor(ChatAgentInteractionResultTone tone, const QColor& defaultAccent,
                          const theme::Theme& theme);
  QColor color() const { return tone_; }
  // Null when the detail is blank.
  ChatCardText* detail() const { return detail_; }

private:
  QColor tone_;
  ChatCardText* detail_ = nullptr;
};

// Under a card's body: the pending banner titled `pendingTitle` while its submission runs, then
// the banner of the status the submission led to; each after 8 of space, named `objectName`.
void addInteractionResultBanners(QVBoxLayout* column, bool pending, const QString& pendingTitle,
                                 const std::optional<ChatAgentStatusCard>& linked, qreal textScale,
                                 const QColor& defaultAccent, const QString& objectName,
                                 QWidget* parent);

// A caption over a body in the caller's style, on the surface at 58 %.
class ChatCardLabeledBlock : public ChatCardPanel {
  Q_OBJECT
public:
  ChatCardLabeledBlock(const QString& label, const QString& body, const QFont& bodyFont,
                       const QColor& bodyColor, qreal bodyLineHeight, QWidget* parent = nullptr);
  ChatCardText* body() const { return body_; }

private:
  ChatCardText* body_;
};

class ChatCardCountBadge : public ChatCardPanel {
  Q_OBJECT
public:
  ChatCardCountBadge(int count, const QFont& font, const QColor& color, QWidget* parent = nullptr);
  QString text() const { return text_; }

private:
  QString text_;
};

// One row per child: "1." in a 30-pixel column, then the child's summary in at most four lines.
class ChatCardNumberedList : public QWidget {
  Q_OBJECT
public:
  ChatCardNumberedList(const QList<ChatToolExecutionCard>& children, qreal textScale,
                       QWidget* parent = nullptr);
  QStringList numbers() const { return numbers_; }

private:
  QStringList numbers_;
};

// A small turning arc: a button's or a row's sign that something is on its way.
class ChatCardProgressCircle : public QWidget {
  Q_OBJECT
public:
  ChatCardProgressCircle(QColor color, int size, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QColor color_;
  int angle_ = 0;
};

// Children laid out left to right, wrapping onto further lines.
class ChatCardFlowRow : public QWidget {
  Q_OBJECT
public:
  ChatCardFlowRow(int spacing, int lineSpacing, QWidget* parent = nullptr);
  void addWidget(QWidget* child);
  QList<QWidget*> items() const { return items_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  int place(int width, bool apply) const;

  int spacing_;
  int lineSpacing_;
  QList<QWidget*> items_;
};

} // namespace yorb::cards
