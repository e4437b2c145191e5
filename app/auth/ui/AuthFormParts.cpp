/*
 * Supplies the parts from which the authentication pages are put together. buildAuthPage makes the
 * bar and the scrolling column and returns the column's layout; the functions that add a subtitle,
 * fields or the code row take such a layout and use its parent widget as the parent of what they
 * create. That layout must therefore already be installed on a widget. Qt parents own the widgets,
 * and the returned pointers are for wiring them up. takeKeyboardOnShow comes after the fields,
 * since it needs them as arguments.
 */
#include "auth/ui/AuthFormParts.h"

#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/LanguageSwitchButton.h"
#include "core/ui/Mirroring.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yorb::auth {

// The action may be null. Otherwise adding it to the row makes the bar its parent, whatever it had
// before.
AuthAppBar::AuthAppBar(const QString& title, QWidget* action, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("authAppBar"));
  setFixedHeight(core::themeOf(this).metrics.toolbarHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 12, 0);
  auto* back = new core::IconButton(theme::AppIcon::arrowBack, i18n::tr(u"common_back"), this);
  back->setObjectName(QStringLiteral("authBack"));
  connect(back, &core::IconButton::clicked, this, [] {
    if (core::Router* router = core::Router::root()) router->pop();
  });
  auto* label = new core::ElidedLabel(
      title, [](const theme::Theme& t) { return t.text.titleLarge; }, this);
  label->setObjectName(QStringLiteral("authTitle"));
  row->addWidget(back);
  row->addSpacing(4);
  row->addWidget(label, 1);
  if (action) row->addWidget(action);
}

void AuthAppBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const theme::Theme& t = core::themeOf(this);
  p.fillRect(rect(), t.palette.surface);
  p.fillRect(QRectF(0, height() - t.metrics.dividerThickness, width(), t.metrics.dividerThickness),
             t.palette.divider);
}

void ErrorFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  p.setPen(QPen(theme::withOpacity(t.colors.error, 0.35), 1));
  p.setBrush(theme::withOpacity(t.colors.error, t.isDark() ? 0.16 : 0.08));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.radii.banner, t.radii.banner);
}

// The inner label is named after the box: a box called loginError holds loginErrorText.
AuthErrorBox::AuthErrorBox(const char* objectName, QWidget* parent) : ErrorFrame(parent) {
  setObjectName(QString::fromLatin1(objectName));
  const theme::Theme& t = core::themeOf(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(t.spacing.m, t.spacing.s + 2, t.spacing.m, t.spacing.s + 2);
  row->setSpacing(t.spacing.s);
  auto* icon = new core::IconView(theme::AppIcon::errorOutline, 18, this);
  icon->setColor(t.colors.error);
  row->addWidget(icon, 0, Qt::AlignTop);
  label_ = new core::ThemedLabel(
      QString(),
      [](const theme::Theme& th) { return th.text.bodyMedium.withColor(th.colors.error); }, this);
  label_->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Text"));
  label_->setWordWrap(true);
  row->addWidget(label_, 1);
  // Hidden explicitly, so that showing the page does not reveal an empty frame; setText brings it
  // up.
  hide();
}

// The text alone decides whether the box is seen. It is not trimmed, so a single blank would show
// it.
void AuthErrorBox::setText(const QString& text) {
  label_->setText(text);
  setVisible(!text.isEmpty());
}

QString AuthErrorBox::text() const {
  return label_->text();
}

QPushButton* authTextLink(const QString& text, const char* objectName, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(objectName));
  button->setProperty("variant", QStringLiteral("text"));
  button->setCursor(Qt::PointingHandCursor);
  // Links stand closer together than the application's 40 px buttons.
  button->setStyleSheet(QStringLiteral("QPushButton { min-height: 32px; }"));
  return button;
}

void addPasswordToggle(QLineEdit* field, const QString& tooltip) {
  // The list type is spelled out on purpose: a bare {field} would match the overload for a single
  // field, and this function would call itself without end.
  addPasswordToggle(QList<QLineEdit*>{field}, tooltip);
}

// The fields share one state: a click on the eye in one field shows or hides the text in all of
// them, as suits a password and its repetition.
void addPasswordToggle(const QList<QLineEdit*>& fields, const QString& tooltip) {
  // Guarded pointers, because the click handlers keep copies of both lists and a field may be
  // deleted before the others.
  QList<QPointer<QLineEdit>> edits;
  QList<QPointer<core::IconButton>> eyes;
  for (QLineEdit* field : fields) {
    field->setEchoMode(QLineEdit::Password);
    // Room for the eye on the trailing side.
    core::followLayoutDirection(field, [field] {
      field->setTextMargins(core::visualMargins(field, {0, 0, 32, 0}));
    });
    auto* eye = new core::IconButton(theme::AppIcon::visibility, tooltip, field);
    eye->setObjectName(field->objectName() + QStringLiteral("Toggle"));
    eye->setFixedSize(36, 36);
    eye->setCursor(Qt::PointingHandCursor);
    // Without focus of its own the eye leaves the cursor in the field when clicked, and Tab passes
    // it by.
    eye->setFocusPolicy(Qt::NoFocus);
    auto* inField = new QHBoxLayout(field);
    // In a right-to-left layout the row reverses its items by itself but not its margins, so these
    // are set again for the direction.
    core::followLayoutDirection(field, [field, inField] {
      inField->setContentsMargins(core::visualMargins(field, {0, 0, 4, 0}));
    });
    inField->addStretch(1);
    inField->addWidget(eye);
    edits << field;
    eyes << eye;
  }
  // A second loop, because each handler copies the lists. Connected in the first loop, the first
  // of two eyes would know just itself and leave the second field unchanged.
  for (const QPointer<core::IconButton>& eye : std::as_const(eyes)) {
    QObject::connect(eye, &core::IconButton::clicked, eye, [edits, eyes, tooltip] {
      // The first field decides for all. If it is in password mode, every field turns readable and
      // the eyes get the crossed icon; the next click reverses that. Should the first field be
      // gone, the rest go back to password mode.
      const bool hidden = edits.first() && edits.first()->echoMode() == QLineEdit::Password;
      for (const QPointer<QLineEdit>& edit : edits)
        if (edit) edit->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
      for (const QPointer<core::IconButton>& other : eyes)
        if (other)
          other->setIcon(hidden ? theme::AppIcon::visibilityOff : theme::AppIcon::visibility,
                         tooltip);
    });
  }
}

// Returned without a parent. Passed on as the action of buildAuthPage it gets one when the bar
// adds it to its row. With a null action it holds the language button alone.
QWidget* authBarActions(QWidget* action) {
  auto* actions = new QWidget;
  actions->setObjectName(QStringLiteral("authBarActions"));
  auto* row = new QHBoxLayout(actions);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new core::LanguageSwitchButton(true, actions), 0, Qt::AlignVCenter);
  if (action) row->addWidget(action, 0, Qt::AlignVCenter);
  return actions;
}

QVBoxLayout* buildAuthPage(QWidget* page, const QString& title, QWidget* action,
                           const char* scrollName) {
  const theme::Theme& t = core::themeOf(page);
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(new AuthAppBar(title, action, page));
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(QString::fromLatin1(scrollName));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll, 1);
  auto* content = new QWidget;
  auto* centring = new QHBoxLayout(content);
  centring->setContentsMargins(t.spacing.xxl, t.spacing.xxl, t.spacing.xxl, t.spacing.xxl);
  auto* column = new QWidget(content);
  column->setObjectName(QString::fromLatin1(scrollName) + QStringLiteral("Column"));
  column->setMaximumWidth(kAuthColumnMaxWidth);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  centring->addStretch(0);
  // The column has the sole stretch factor, so it takes the width first, up to its maximum, and
  // what is left goes to the empty space on both sides. Top alignment keeps it at its own height
  // in a tall window.
  centring->addWidget(column, 1, Qt::AlignTop);
  centring->addStretch(0);
  scroll->setWidget(content);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(t.spacing.m);
  return layout;
}

BusyButton::BusyButton(const QString& label, int ringSize, QWidget* parent)
    : QPushButton(label, parent), label_(label),
      ring_(new core::CircularProgressIndicator(ringSize, 2, this)) {
  setCursor(Qt::PointingHandCursor);
  ring_->hide();
}

// Changes the looks and not the enabled state: a busy button still emits clicked, so it is up to
// the owner to ignore or block it.
void BusyButton::setBusy(bool busy) {
  busy_ = busy;
  ring_->setVisible(busy);
  setText(busy ? QString() : label_);
}

void BusyButton::setLabel(const QString& label) {
  label_ = label;
  // While busy the new label is just stored; it appears once setBusy(false) restores the text.
  if (!busy_) setText(label);
}

void BusyButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  // The ring is in no layout, so it is centred by hand at each resize. In a button of 120 by 48 a
  // 16 px ring lands at 52, 16.
  ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
}

namespace {

// Gives the field the keyboard focus whenever the page is shown. It is a child of the page and so
// lives as long as the page does; the field may go earlier, which the guarded pointer notices.
class KeyboardOnShow : public QObject {
public:
  KeyboardOnShow(QWidget* page, QWidget* field) : QObject(page), page_(page), field_(field) {
    page->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == page_ && event->type() == QEvent::Show && field_) {
      QWidget* focused = QApplication::focusWidget();
      // Focus that already lies inside the page stays where it is, for instance when the user
      // returns to a half-filled form.
      if (!focused || !page_->isAncestorOf(focused)) field_->setFocus(Qt::OtherFocusReason);
    }
    // The event is passed on and not consumed, so the page still handles its own show event.
    return QObject::eventFilter(watched, event);
  }

private:
  QWidget* page_;
  QPointer<QWidget> field_;
};

} // namespace

void takeKeyboardOnShow(QWidget* page, QWidget* field, const QList<QWidget*>& order) {
  // Not stored, because the page owns it.
  new KeyboardOnShow(page, field);
  // Each is put right after the one before it: the rest of the page follows the last.
  QWidget* previous = field;
  for (QWidget* next : order) {
    // Null entries let callers list optional widgets as they are. With the email field first and
    // the order password, null, button, Tab goes from email to password to button.
    if (!next || next == field) continue;
    QWidget::setTabOrder(previous, next);
    previous = next;
  }
}

// The subtitle brings its own extra space below, on top of the column's spacing.
void addAuthSubtitle(QVBoxLayout* column, const QString& text, bool centred) {
  QWidget* host = column->parentWidget();
  auto* subtitle = new core::ThemedLabel(
      text,
      [](const theme::Theme& th) { return th.text.bodyMedium.withColor(th.palette.secondaryText); },
      host);
  if (centred) subtitle->setAlignment(Qt::AlignHCenter);
  subtitle->setWordWrap(true);
  column->addWidget(subtitle);
  column->addSpacing(core::themeOf(host).spacing.s);
}

namespace {

// Read once, and by the built-in PNG reader named up front: a reader left to guess asks every
// image format plugin about the file first, loading each of them into the process.
const QImage& logoImage() {
  static const QImage image = [] {
    QImageReader reader(QStringLiteral(":/assets/icons/app_logo.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
  }();
  return image;
}

} // namespace

// The decoded image is shared, while each call makes its own pixmap and label.
QLabel* authLogo(const char* objectName, QWidget* parent) {
  constexpr int kLogoSize = 84;
  auto* logo = new QLabel(parent);
  logo->setObjectName(QString::fromLatin1(objectName));
  QPixmap pixmap = QPixmap::fromImage(logoImage());
  // The ratio makes the pixmap 84 logical pixels wide whatever its real size: an image of 252 px
  // gets 3.0. If the image could not be read its width is 0, and 1.0 avoids a ratio of zero.
  pixmap.setDevicePixelRatio(pixmap.width() > 0 ? qreal(pixmap.width()) / kLogoSize : 1.0);
  logo->setPixmap(pixmap);
  logo->setFixedSize(kLogoSize, kLogoSize);
  logo->setScaledContents(true);
  return logo;
}

QLineEdit* authField(const QString& placeholder, const char* objectName, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(objectName));
  edit->setPlaceholderText(placeholder);
  edit->setMinimumHeight(kAuthFieldHeight);
  return edit;
}

AuthEmailPasswordFields addAuthEmailPasswordFields(QVBoxLayout* column,
                                                   const QString& passwordPlaceholder,
                                                   const char* emailName,
                                                   const char* passwordName) {
  QWidget* host = column->parentWidget();
  QLineEdit* email = authField(i18n::tr(u"auth_email"), emailName, host);
  // A hint for the input method, not a check: what is typed is not validated here.
  email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  QLineEdit* password = authField(passwordPlaceholder, passwordName, host);
  // Relies on the object name that authField has just set, since the eye is named after it:
  // loginPassword gives loginPasswordToggle.
  addPasswordToggle(password, passwordPlaceholder);
  column->addWidget(email);
  column->addWidget(password);
  return {email, password};
}

// Returns the field and the button unconnected; sending the code is left to the caller.
AuthEmailCodeRow addAuthEmailCodeRow(QVBoxLayout* column, const char* codeName,
                                     const char* sendName) {
  QWidget* host = column->parentWidget();
  auto* row = new QHBoxLayout;
  row->setSpacing(core::themeOf(host).spacing.s);
  QLineEdit* code = authField(i18n::tr(u"auth_email_code"), codeName, host);
  auto* send = new BusyButton(i18n::tr(u"auth_send_code_btn"), 16, host);
  send->setObjectName(QString::fromLatin1(sendName));
  send->setFixedHeight(kAuthFieldHeight);
  // BusyButton drops its text while busy, which makes its size hint smaller. The minimum keeps it
  // from going below 120 px, and the code field from growing by more than the label had above
  // that.
  send->setMinimumWidth(120);
  row->addWidget(code, 1);
  row->addWidget(send);
  column->addLayout(row);
  return {code, send};
}

} // namespace yorb::auth
