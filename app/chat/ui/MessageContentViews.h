#pragma once

// Small views of message content: the play overlay of video posters, the plain-text form of a
// message's Markdown view, and the status pill under the message list.

#include <QString>
#include <QWidget>

#include <functional>

namespace yorb::richtext {
class ChatMarkdownStyleSheet;
}

namespace yorb::chat {

class MessageTextView;
class SelectableMessageText;

// A child filling the area with a play button centred on it and a small video mark at the top
// right.
class VideoPlayOverlay : public QWidget {
  Q_OBJECT
public:
  explicit VideoPlayOverlay(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  class Marks;
  QWidget* child_;
  Marks* marks_;
};

// The whole message text, unparsed (Markdown marks as typed), in the style sheet's paragraph
// style, selectable as the Markdown view was told.
class MarkdownPlainTextView : public QWidget {
  Q_OBJECT
public:
  MarkdownPlainTextView(const QString& text, const richtext::ChatMarkdownStyleSheet& sheet,
                        bool selectionEnabled, std::function<void()> onSelectionCleared,
                        QWidget* parent = nullptr);
  MessageTextView* textView() const { return text_; }
  SelectableMessageText* selection() const { return selection_; }

private:
  MessageTextView* text_;
  SelectableMessageText* selection_;
};

// The session's activity line ("… is typing") in a white pill with the pending dots.
class ActivityStatusPill : public QWidget {
  Q_OBJECT
public:
  explicit ActivityStatusPill(const QString& text, QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const;

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  class Pill;
  Pill* pill_;
};

} // namespace yorb::chat
