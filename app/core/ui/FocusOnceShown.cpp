#include "core/ui/FocusOnceShown.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace yorb::core {

namespace {

// A control of the scope other than the field, or one inside it, or a container around it.
bool anotherControlHasFocus(const QWidget* field, const QWidget* scope) {
  const QWidget* focused = QApplication::focusWidget();
  if (!focused || !scope || !scope->isAncestorOf(focused)) return false;
  return focused != field && !field->isAncestorOf(focused) && !focused->isAncestorOf(field);
}

} // namespace

void focusOnceShown(QWidget* field, QWidget* scope, std::function<void()> then) {
  if (!field) return;
  QPointer<QWidget> fieldGuard = field;
  QPointer<QWidget> scopeGuard = scope;
  const bool scoped = scope != nullptr;
  QTimer::singleShot(0, field, [fieldGuard, scopeGuard, scoped, then = std::move(then)] {
    QWidget* f = fieldGuard.data();
    if (!f || (scoped && !scopeGuard)) return;
    // A closed dialog is hidden before it is deleted: its field must not pull the focus back.
    if (!f->isVisible() || !f->isEnabled() || f->focusPolicy() == Qt::NoFocus) return;
    if (anotherControlHasFocus(f, scopeGuard)) return;
    f->setFocus(Qt::OtherFocusReason);
    if (then) then();
  });
}

} // namespace yorb::core
