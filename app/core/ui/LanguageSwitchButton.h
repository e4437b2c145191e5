#pragma once

// The language switch of the sign-in, registration and password-reset pages: a pill-shaped,
// outlined button with a language icon, the own name of the current language and a downward
// arrow. A tap opens the language sheet. The compact one has less inner spacing.

#include <QAbstractButton>

namespace yorb::core {

class LanguageSwitchButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit LanguageSwitchButton(bool compact = false, QWidget* parent = nullptr);

  bool compact() const { return compact_; }
  // What the button reads: the current language's own name.
  QString label() const;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void changeEvent(QEvent* event) override;

private:
  bool compact_;
  bool hovered_ = false;
};

} // namespace yorb::core
