#pragma once

#include <QByteArray>

namespace yorb::core {

// Set, this variable makes the process report its first frame and end: the start-up benchmark
// times a start from the process's launch to that line and reads the memory held at that moment.
inline constexpr const char* kFirstFrameProbeVariable = "YORB_FIRST_FRAME_PROBE";

// Called first thing in main: with the variable set, keeps the processor time spent until then
// (the program's loading, the binding of its libraries and the static constructors), so that the
// line tells it apart from the start's own work.
void noteMainEntered();

// "first_frame rss_kb=<resident> hwm_kb=<peak resident> cpu_ms=<processor time>\n", the times in
// milliseconds to a tenth, the memory read from /proc/self/status (zeros where it cannot be
// read); after noteMainEntered, with " main_cpu_ms=<processor time at main>" before the newline.
QByteArray firstFrameProbeLine();

// When the variable is set: writes the line to standard output and quits the event loop. Gives
// whether it did.
bool reportFirstFrameIfProbed();

} // namespace yorb::core
