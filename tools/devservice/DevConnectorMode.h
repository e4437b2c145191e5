#pragma once

#include <optional>

namespace yorb::devservice {

// yorb-devservice --connector [--health-port N] [--api-port M] [--seed FILE] [--verbose]
//                 [--exit-on-stdin-close] [--watch-pid PID]
// runs the stand-in of the local connector instead of the service: GET /healthz on the health
// port (19579 by default), the connector API and its control API on the API port (19580). Port 0
// takes a free one. The seed is a state object as POST /_control/state takes it. Once listening
// it prints "listening health 127.0.0.1:H api 127.0.0.1:A". It is started detached like the real
// connector, so it does not end with its parent; --exit-on-stdin-close ends it with its standard
// input, --watch-pid once that process is gone.
// None when the arguments do not ask for it; otherwise the exit code.
std::optional<int> runConnectorModeIfAsked(int argc, char** argv);

} // namespace yorb::devservice
