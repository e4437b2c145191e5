#pragma once

// The application agreement ("/app-agreement") and the user agreement ("/user-agreement"): an
// app bar over one scrolling list of cards whose text can be selected and copied. The pages hold
// no state; every text comes from the current locale's table.

#include "auth/AgreementSections.h"

#include <QWidget>

namespace yorb::auth {

// A bordered card: a round badge with the number and the section's title, then its paragraphs,
// then its bullet points.
class AgreementSectionCard : public QWidget {
  Q_OBJECT
public:
  AgreementSectionCard(int number, const AgreementSection& section, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent*) override;
};

class AppAgreementPage : public QWidget {
  Q_OBJECT
public:
  explicit AppAgreementPage(QWidget* parent = nullptr);
};

class UserAgreementPage : public QWidget {
  Q_OBJECT
public:
  explicit UserAgreementPage(QWidget* parent = nullptr);
};

} // namespace yorb::auth
