#pragma once

// The pieces the phone, registration, reset and password screens share: the app bar with a back
// button and an optional action, the scrolling centred column, the subtitle, the form fields, the
// painted error frame, text links, the password visibility toggle and the send-code button with
// its countdown.

#include "core/registry/ServiceRegistry.h"
#include "core/routes/RouteDefinition.h"

#include <QList>
#include <QPushButton>
#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace yorb::core {
class CircularProgressIndicator;
}

namespace yorb::auth {

inline constexpr int kAuthColumnMaxWidth = 420;
// The height of a form field and of the buttons beside it.
inline constexpr int kAuthFieldHeight = 44;

// The screen's controller: the one its route registered, else one of its own (owned by `page`)
// on the route's registry or the process-wide one.
template <class Controller>
Controller* routeController(const core::RouteInstance& route, QObject* page) {
  Controller* controller = route.registry ? route.registry->find<Controller>() : nullptr;
  if (!controller) {
    controller =
        new Controller(route.registry ? *route.registry : core::ServiceRegistry::instance(), page);
    controller->onInit();
  }
  return controller;
}

// Toolbar-high: back button, the title, and the action at the right edge (then a gap of 12).
class AuthAppBar : public QWidget {
  Q_OBJECT
public:
  AuthAppBar(const QString& title, QWidget* action, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent*) override;
};

// The frame of an error text: the error colour, faint, with rounded corners.
class ErrorFrame : public QWidget {
public:
  explicit ErrorFrame(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
  void paintEvent(QPaintEvent*) override;
};

// An error frame holding an icon and a wrapping text; hidden while the text is empty.
class AuthErrorBox : public ErrorFrame {
public:
  explicit AuthErrorBox(const char* objectName, QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const;

private:
  QLabel* label_;
};

QPushButton* authTextLink(const QString& text, const char* objectName, QWidget* parent);

// A form page takes typing at once: each time `page` is shown without the focus inside it, the
// caret goes to `field`; Tab then walks `order` (the fields, then the submit button), and the
// page's other controls (back button, region, links) come after.
void takeKeyboardOnShow(QWidget* page, QWidget* field, const QList<QWidget*>& order = {});

// Adds the eye button that shows and hides the field's text.
void addPasswordToggle(QLineEdit* field, const QString& tooltip);
// One visibility for several fields: the eye of each shows or hides all of them.
void addPasswordToggle(const QList<QLineEdit*>& fields, const QString& tooltip);

// The app bar's end of the registration and reset pages: the compact language switch, then
// `action` (the region picker's gate).
QWidget* authBarActions(QWidget* action);

// A page: the app bar over a scrolling area whose content column is centred and at most 420
// wide; gives the column's layout.
QVBoxLayout* buildAuthPage(QWidget* page, const QString& title, QWidget* action,
                           const char* scrollName);

// The secondary text under a page's title, wrapping, then a small gap; centred or at the start.
void addAuthSubtitle(QVBoxLayout* column, const QString& text, bool centred);

// The application's logo, 84 square.
QLabel* authLogo(const char* objectName, QWidget* parent);

// A text field of the form's height showing `placeholder` while empty.
QLineEdit* authField(const QString& placeholder, const char* objectName, QWidget* parent);

// The e-mail field over the password field with its eye, both added to `column`; the password's
// placeholder is also its eye's tooltip.
struct AuthEmailPasswordFields {
  QLineEdit* email;
  QLineEdit* password;
};
AuthEmailPasswordFields addAuthEmailPasswordFields(QVBoxLayout* column,
                                                   const QString& passwordPlaceholder,
                                                   const char* emailName, const char* passwordName);

// A button that shows a small progress ring while busy, else its label or the seconds left.
class BusyButton : public QPushButton {
  Q_OBJECT
public:
  BusyButton(const QString& label, int ringSize, QWidget* parent = nullptr);
  void setBusy(bool busy);
  void setLabel(const QString& label);
  bool isBusy() const { return busy_; }

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  QString label_;
  bool busy_ = false;
  core::CircularProgressIndicator* ring_;
};

// The e-mail code field beside its send-code button, added to `column` as one row.
struct AuthEmailCodeRow {
  QLineEdit* code;
  BusyButton* send;
};
AuthEmailCodeRow addAuthEmailCodeRow(QVBoxLayout* column, const char* codeName,
                                     const char* sendName);

} // namespace yorb::auth
