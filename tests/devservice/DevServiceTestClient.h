#pragma once

// Plain Qt clients for talking to yorb-devservice over real loopback sockets. Every wait has a
// time limit and reports whether the awaited signal actually arrived.
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace yorb::test {

struct HttpResult {
  bool finished = false; // the reply's finished signal came within the limit
  int status = 0;
  QByteArray raw;
  nlohmann::json body; // discarded when not JSON
  qint64 elapsedMs = 0;
};

inline HttpResult httpCall(QNetworkAccessManager& nam, const QByteArray& method, const QUrl& url,
                           const std::optional<QByteArray>& body = std::nullopt,
                           const QString& bearer = {}, int timeoutMs = 10000) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
  QElapsedTimer clock;
  clock.start();
  QNetworkReply* reply = nam.sendCustomRequest(request, method, body.value_or(QByteArray()));
  QSignalSpy finished(reply, &QNetworkReply::finished);
  HttpResult result;
  result.finished = finished.wait(timeoutMs);
  result.elapsedMs = clock.elapsed();
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.raw = reply->readAll();
  result.body = nlohmann::json::parse(result.raw.toStdString(), nullptr, false);
  reply->deleteLater();
  return result;
}

inline HttpResult httpPostJson(QNetworkAccessManager& nam, const QUrl& url,
                               const nlohmann::json& body, const QString& bearer = {}) {
  return httpCall(nam, "POST", url, QByteArray::fromStdString(body.dump()), bearer);
}

// A chat socket that keeps every frame it receives.
class FrameSocket {
public:
  FrameSocket() {
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
      frames.push_back(nlohmann::json::parse(text.toStdString(), nullptr, false));
      texts.push_back(text);
    });
  }

  bool open(const QUrl& url, int timeoutMs = 10000) {
    QSignalSpy connected(&socket, &QWebSocket::connected);
    socket.open(url);
    return connected.wait(timeoutMs);
  }

  void send(const nlohmann::json& frame) {
    socket.sendTextMessage(QString::fromStdString(frame.dump()));
  }

  // The first frame with this command received from now on, or none at the limit.
  std::optional<nlohmann::json> waitFor(const std::string& cmd, int timeoutMs = 10000) {
    const size_t from = seen;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      for (size_t i = from; i < frames.size(); ++i) {
        if (frames[i].is_object() && frames[i].value("cmd", "") == cmd) {
          seen = i + 1;
          return frames[i];
        }
      }
      const qint64 left = timeoutMs - clock.elapsed();
      if (left <= 0) return std::nullopt;
      QSignalSpy received(&socket, &QWebSocket::textMessageReceived);
      received.wait(int(left));
    }
  }

  bool waitDisconnected(int timeoutMs = 10000) {
    if (socket.state() == QAbstractSocket::UnconnectedState) return true;
    QSignalSpy disconnected(&socket, &QWebSocket::disconnected);
    return disconnected.wait(timeoutMs);
  }

  QWebSocket socket;
  std::vector<nlohmann::json> frames;
  std::vector<QString> texts;
  size_t seen = 0;
};

} // namespace yorb::test
