#pragma once

// What the call tests share: a keep-awake and an incoming-call dialog that record what they were
// asked, and a controller on a fake clock whose features the test switches.

#include "FakeRoomClient.h"
#include "FakeTimerSource.h"

#include "calls/CallController.h"
#include "calls/IncomingCallDialog.h"
#include "calls/KeepAwake.h"

#include <QSet>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace yorb::test {

class FakeKeepAwake : public calls::KeepAwake {
public:
  std::vector<bool> switches;
  std::optional<QString> failure; // when set, every switch fails with it

  core::Task<std::optional<QString>> setEnabled(bool on) override {
    switches.push_back(on);
    co_return failure;
  }
};

// The dialogs a controller opened, each as its "open" flag (the controller owns the dialog).
struct FakeDialogs {
  struct Dialog : calls::IncomingCallDialog {
    std::shared_ptr<bool> open = std::make_shared<bool>(true);
    bool isOpen() const override { return *open; }
    void close() override { *open = false; }
  };
  std::vector<std::shared_ptr<bool>> opened;

  calls::IncomingCallDialogOpener opener() {
    return [this](calls::CallController&) {
      auto dialog = std::make_unique<Dialog>();
      opened.push_back(dialog->open);
      return std::unique_ptr<calls::IncomingCallDialog>(std::move(dialog));
    };
  }
};

// A controller on a fake clock with its features, keep-awake, rooms and sent frames in view.
struct CallHarness {
  FakeTimerSource clock;
  QSet<QString> features{QStringLiteral("voice_call")};
  std::shared_ptr<FakeKeepAwake> keepAwake = std::make_shared<FakeKeepAwake>();
  std::shared_ptr<FakeRoomClient> rooms = std::make_shared<FakeRoomClient>(&clock);
  QStringList sent; // the frames handed to `sender`, as JSON text
  calls::CallFrameSender sender = [this](const nlohmann::json& frame) {
    sent << QString::fromStdString(frame.dump());
  };
  calls::CallSocketState socket;
  std::unique_ptr<calls::CallController> controller;

  CallHarness() {
    calls::CallControllerSetup setup;
    setup.timers = &clock;
    setup.nowMs = [this] { return 1700000000000 + clock.now(); };
    setup.isFeatureEnabled = [this](QStringView f) { return features.contains(f.toString()); };
    setup.keepAwake = keepAwake;
    setup.roomClient = rooms;
    setup.socketState = [this] { return socket; };
    setup.serviceSender = sender;
    controller = std::make_unique<calls::CallController>(std::move(setup));
    controller->onInit();
  }

  calls::CallController& operator*() { return *controller; }
  calls::CallController* operator->() { return controller.get(); }

  void frame(const char* cmd, const nlohmann::json& payload) {
    controller->handleCallEvent(QString::fromLatin1(cmd), payload);
  }
  // The client diagnostics sent, each as "stage" or "stage: detail".
  QStringList diags() const {
    QStringList seen;
    for (const QString& text : sent) {
      const nlohmann::json frame = nlohmann::json::parse(text.toStdString());
      if (frame["cmd"] != "call:client_diag") continue;
      const nlohmann::json& payload = frame["payload"];
      QString line = QString::fromStdString(payload["stage"].get<std::string>());
      if (payload.contains("detail"))
        line += QStringLiteral(": ") + QString::fromStdString(payload["detail"].get<std::string>());
      seen << line;
    }
    return seen;
  }
  // The other frames sent, each as "cmd call_id".
  QStringList commands() const {
    QStringList seen;
    for (const QString& text : sent) {
      const nlohmann::json frame = nlohmann::json::parse(text.toStdString());
      if (frame["cmd"] == "call:client_diag") continue;
      seen << QString::fromStdString(frame["cmd"].get<std::string>() + ' ' +
                                     frame["payload"].value("call_id", std::string()));
    }
    return seen;
  }
  std::optional<calls::CallState> state() const {
    const auto& call = controller->currentCall.value();
    return call ? std::optional<calls::CallState>(call->state) : std::nullopt;
  }
};

} // namespace yorb::test
