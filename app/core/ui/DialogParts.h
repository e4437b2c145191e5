#pragma once

// The pieces every dialog is made of: the frame that gives content its dialog width, the keyboard
// layer (Enter confirms, Escape cancels), the style of dialog buttons and the panel that holds a
// title, content and actions.

#include "core/dialogs/AppDialogSize.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QHBoxLayout;
class QLayout;
class QVBoxLayout;
class QScrollArea;

namespace yorb::core {

// Content of a modal route that sizes itself for the window before the route places it.
class WindowFitting {
public:
  virtual void fitWindow(QSize window) = 0;

protected:
  ~WindowFitting() = default;
};

// Drops the cached sizes of every layout in `root`'s tree, so a size fixed before the widgets are
// shown counts at once.
void invalidateLayouts(QWidget* root);

// The height a layout wants at a width, whether or not its items wrap.
int layoutHeightFor(const QLayout* layout, int width);

// A frameless scroll area that scrolls vertically only and sizes `content` (when given) to its
// width: the body of sheets, dialogs and pages.
QScrollArea* makeVerticalScrollArea(QWidget* content = nullptr, QWidget* parent = nullptr);

// The size of the window `context` is shown in (the root overlay's when it has none).
QSize windowSizeOf(const QWidget* context);
// True when that window is narrower than 600 logical pixels.
bool isCompactWindow(const QWidget* context);
DialogConstraints appDialogConstraints(const QWidget* context, AppDialogSize size);

// Holds a child at exactly the maximum width of appDialogConstraints for the window it is shown
// in; the panel around it updates that width when the window changes.
class DialogFrame : public QWidget {
  Q_OBJECT
public:
  DialogFrame(AppDialogSize size, QWidget* child, QWidget* parent = nullptr);

  AppDialogSize dialogSize() const { return size_; }
  QWidget* child() const { return child_; }
  // Sets the frame's width for a window size, never more than `room` (what the panel has left).
  void fitWindow(QSize window, int room);

private:
  AppDialogSize size_;
  QWidget* child_;
};

DialogFrame* appDialogFrame(const QWidget* context, AppDialogSize size, QWidget* child);

// Wraps `dialog` so that Enter or the keypad's Enter runs `confirm` (when there is one) and Escape
// runs `cancel`, without modifiers, repeats included. With autofocus the wrapper takes the focus
// when it is shown, so the keys work at once.
class DialogShortcuts : public QWidget, public WindowFitting {
  Q_OBJECT
public:
  DialogShortcuts(QWidget* dialog, std::function<void()> cancel, std::function<void()> confirm,
                  bool autofocus, QWidget* parent = nullptr);

  QWidget* dialog() const { return dialog_; }
  void fitWindow(QSize window) override;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  QWidget* dialog_;
  std::function<void()> cancel_;
  std::function<void()> confirm_;
  bool autofocus_;
};

DialogShortcuts* dialogKeyboardShortcuts(QWidget* dialog, std::function<void()> cancel,
                                         std::function<void()> confirm = {}, bool autofocus = true);

// A text button of a dialog: 64 x 48 at least on compact windows, the error colour when
// destructive.
void dialogActionButtonStyle(QPushButton* button, bool compact, bool destructive = false);
QPushButton* makeDialogButton(const QString& label, bool compact, bool destructive = false);

// The dialog's surface: rounded, in the dialog theme, with an optional title, one content widget
// (usually a DialogFrame, scrolling when asked) and a row of actions at the end.
class DialogPanel : public QWidget, public WindowFitting {
  Q_OBJECT
public:
  enum class Style {
    alert, // padded, with a title and actions
    plain  // the content alone, edge to edge
  };
  explicit DialogPanel(Style style, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setContent(QWidget* content, bool scrollable);
  void addAction(QPushButton* button);

  QLabel* titleLabel() const { return title_; }
  QList<QPushButton*> actions() const { return actions_; }
  // A dialog narrower than its size's width: the whole panel, padding included, at most `width`.
  void setMaximumDialogWidth(int width) { maxDialogWidth_ = width; }

  // Fits the frames to the window and caps the panel's height (layouts ask the panel's layout,
  // not the panel, for its height, so the cap is the panel's maximum height).
  void fitWindow(QSize window) override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  int chromeWidth() const;

  Style style_;
  int maxDialogWidth_ = 0; // 0: the size's width
  QVBoxLayout* layout_;
  QLabel* title_ = nullptr;
  QWidget* content_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QHBoxLayout* actionsRow_ = nullptr;
  QList<QPushButton*> actions_;
};

} // namespace yorb::core
