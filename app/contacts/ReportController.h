#pragma once

// ReportController: the abuse report page's state. The target comes once from the route; the
// user picks a reason, may describe the problem and attaches one to three screenshots; submitting
// checks the form, uploads every screenshot in order through presigned URLs and then files the
// report with their asset keys. What needs the desktop or the chat area (the image pickers, the
// object-storage upload, toasts, closing the page) is handed in as the Environment.
//
// Every routine is bound to the controller: one still waiting when the page closes ends there.

#include "contacts/ReportService.h"
#include "core/async/Task.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace yorb::contacts {

enum class ReportTargetType { user, group };

// "user" or "group": what the service receives as `target_type`.
QString reportTargetTypeName(ReportTargetType type);

struct ReportTarget {
  ReportTargetType type = ReportTargetType::user;
  QString targetUserId;
  QString targetSessionId;
  QString sourceSessionId;
  QString title;
  QString subtitle;
  QString avatarUrl;

  // From the route arguments: every value as trimmed text; "group" in any case (blanks around
  // it allowed) makes a group target, anything else a user one.
  static ReportTarget fromArguments(const QVariant& arguments);
};

struct ReportScreenshot {
  QString fileName;
  QString mimeType; // "image/jpeg", "image/png" or "image/webp"
  QByteArray bytes; // never empty
};

class ReportController : public QObject {
  Q_OBJECT
public:
  static constexpr int kMaxScreenshots = 3;
  static constexpr int kMaxDescriptionCodePoints = 500;

  struct Environment {
    // The image source sheet: true for the camera, false for the gallery, none when cancelled.
    std::function<core::Task<std::optional<bool>>()> pickSource;
    // One picked image file (from the camera when true); none when nothing was picked.
    std::function<core::Task<std::optional<QString>>(bool camera)> pickImage;
    // The image's file name for a picked path, and its MIME type for that name.
    std::function<QString(const QString& path)> fileName;
    std::function<QString(const QString& fileName)> mimeType;
    // The picked file's bytes; none when unreadable.
    std::function<std::optional<QByteArray>(const QString& path)> readBytes;
    // PUT to a presigned URL: URL, bytes, content type; true when stored.
    std::function<core::Task<bool>(QString, QByteArray, QString)> upload;
    std::function<void(QString, bool)> showToast; // text, is error
    // Closes the page with its result.
    std::function<void(QVariant)> closePage;
  };

  // The reason codes in the order the form offers them.
  static const QStringList& reasonCodes();
  // The picture types a report accepts.
  static bool isAcceptedImageType(const QString& mimeType);

  explicit ReportController(ReportService* service = nullptr, QObject* parent = nullptr);
  ~ReportController() override;

  Environment& environment() { return env_; }

  void onInit(const QVariant& arguments);
  void onClose();

  ReportTarget target;
  QProperty<QString> description;
  QProperty<QString> reasonCode;
  QProperty<QList<ReportScreenshot>> screenshots;
  QProperty<bool> submitting{false};
  QProperty<std::optional<QString>> message;
  QProperty<bool> messageIsError{true};

  // A non-blank text becomes the status with its kind; a blank one changes nothing.
  void setMessage(const QString& text, bool isError = true);
  void clearErrorOnEdit();
  bool hasValidTarget() const;

  void selectReason(const QString& code);
  void removeScreenshot(int index);
  // Asks for the source, picks one image and appends it; problems are toasts.
  core::Task<void> addScreenshot();
  // Appends a picked file by its path (the picking steps after the source choice).
  void addPickedFile(const QString& path);
  core::Task<void> submit();

private:
  core::Task<void> runSubmission();
  void toast(const QString& text, bool isError);

  QPointer<ReportService> service_;
  Environment env_;
  QPropertyNotifier descriptionWatch_;
  bool closed_ = false;
};

} // namespace yorb::contacts
