#pragma once

// A seeded random user of a window: it presses what a user can press in the visible window (a
// button, a tab, a row, a menu entry, a painted item, a point), presses Escape or Back, types into
// the focused field and sends, one step at a time, each through the window at the widget's
// position. Every step is printed before it acts, so the last line before a crash names the
// culprit, and a walk replays from its seed over the same screens.
//
// The walk runs from timers, not from a loop: a menu or dialog that runs its own event loop keeps
// the walk going inside it, as a user keeps pressing in it.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <random>

class QTimer;
class QWidget;

namespace yorb::test {

class UiWalker : public QObject {
  Q_OBJECT
public:
  struct Options {
    std::uint64_t seed = 1;
    int steps = 100;
    // The window the walk presses in; popups and modal dialogs over it are walked while they show.
    QWidget* window = nullptr;
    // Object names and texts (case-insensitive; a name ending in '*' is a prefix) never pressed:
    // what ends the walk by design (sign out, delete the account, quit).
    QStringList deniedNames;
    QStringList deniedTexts;
    // Called before each step: true when the step was spent on something else (a sign-in).
    std::function<bool(UiWalker&)> beforeStep;
    // Called after each step: an empty string when the application is well, else what is wrong.
    std::function<QString()> check;
    // Where the steps are printed (stderr when null).
    std::function<void(const QString& line)> print;
  };

  explicit UiWalker(Options options, QObject* parent = nullptr);
  ~UiWalker() override;

  // Starts the walk; finished() follows once every step ran or a check failed.
  void start();
  bool running() const { return running_; }
  int step() const { return step_; }
  std::uint64_t seed() const { return options_.seed; }
  // Empty when the walk ended well.
  QString failure() const { return failure_; }
  // The printed steps, in order.
  const QStringList& log() const { return log_; }

  // Presses and types as a step of the walk does, for the sign-in of beforeStep.
  void pressAt(QWidget* widget, QPoint pos, const QString& what);
  void typeText(const QString& text);
  void pressKey(int key, const QString& what, Qt::KeyboardModifiers modifiers = {});

  // The same stable key of a widget the walk sorts its candidates by.
  static QString widgetKey(const QWidget* widget);

Q_SIGNALS:
  void finished();

private:
  struct Candidate {
    QPointer<QWidget> widget;
    QPoint pos;
    QString key;
    QString sub; // the item of a painted or item widget (":row3"), empty for a whole widget
    QString label;
    bool editable = false;
    bool scrollable = false;
  };

  void schedule();
  void tick();
  bool settled();
  void act();
  void finish(const QString& failure);
  QWidget* surface() const;
  QList<Candidate> candidates(QWidget* top) const;
  void addCandidate(QList<Candidate>& out, QWidget* widget, QPoint pos, const QString& sub) const;
  bool denied(const QWidget* widget) const;
  bool deniedText(QString text) const;
  QString randomText();
  std::uint64_t next(std::uint64_t bound);
  void printStep(const QString& line);
  bool eventFilter(QObject* watched, QEvent* event) override;

  Options options_;
  std::mt19937_64 rng_;
  int step_ = 0;
  bool running_ = false;
  bool actedSinceCheck_ = false;
  QString failure_;
  QStringList log_;
  // Activity other than painting and timers: the walk waits until the application is quiet.
  qint64 lastActivityMs_ = 0;
  qint64 settleStartMs_ = -1;
  // Objects just created (a reply is told apart once built) and the requests still running.
  QList<QPointer<QObject>> fresh_;
  QList<QPointer<QObject>> replies_;
  QTimer* timer_ = nullptr;
  // The surfaces (window, popup, dialog) of the steps under way, outermost first.
  QList<QPointer<QWidget>> acting_;
};

} // namespace yorb::test
