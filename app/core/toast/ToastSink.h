#pragma once

#include <QString>

#include <functional>

namespace yorb::core {

// How logic asks for a toast without knowing the widget that shows it: the user interface installs
// the sink at start; until then (and in logic tests) a request is only logged.
using ToastSink = std::function<void(const QString& text, bool isError)>;

void setToastSink(ToastSink sink);
// Shows a toast of the trimmed text through the installed sink, in the error style unless told
// otherwise; a blank text shows nothing.
void requestToast(const QString& text, bool isError = true);

} // namespace yorb::core
