/*
 * Numbers, frames and sends a request; 0 stands for a refused send, so a caller's own sequence
 * number must not be 0.
 */
#include "im/connection/ImRequestCall.h"

#include "im/ImService.h"
#include "im/connection/ImFrameSender.h"

namespace yorb::im {

qint64 sendRequest(ImService& im, const ImRequestKind& kind, json::Json payload,
                   std::optional<qint64> seq) {
  const qint64 number = seq ? *seq : im.nextRequestSeq();
  const bool sent =
      im.send(makeFrame(QString::fromLatin1(kind.command), number, std::move(payload)), true);
  return sent ? number : 0;
}

} // namespace yorb::im
