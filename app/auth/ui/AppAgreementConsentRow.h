#pragma once

// The row with which the sign-in and registration screens ask the user to accept the application
// agreement: a check box, the text and a link to the agreement, and below them the owner's error
// text when it has one. The row keeps no state: the owner passes the flag, the error and whether
// it is idle, and gets the changes.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace yorb::auth {

class AuthCheckBox;

class AppAgreementConsentRow : public QWidget {
  Q_OBJECT
public:
  AppAgreementConsentRow(std::function<void(bool)> onChanged, std::function<void()> onOpenAgreement,
                         QWidget* parent = nullptr);

  void setAccepted(bool accepted);
  // A text made only of blanks shows no error line.
  void setErrorText(const QString& text);
  // While disabled the check box does not react; the link still works.
  void setRowEnabled(bool enabled);

  bool isAccepted() const;
  bool isErrorShown() const;
  AuthCheckBox* checkBox() const { return box_; }
  QPushButton* linkButton() const { return link_; }

private:
  AuthCheckBox* box_;
  QLabel* prefix_;
  QPushButton* link_;
  QLabel* error_;
  std::function<void(bool)> onChanged_;
  bool enabled_ = true;
};

} // namespace yorb::auth
