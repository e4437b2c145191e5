/*
 * Operates the application with random input drawn from one seeded generator, and prints each step
 * before taking it. A short timer drives the walk, while an application-wide event filter notes
 * activity, new network replies and choosers that open. Once things are quiet, a tick runs the
 * caller's check on the previous step, then gathers what can be pressed on the topmost surface and
 * draws one action. Steps may open menus or dialogs with their own event loops; ticks go on inside
 * those, and a stack of surfaces being acted on keeps a step from starting over an unfinished one.
 * Each draw changes those after it, so adding, dropping or reordering one changes what a seed
 * does.
 */
#include "UiWalker.h"

#include "UserPointer.h"
#include "WalkTexts.h"

#include "startup/home/ui/HomeNavigationBars.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <QtTest/QtTest>

#include <algorithm>
#include <cstdio>

namespace yorb::test {

namespace {

// How often the walk looks whether the application has settled.
constexpr int kTickMs = 5;
// Settled: no finite animation runs, no request is in flight, and nothing but painting and timers
// happened for this long.
constexpr qint64 kQuietMs = 40;
// A screen that never settles (a stream, a spinner's work) is walked anyway after this long.
constexpr qint64 kSettleLimitMs = 2500;

// Started on first use and shared by the walks of the process; the times kept here are
// milliseconds on this one clock.
QElapsedTimer& clock() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer;
}

bool isEditable(const QWidget* w) {
  if (const auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
  if (const auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
  return false;
}

// The editable field a widget with focus belongs to (a text edit's viewport has the focus proxy).
QWidget* editableOf(QWidget* w) {
  for (; w; w = w->parentWidget()) {
    if (isEditable(w)) return w;
    if (w->isWindow()) break;
  }
  return nullptr;
}

// Keeps a log entry on one line: 40 characters stay whole, 41 become 37 and three dots.
QString shortText(QString text) {
  text.replace(u'\n', u' ');
  text.remove(u'&');
  return text.size() > 40 ? text.left(37) + QStringLiteral("...") : text;
}

// The label only makes the log readable. It takes no part in the key, so a changed text or tooltip
// doesn't reorder the candidates.
QString labelOf(const QWidget* w) {
  if (const auto* button = qobject_cast<const QAbstractButton*>(w))
    if (!button->text().isEmpty()) return shortText(button->text());
  if (!w->toolTip().isEmpty()) return shortText(w->toolTip());
  if (!w->accessibleName().isEmpty()) return shortText(w->accessibleName());
  return {};
}

bool hasSignal(const QWidget* w, const char* signature) {
  return w->metaObject()->indexOfSignal(signature) >= 0;
}

// cursor() falls back to the parent's cursor, so the attribute is asked first; without it each
// plain label inside a clickable card would count as a target of its own.
bool isTapTarget(const QWidget* w) {
  if (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor)
    return true;
  return hasSignal(w, "clicked()") || hasSignal(w, "tapped()");
}

// A file, colour or font chooser blocks the walk in a folder tree of the machine: it is closed
// as soon as it shows, as a user who changes their mind.
bool isPlatformChooser(const QObject* o) {
  return qobject_cast<const QFileDialog*>(o) || qobject_cast<const QColorDialog*>(o) ||
         qobject_cast<const QFontDialog*>(o);
}

} // namespace

// The seed is read from options_, since the parameter has been moved from by then. The timer is
// single-shot: a tick arms the next one itself.
UiWalker::UiWalker(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), rng_(options_.seed) {
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &UiWalker::tick);
}

UiWalker::~UiWalker() {
  qApp->removeEventFilter(this);
}

void UiWalker::start() {
  running_ = true;
  step_ = 0;
  lastActivityMs_ = clock().elapsed();
  qApp->installEventFilter(this);
  // Keys go where a user's go: to the focused field of the active window.
  options_.window->activateWindow();
  printStep(QStringLiteral("walk seed %1, %2 steps").arg(options_.seed).arg(options_.steps));
  schedule();
}

// Starting a timer that is already running restarts it, so at most one tick is pending, however
// deep the event loops are nested.
void UiWalker::schedule() {
  if (running_) timer_->start(kTickMs);
}

// A bound of 0 gives 0 and leaves the generator alone. Otherwise the result lies in 0 to bound -
// 1.
std::uint64_t UiWalker::next(std::uint64_t bound) {
  return bound == 0 ? 0 : rng_() % bound;
}

// Flushed line by line, so the step that brings the process down is already on stderr.
void UiWalker::printStep(const QString& line) {
  log_ << line;
  if (options_.print) {
    options_.print(line);
    return;
  }
  const QByteArray bytes = (line + u'\n').toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

// Sees the events of the application's objects and swallows none. Timers and painting leave the
// activity time alone, or a blinking cursor would keep the walk waiting.
bool UiWalker::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
  case QEvent::ChildAdded:
    // The child is still being built here: what it is is looked at on the next tick.
    if (auto* child = static_cast<QChildEvent*>(event)->child(); child && !child->isWidgetType())
      fresh_.append(QPointer<QObject>(child));
    lastActivityMs_ = clock().elapsed();
    break;
  case QEvent::Show:
    if (isPlatformChooser(watched)) {
      auto* dialog = static_cast<QDialog*>(watched);
      printStep(QStringLiteral("  (closing the %1 that opened)")
                    .arg(QString::fromLatin1(dialog->metaObject()->className())));
      // Queued, because the dialog is still in the middle of being shown here; it is rejected once
      // control is back in an event loop.
      QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    }
    [[fallthrough]];
  case QEvent::MetaCall:
  case QEvent::SockAct:
  case QEvent::SockClose:
  case QEvent::Hide:
  case QEvent::LayoutRequest:
  case QEvent::DeferredDelete:
  case QEvent::Quit:
    lastActivityMs_ = clock().elapsed();
    break;
  default:
    break;
  }
  return false;
}

// Called on each tick until it returns true. The first call after a step starts the time limit,
// which tick() clears when the wait is over.
bool UiWalker::settled() {
  const qint64 now = clock().elapsed();
  if (settleStartMs_ < 0) settleStartMs_ = now;
  // By now the constructors have run, so the cast can tell a reply from other objects; during
  // ChildAdded it could not.
  for (const QPointer<QObject>& o : std::as_const(fresh_))
    if (auto* reply = qobject_cast<QNetworkReply*>(o.data())) replies_.append(reply);
  fresh_.clear();
  // A reply leaves the list when it has finished or been deleted, the QPointer being null then.
  replies_.removeIf([](const QPointer<QObject>& o) {
    auto* reply = qobject_cast<QNetworkReply*>(o.data());
    return !reply || !reply->isRunning();
  });
  // Comes before the other tests, so that neither an open request nor a running animation can hold
  // the walk longer than the limit.
  if (now - settleStartMs_ >= kSettleLimitMs) return true;
  if (!replies_.isEmpty() || now - lastActivityMs_ < kQuietMs) return false;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    // An endless animation has a loop count of -1 and is passed over; a finite one has to end
    // first.
    for (QAbstractAnimation* a : top->findChildren<QAbstractAnimation*>())
      if (a->state() == QAbstractAnimation::Running && a->loopCount() >= 0) return false;
  }
  return true;
}

// Say a press on window W opens menu M, which runs its own loop. acting_ holds W, so the tick in
// that loop finds M on top, not in the list, and acts there with W and M held. When M closes, W is
// on top again but still held, and ticks do nothing until the first press has returned and taken W
// off.
void UiWalker::tick() {
  if (!running_) return;
  // The next tick is armed before anything can open a menu or dialog with its own event loop.
  schedule();
  if (acting_.contains(QPointer<QWidget>(surface()))) return;
  if (!settled()) return;
  settleStartMs_ = -1;
  // Runs once per action and before the step count is looked at, so the last step is checked too
  // and can still fail the walk.
  if (actedSinceCheck_) {
    actedSinceCheck_ = false;
    if (options_.check) {
      const QString problem = options_.check();
      if (!problem.isEmpty()) {
        finish(problem);
        return;
      }
    }
  }
  if (step_ >= options_.steps) {
    finish({});
    return;
  }
  // Set before beforeStep, so what the hook did is checked as well.
  actedSinceCheck_ = true;
  // Pressing and typing spin the event loop: the walk goes on from there only inside a menu or
  // dialog the step opened (it waits in its own loop), never over the step still under way.
  acting_.append(surface());
  // Nested steps return in reverse order, so the last entry is this call's own, on the early
  // return too.
  const auto done = qScopeGuard([this] { acting_.removeLast(); });
  // A hook that returns true has used this turn: the step number stays and nothing is drawn for an
  // action.
  if (options_.beforeStep && options_.beforeStep(*this)) return;
  ++step_;
  act();
}

// Only the first call counts. running_ is cleared before anything is closed, because closing can
// run event handlers, and a tick or a second finish() from there must do nothing.
void UiWalker::finish(const QString& failure) {
  if (!running_) return;
  running_ = false;
  timer_->stop();
  failure_ = failure;
  printStep(failure.isEmpty()
                ? QStringLiteral("walk seed %1 ended after %2 steps").arg(options_.seed).arg(step_)
                : QStringLiteral("walk seed %1 failed after step %2: %3")
                      .arg(options_.seed)
                      .arg(step_)
                      .arg(failure));
  qApp->removeEventFilter(this);
  // Menus and dialogs that run their own event loop end, so the caller's loop can return.
  while (QWidget* popup = QApplication::activePopupWidget())
    popup->close();
  // Rejecting one dialog may uncover or open another, so this goes on until none is left.
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    // A dialog that refuses to close would otherwise keep this loop turning forever.
    if (QApplication::activeModalWidget() == modal) break;
  }
  // Posted rather than emitted, so receivers run after this call has returned to an event loop.
  QMetaObject::invokeMethod(this, &UiWalker::finished, Qt::QueuedConnection);
}

// The surface that takes the input: an open popup comes before a modal dialog, and that before the
// main window. Other windows are not walked.
QWidget* UiWalker::surface() const {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
  return options_.window;
}

// Names a widget by its path from the window, without addresses, so the key can be the same in
// another run. The second unnamed QPushButton in a QWidget named form gives
// "QMainWindow/QWidget#form/QPushButton[1]"; the first has no index, and siblings of another class
// or name don't count.
QString UiWalker::widgetKey(const QWidget* widget) {
  QStringList parts;
  for (const QObject* o = widget; o; o = o->parent()) {
    QString part = QString::fromLatin1(o->metaObject()->className());
    if (!o->objectName().isEmpty()) part += u'#' + o->objectName();
    if (const QObject* parent = o->parent()) {
      int index = 0;
      for (const QObject* sibling : parent->children()) {
        if (sibling == o) break;
        if (sibling->metaObject() == o->metaObject() && sibling->objectName() == o->objectName())
          ++index;
      }
      if (index > 0) part += QStringLiteral("[%1]").arg(index);
    }
    parts.prepend(part);
    if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) break;
  }
  return parts.join(u'/');
}

// Compares the whole text without mnemonics or case: "&Quit " matches "quit", "Quit now" does not.
bool UiWalker::deniedText(QString text) const {
  text = text.remove(u'&').trimmed();
  return std::any_of(options_.deniedTexts.begin(), options_.deniedTexts.end(),
                     [&](const QString& d) { return text.compare(d, Qt::CaseInsensitive) == 0; });
}

// Parents are asked too, up to the window, so a label or icon inside a denied control is denied
// with it. An entry "device*" matches every object name that starts with "device".
bool UiWalker::denied(const QWidget* widget) const {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    for (const QString& name : options_.deniedNames)
      if (name.endsWith(u'*')
              ? w->objectName().startsWith(QStringView(name).chopped(1), Qt::CaseInsensitive)
              : w->objectName().compare(name, Qt::CaseInsensitive) == 0)
        return true;
    if (const auto* button = qobject_cast<const QAbstractButton*>(w);
        button && deniedText(button->text()))
      return true;
    if (w->isWindow()) break;
  }
  return false;
}

void UiWalker::addCandidate(QList<Candidate>& out, QWidget* widget, QPoint pos,
                            const QString& sub) const {
  if (!widget->rect().contains(pos)) return;
  QWidget* top = widget->window();
  if (!top->rect().contains(widget->mapTo(top, pos))) return;
  // What lies over the point (a sheet, a catcher) takes the press: it is that one's candidate.
  if (!pointerReaches(widget, pos)) return;
  Candidate c;
  c.widget = widget;
  c.pos = pos;
  // The suffix keeps the rows, tabs or entries of one widget apart, as they share its path.
  c.key = widgetKey(widget) + sub;
  c.sub = sub;
  c.label = labelOf(widget);
  c.editable = isEditable(widget);
  out.append(c);
}

// The first branch that fits decides, so the order matters: item views and text edits are scroll
// areas as well and must be tested before the general scroll area, which then takes what is left,
// such as a read-only text edit.
QList<UiWalker::Candidate> UiWalker::candidates(QWidget* top) const {
  QList<Candidate> out;
  QList<QWidget*> widgets = top->findChildren<QWidget*>();
  widgets.prepend(top);
  for (QWidget* w : widgets) {
    if (!w->isVisible() || !w->isEnabled() || w->window() != top || w->width() <= 0 ||
        w->height() <= 0 || denied(w))
      continue;
    if (auto* menu = qobject_cast<QMenu*>(w)) {
      const QList<QAction*> actions = menu->actions();
      for (int i = 0; i < actions.size(); ++i) {
        QAction* a = actions[i];
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
        if (deniedText(a->text())) continue;
        const QString text = a->text().remove(u'&').trimmed();
        const int before = int(out.size());
        addCandidate(out, menu, menu->actionGeometry(a).center(),
                     QStringLiteral(":action%1").arg(i));
        if (out.size() > before) out.last().label = shortText(text);
      }
    } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
      addCandidate(out, w, w->rect().center(), {});
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < bar->count(); ++i)
        if (bar->isTabEnabled(i) && bar->isTabVisible(i)) {
          addCandidate(out, bar, bar->tabRect(i).center(), QStringLiteral(":tab%1").arg(i));
          if (!out.isEmpty() && out.last().widget == bar) out.last().label = bar->tabText(i);
        }
    } else if (auto* nav = qobject_cast<startup::HomeNavigationBar*>(w)) {
      for (int i = 0; i < nav->itemCount(); ++i)
        addCandidate(out, nav, nav->itemRect(i).center().toPoint(),
                     QStringLiteral(":item%1").arg(i));
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
      // Rows are given on the viewport, because visualRect() uses its coordinates. Only the first
      // column and at most 200 rows are looked at, which bounds the work on a long list.
      QWidget* port = view->viewport();
      const int rows = std::min(view->model()->rowCount(view->rootIndex()), 200);
      for (int r = 0; r < rows; ++r) {
        const QRect rect = view->visualRect(view->model()->index(r, 0, view->rootIndex()));
        if (rect.isValid() && port->rect().contains(rect.center()))
          addCandidate(out, port, rect.center(), QStringLiteral(":row%1").arg(r));
      }
    } else if (isEditable(w)) {
      addCandidate(out, w, w->rect().center(), {});
    } else if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
      // addCandidate() may turn the point down, and last() would then be some other widget's
      // entry; only a grown list shows that it was added.
      const int before = int(out.size());
      addCandidate(out, area->viewport(), area->viewport()->rect().center(),
                   QStringLiteral(":scroll"));
      if (out.size() > before) out.last().scrollable = true;
    } else if (isTapTarget(w)) {
      addCandidate(out, w, w->rect().center(), {});
    }
  }
  // A drawn number is an index into this list, so the order must not hang on the order of the
  // children, which raising a widget changes. It is plain text order: ":row10" comes before
  // ":row2".
  std::sort(out.begin(), out.end(),
            [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
  return out;
}

void UiWalker::pressAt(QWidget* widget, QPoint pos, const QString& what) {
  QWidget* top = widget->window();
  const QPoint at = widget->mapTo(top, pos);
  printStep(
      QStringLiteral("step %1: press %2 at (%3,%4)").arg(step_).arg(what).arg(at.x()).arg(at.y()));
  (void)clickAsUser(widget, pos);
}

// The key goes to the window, which passes it to its focused widget. A surface without a window
// handle gets none, though the step is still printed.
void UiWalker::pressKey(int key, const QString& what, Qt::KeyboardModifiers modifiers) {
  QWidget* top = surface();
  printStep(QStringLiteral("step %1: key %2").arg(step_).arg(what));
  if (QWindow* window = top ? top->windowHandle() : nullptr)
    QTest::keyClick(window, Qt::Key(key), modifiers);
  QCoreApplication::processEvents();
}

void UiWalker::typeText(const QString& text) {
  QWidget* top = surface();
  QWindow* window = top ? top->windowHandle() : nullptr;
  printStep(QStringLiteral("step %1: type %2 characters \"%3\"")
                .arg(step_)
                .arg(text.size())
                .arg(shortText(text)));
  if (!window) return;
  // Printable ASCII of up to 24 characters is typed key by key, so key handlers and completers see
  // each one. A line break or an accented letter sends the whole text down the other path.
  const bool keys = text.size() <= 24 && std::all_of(text.begin(), text.end(), [](QChar c) {
                      return c.unicode() >= 0x20 && c.unicode() < 0x7f;
                    });
  if (keys) {
    for (const QChar c : text)
      QTest::keyClick(window, c.toLatin1());
  } else if (QWidget* focus = top->focusWidget()) {
    // Longer and non-Latin text comes as an input method's commit (or a paste) does: at once.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(focus, &commit);
  }
  QCoreApplication::processEvents();
}

// Draws from the walk's own generator, so the texts belong to the seed too.
QString UiWalker::randomText() {
  return walkText(rng_);
}

// Sorts the candidates into lists, of which one control can be in several, then lets a number from
// 0 to 99 choose the kind of action.
void UiWalker::act() {
  QWidget* top = surface();
  if (!top || !top->isVisible()) {
    printStep(QStringLiteral("step %1: nothing shown").arg(step_));
    return;
  }
  const QList<Candidate> all = candidates(top);
  QList<Candidate> pressable;
  QList<Candidate> fields;
  QList<Candidate> scrollers;
  QList<Candidate> backs;
  QList<Candidate> sends;
  for (const Candidate& c : all) {
    if (c.scrollable) {
      scrollers << c;
      continue;
    }
    pressable << c;
    if (c.editable) fields << c;
    const QString name = c.widget->objectName().toLower();
    // A name such as "chatBack" counts as a way back, one ending in "feedback" does not.
    if (name.contains(QLatin1String("backbutton")) ||
        (name.endsWith(QLatin1String("back")) && !name.endsWith(QLatin1String("feedback"))))
      backs << c;
    if (name.contains(QLatin1String("send"))) sends << c;
  }
  QWidget* focused = editableOf(top->focusWidget());
  if (focused && focused->window() != top) focused = nullptr;
  const auto press = [this](const Candidate& c) {
    QString what = QString::fromLatin1(c.widget->metaObject()->className());
    if (!c.widget->objectName().isEmpty()) what += u'#' + c.widget->objectName();
    if (!c.label.isEmpty()) what += QStringLiteral(" \"%1\"").arg(c.label);
    what += c.sub;
    pressAt(c.widget, c.pos, what);
  };
  // The list must not be empty; each call below tests that first. The reference points into the
  // list, so the list has to outlive it.
  const auto pick = [this](const QList<Candidate>& list) -> const Candidate& {
    return list[qsizetype(next(std::uint64_t(list.size())))];
  };

  // The limits are cumulative, and a roll whose branch has nothing to work on falls to a later
  // one: 8 without a back button types if a field has focus, else presses a field if there is one.
  // From 47 up, a bit more than half of the rolls, it is a plain press.
  const std::uint64_t roll = next(100);
  if (roll < 6) {
    pressKey(Qt::Key_Escape, QStringLiteral("Escape"));
  } else if (roll < 10 && !backs.isEmpty()) {
    press(pick(backs));
  } else if (roll < 24 && focused) {
    typeText(randomText());
  } else if (roll < 24 && !fields.isEmpty()) {
    press(pick(fields));
  } else if (roll < 30 && focused && next(2) == 0) {
    pressKey(Qt::Key_Return, QStringLiteral("Return"));
  } else if (roll < 30 && !sends.isEmpty()) {
    press(pick(sends));
  } else if (roll < 35 && !scrollers.isEmpty()) {
    const Candidate& c = pick(scrollers);
    // Gives -4 to 4, with 0 replaced by 5 so that each wheel step moves: a draw of 0 sends -480, a
    // draw of 4 sends 600.
    const int notches = int(next(9)) - 4;
    printStep(QStringLiteral("step %1: wheel %2 notches over %3")
                  .arg(step_)
                  .arg(notches == 0 ? 5 : notches)
                  .arg(QString::fromLatin1(c.widget->metaObject()->className())));
    (void)wheelAsUser(c.widget, 120 * (notches == 0 ? 5 : notches), c.pos);
  } else if (roll < 38 && !pressable.isEmpty()) {
    const Candidate& c = pick(pressable);
    const QPoint at = c.widget->mapTo(c.widget->window(), c.pos);
    printStep(QStringLiteral("step %1: right press %2 at (%3,%4)")
                  .arg(step_)
                  .arg(QString::fromLatin1(c.widget->metaObject()->className()))
                  .arg(at.x())
                  .arg(at.y()));
    (void)clickAsUser(c.widget, c.pos, Qt::RightButton);
  } else if (roll < 40 && top == options_.window) {
    static const QSize sizes[] = {{1280, 800}, {960, 720}, {520, 760}};
    // Never below the window's minimum: 520x760 with a minimum of 600x400 becomes 600x760.
    const QSize size = sizes[next(3)].expandedTo(top->minimumSize());
    printStep(QStringLiteral("step %1: resize the window to %2x%3")
                  .arg(step_)
                  .arg(size.width())
                  .arg(size.height()));
    top->resize(size);
  } else if (roll < 47) {
    constexpr int kGrid = 6;
    const int cell = int(next(kGrid * kGrid));
    // The middle of one of 36 equal cells: in a window of 1200x600, cell 8 is column 2 of row 1
    // and gives (500, 150).
    const QPoint at((cell % kGrid * 2 + 1) * top->width() / (2 * kGrid),
                    (cell / kGrid * 2 + 1) * top->height() / (2 * kGrid));
    // Such a point has not been through the candidates' filter, so it is tested here. Menu entries
    // are actions, not widgets, and need a lookup of their own. A denied point still uses up the
    // step.
    QWidget* under = top->childAt(at);
    const auto* menu = qobject_cast<QMenu*>(top);
    const QAction* entry = menu ? menu->actionAt(at) : nullptr;
    if ((under && denied(under)) || (entry && deniedText(entry->text()))) {
      printStep(QStringLiteral("step %1: the point (%2,%3) lies on a denied control; no press")
                    .arg(step_)
                    .arg(at.x())
                    .arg(at.y()));
      return;
    }
    pressAt(top, at,
            QStringLiteral("the point under %1")
                .arg(under ? QString::fromLatin1(under->metaObject()->className()) +
                                 (under->objectName().isEmpty() ? QString()
                                                                : u'#' + under->objectName())
                           : QStringLiteral("nothing")));
  } else if (!pressable.isEmpty()) {
    press(pick(pressable));
  } else {
    // Escape may close a surface that offers nothing, which would otherwise hold the walk.
    pressKey(Qt::Key_Escape, QStringLiteral("Escape (nothing to press)"));
  }
}

} // namespace yorb::test
