#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>

namespace yorb::test {

// While it lives, the animations of this thread (QVariantAnimation and the like) move only when
// the test steps this clock, so a test can hold a slide at a frame of its choice.
class FakeAnimationClock : public QAnimationDriver {
public:
  FakeAnimationClock() { install(); }
  ~FakeAnimationClock() override { uninstall(); }

  qint64 elapsed() const override { return now_; }

  // Moves the time on by `ms` in frames of 16 ms, each followed by the layouts it asks for.
  void step(int ms) {
    for (int left = ms; left > 0; left -= 16) {
      now_ += qMin(left, 16);
      advance();
      QCoreApplication::processEvents();
    }
  }

  // Moves the time on by `ms` in one frame whose layouts have not run yet, as on a busy machine.
  void frameUnlaidOut(int ms) {
    now_ += ms;
    advance();
  }

private:
  qint64 now_ = 0;
};

} // namespace yorb::test
