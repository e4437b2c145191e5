/*
 * Sends a prepared request as soon as the object is constructed and gathers the answer in a single
 * growing buffer. While waiting, the event loop runs and the whole buffer is parsed again from its
 * start, so it does not matter how the bytes are split on arrival. The end of the body follows
 * from the request kind or status, chunked framing, the declared length or, failing these, the
 * closing of the connection. Reading the byte count drains the socket into the same buffer, so it
 * can be mixed freely with waiting.
 */
#pragma once

// One HTTP request written byte for byte to a loopback port, and its answer read as it comes:
// for tests that must see exactly what a server sends (status line, header lines, framing).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpSocket>
#include <QtTest/QtTest>

#include <optional>

namespace yorb::test {

struct RawResponse {
  int status = 0;
  QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased
  QByteArray body;                              // de-chunked

  // Returns the first match. Stored names are lower case and the comparison is exact, so the name
  // must be passed in lower case. A missing header and an empty one look alike.
  QByteArray header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
      if (key == name) return value;
    return {};
  }
  int count(const QByteArray& name) const {
    int n = 0;
    for (const auto& header : headers)
      n += header.first == name ? 1 : 0;
    return n;
  }
};

class RawHttpExchange {
public:
  RawHttpExchange(quint16 port, const QByteArray& request, bool headOnly = false)
      : headOnly_(headOnly) {
    socket_.connectToHost(QHostAddress::LocalHost, port);
    // The socket buffers this until the connection is up, so no wait is needed here.
    socket_.write(request);
  }

  // The answer once it is complete; none when it was not within the limit.
  std::optional<RawResponse> wait(int ms = 5000) {
    const bool done = QTest::qWaitFor(
        [&] {
          data_ += socket_.readAll();
          // A socket still connecting also counts as closed, which does no harm: without a head in
          // the buffer parse returns false first.
          return parse(socket_.state() != QAbstractSocket::ConnectedState);
        },
        ms);
    if (!done) return std::nullopt;
    return response_;
  }

  // Bytes received so far (head included).
  qint64 received() {
    data_ += socket_.readAll();
    return data_.size();
  }
  void abort() { socket_.abort(); }

private:
  bool parse(bool closed) {
    const qsizetype end = data_.indexOf("\r\n\r\n");
    if (end < 0) return false;
    // Each attempt starts afresh; otherwise headers from earlier attempts would pile up and
    // falsify count().
    response_ = RawResponse();
    // Splitting at the line feed leaves a carriage return on most lines, which trimmed() removes
    // from the values below.
    const QList<QByteArray> lines = data_.left(end).split('\n');
    response_.status = lines.first().split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      response_.headers.append(
          {lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
    }
    const QByteArray rest = data_.mid(end + 4);
    if (headOnly_ || response_.status == 204 || response_.status == 304) return true;
    if (response_.header("transfer-encoding") == "chunked") return dechunk(rest);
    const QByteArray length = response_.header("content-length");
    if (!length.isEmpty()) {
      if (rest.size() < length.toLongLong()) return false;
      response_.body = rest.left(length.toLongLong());
      return true;
    }
    response_.body = rest;
    // Without chunks or a length, nothing but the close marks the end of the body.
    return closed;
  }

  // Walks the chunks and returns false while one is incomplete. For "5\r\nhello\r\n0\r\n\r\n" the
  // first size line ends at 1, the next chunk starts at 1 + 2 + 5 + 2 = 10, and the last needs 11
  // + 4 = 15 bytes.
  bool dechunk(const QByteArray& rest) {
    QByteArray body;
    qsizetype at = 0;
    for (;;) {
      const qsizetype lineEnd = rest.indexOf("\r\n", at);
      if (lineEnd < 0) return false;
      bool ok = false;
      const qsizetype size = rest.mid(at, lineEnd - at).toLongLong(&ok, 16);
      if (!ok) return false;
      if (size == 0) {
        response_.body = body;
        return rest.size() >= lineEnd + 4;
      }
      if (rest.size() < lineEnd + 2 + size + 2) return false;
      body += rest.mid(lineEnd + 2, size);
      at = lineEnd + 2 + size + 2;
    }
  }

  QTcpSocket socket_;
  QByteArray data_;
  RawResponse response_;
  bool headOnly_;
};

} // namespace yorb::test
