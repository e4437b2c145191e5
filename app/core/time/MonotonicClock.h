#pragma once

// The clock that durations are measured on. The wall clock jumps when the user or a time service
// sets it (a resume from sleep often comes with a correction of an hour or more), so a silence,
// a grace window or a gap measured on it is wrong by the jump; this clock only ever moves
// forward, and keeps counting while the machine sleeps. Its zero is arbitrary: its values are
// compared with each other, never stored or sent.

#include <QtGlobal>

namespace yorb::core {

qint64 monotonicMs();
qint64 monotonicMicros();

} // namespace yorb::core
