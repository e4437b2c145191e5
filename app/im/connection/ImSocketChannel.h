#pragma once

// The chat socket as the connection uses it: open a channel to a URL, learn that it is ready, read
// its text messages with their error and end, write text messages, close it. The real one is a
// QWebSocket; tests may put any other behind the factory.

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace yorb::im {

class ImSocketChannel : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  virtual void open(const QUrl& url) = 0;
  // False, with the reason, when the text was not written.
  virtual bool write(const QString& text, QString* error) = 0;
  // Closes the sending side; false, with the reason, when that failed.
  virtual bool close(QString* error) = 0;

Q_SIGNALS:
  void ready();
  void textReceived(const QString& text);
  void failed(const QString& error);
  void ended();
};

// Channels go with deleteLater: a channel is often dropped from inside one of its own signals.
struct ImChannelDeleter {
  void operator()(ImSocketChannel* channel) const {
    if (channel) channel->deleteLater();
  }
};
using ImChannelPtr = std::unique_ptr<ImSocketChannel, ImChannelDeleter>;
using ImChannelFactory = std::function<ImChannelPtr()>;

ImChannelPtr makeWebSocketChannel();

} // namespace yorb::im
