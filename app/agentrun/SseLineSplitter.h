#pragma once

// SseLineSplitter: the bytes of one event-stream response, turned into complete text lines as
// they arrive. UTF-8 is decoded incrementally and strictly: a character split across two chunks
// is joined, a malformed one is an error and no replacement character is ever made up.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

namespace yorb::agentrun {

class SseLineSplitter {
public:
  SseLineSplitter();

  // The lines this chunk completed (without their "\n"; a "\r" before it stays). After an error
  // nothing more is decoded and the result is empty.
  QStringList addBytes(QByteArrayView chunk);
  // The end of the stream: the lines the decoder's last bytes complete, then the unfinished last
  // line when it is not empty. A character cut off by the end is an error.
  QStringList close();

  bool hasError() const { return !error_.isEmpty(); }
  // What the decoder found wrong; empty while the input is sound.
  const QString& error() const { return error_; }

private:
  // The decoder's state tells whether a character is still waiting for its last bytes.
  class Decoder : public QStringDecoder {
  public:
    Decoder() : QStringDecoder(QStringDecoder::Utf8) {}
    bool isInsideCharacter() const { return state.remainingChars > 0; }
  };

  void takeText(const QString& piece, QStringList& lines);

  Decoder decoder_;
  QString partial_;
  QString error_;
};

} // namespace yorb::agentrun
