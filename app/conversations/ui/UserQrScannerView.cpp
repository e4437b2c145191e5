#include "conversations/ui/UserQrScannerView.h"

#include "chat/composer/ui/HardwareFacade.h"
#include "conversations/QrScanActions.h"
#include "conversations/ui/QrFrameSource.h"
#include "conversations/ui/QrLoginConfirmDialog.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "core/ui/IconButton.h"
#include "core/ui/ThemeScope.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QtConcurrent/QtConcurrentRun>

namespace yorb::conversations {

namespace {

constexpr int kHintBottom = 28;
constexpr int kHintSide = 20;
constexpr int kBarHeight = 56;

QString firstCode(const QStringList& rawValues) {
  for (const QString& raw : rawValues) {
    const QString text = text::trimmed(raw);
    if (!text.isEmpty()) return text;
  }
  return {};
}

qint64 steadyNowMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock.elapsed();
}

// The scanner's bar: white on black, whatever the theme.
class ScannerBar : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
};

} // namespace

core::Task<std::optional<QString>> pickSingleImage(ImageSource source, QWidget* parent) {
  core::Task<std::optional<QString>> picking =
      chat::HardwareFacade::pickImage(source == ImageSource::camera, parent);
  co_return co_await picking;
}

UserQrScannerView::Environment UserQrScannerView::standardEnvironment() {
  Environment env;
  env.frames = makeCameraFrameSource();
  env.detector = core::QrCodeDetector::standard();
  env.pickImage = [](QWidget* parent) { return pickSingleImage(ImageSource::gallery, parent); };
  env.nowMs = steadyNowMs;
  return env;
}

UserQrScannerView::UserQrScannerView(Environment environment, QWidget* parent)
    : QWidget(parent), env_(std::move(environment)), frames_(env_.frames) {
  setObjectName(QStringLiteral("userQrScannerView"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (!env_.detector) env_.detector = core::QrCodeDetector::standard();
  if (!env_.nowMs) env_.nowMs = steadyNowMs;
  const theme::Theme& t = core::themeOf(this);

  bar_ = new ScannerBar(this);
  bar_->setObjectName(QStringLiteral("userQrScannerBar"));
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(t.spacing.s, 0, t.spacing.s, 0);
  row->setSpacing(t.spacing.xs);
  back_ = new core::IconButton(theme::AppIcon::arrowBack, i18n::tr(u"common_back"), bar_);
  back_->setObjectName(QStringLiteral("userQrScannerBack"));
  back_->setIconColor(Qt::white);
  auto* title = new QLabel(i18n::tr(u"conversations_scan_user_qr"), bar_);
  title->setObjectName(QStringLiteral("userQrScannerTitle"));
  title->setFont(t.font(t.text.titleMedium));
  title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  gallery_ = new core::IconButton(theme::AppIcon::photoLibrary,
                                  i18n::tr(u"profile_avatar_pick_gallery"), bar_);
  gallery_->setObjectName(QStringLiteral("userQrScannerGallery"));
  gallery_->setIconColor(Qt::white);
  row->addWidget(back_);
  row->addWidget(title, 1);
  row->addWidget(gallery_);
  connect(back_, &core::IconButton::clicked, this, [this] {
    if (env_.close) env_.close(QString());
  });
  connect(gallery_, &core::IconButton::clicked, this, [this] { scanFromGallery(); });

  hint_ = new QLabel(i18n::tr(u"conversations_scan_user_qr_hint"), this);
  hint_->setObjectName(QStringLiteral("userQrScannerHint"));
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setWordWrap(true);
  hint_->setFont(t.font(t.text.bodyMedium));
  hint_->setStyleSheet(
      QStringLiteral("color: white; background: rgba(0, 0, 0, 143); border-radius: 10px;"
                     " padding: 10px 14px;"));

  if (frames_) {
    frames_->setParent(this);
    connect(frames_, &QrFrameSource::frameReady, this, &UserQrScannerView::onFrame);
    frames_->start();
  }
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
              if (!handled_ && !picking_) resumeScanner();
            } else {
              pauseScanner();
            }
          });
}

UserQrScannerView::~UserQrScannerView() {
  // The lifecycle observer goes first (with this object's connections), then the camera.
  disconnect(qGuiApp, nullptr, this, nullptr);
  if (frames_) frames_->stop();
}

void UserQrScannerView::pauseScanner() {
  if (frames_ && frames_->isRunning()) frames_->stop();
}

void UserQrScannerView::resumeScanner() {
  if (frames_ && !frames_->isRunning()) frames_->start();
}

void UserQrScannerView::onFrame(const QImage& frame) {
  preview_ = frame;
  update();
  if (handled_ || picking_ || decoding_) return;
  const qint64 now = env_.nowMs();
  if (lastDecodeMs_ && now - *lastDecodeMs_ < kScannerDetectIntervalMs) return;
  lastDecodeMs_ = now;
  decoding_ = true;
  // The decode runs on a worker with its own copy of the frame; frames meanwhile only redraw.
  std::shared_ptr<const core::QrCodeDetector> detector = env_.detector;
  QFuture<QStringList> decoded =
      QtConcurrent::run([detector, frame] { return detector->detect(frame); });
  auto* watcher = new QFutureWatcher<QStringList>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    decoding_ = false;
    const QStringList found = watcher->future().resultCount() ? watcher->result() : QStringList();
    watcher->deleteLater();
    onDetection(found);
  });
  watcher->setFuture(decoded);
}

void UserQrScannerView::onDetection(const QStringList& rawValues) {
  if (handled_ || picking_) return;
  const QString code = firstCode(rawValues);
  if (code.isEmpty()) return;
  accept(code);
}

void UserQrScannerView::accept(const QString& text) {
  const QString code = text::trimmed(text);
  if (code.isEmpty() || handled_) return;
  handled_ = true;
  pauseScanner();
  if (env_.close) env_.close(code);
}

void UserQrScannerView::setPicking(bool picking) {
  picking_ = picking;
  gallery_->setBusy(picking);
}

core::Task<void> UserQrScannerView::scanFromGallery() {
  co_await core::bindTo(this);
  if (handled_ || picking_) co_return;
  setPicking(true);
  pauseScanner();
  std::optional<QString> path;
  if (env_.pickImage) {
    core::Task<std::optional<QString>> picking = env_.pickImage(this);
    path = co_await picking;
  }
  if (path && !handled_) {
    QImageReader reader(*path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    const bool unreadable = image.isNull() && (reader.error() == QImageReader::FileNotFoundError ||
                                               reader.error() == QImageReader::DeviceError);
    if (unreadable) {
      core::writeLog(QStringLiteral("UserQrScannerView._scanFromGallery error: ") +
                     reader.errorString());
      if (isVisible()) core::requestToast(i18n::tr(u"common_unknown_error"));
    } else {
      QStringList found;
      if (!image.isNull()) {
        std::shared_ptr<const core::QrCodeDetector> detector = env_.detector;
        QFuture<QStringList> decoded =
            QtConcurrent::run([detector, image] { return detector->detect(image); });
        const std::optional<QStringList> result = co_await core::awaitFuture(std::move(decoded));
        found = result.value_or(QStringList());
      }
      const QString code = firstCode(found);
      if (code.isEmpty()) {
        if (isVisible()) core::requestToast(i18n::tr(u"conversations_scan_invalid_qr"));
      } else {
        accept(code);
      }
    }
  }
  setPicking(false);
  if (!handled_) resumeScanner();
}

void UserQrScannerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (preview_.isNull() || !frames_) return;
  // The preview covers the body: scaled to fill, cropped at the centre.
  const QRect body = rect().adjusted(0, bar_->height(), 0, 0);
  const QSize scaled = preview_.size().scaled(body.size(), Qt::KeepAspectRatioByExpanding);
  const QRect target(body.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
  painter.setClipRect(body);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, preview_);
}

void UserQrScannerView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  bar_->setGeometry(0, 0, width(), kBarHeight);
  placeHint();
}

void UserQrScannerView::placeHint() {
  const int room = qMax(0, width() - 2 * kHintSide);
  // One line when it fits (the padding of the style sheet is 14 on each side), else wrapped.
  const int textWidth = hint_->fontMetrics().horizontalAdvance(hint_->text()) + 2 * 14 + 2;
  const int w = qMin(room, textWidth);
  const int h =
      hint_->heightForWidth(w) > 0 ? hint_->heightForWidth(w) : hint_->sizeHint().height();
  hint_->setGeometry((width() - w) / 2, height() - kHintBottom - h, w, h);
}

void installQrScannerScreens(QrScanActions& actions) {
  if (!actions.hasOpenScanner()) {
    actions.setOpenScanner([]() -> core::Task<QString> {
      core::Router* router = core::Router::root();
      if (!router) co_return QString();
      core::RoutePageBuilder page = [](const core::RouteInstance& route) -> QWidget* {
        UserQrScannerView::Environment env = UserQrScannerView::standardEnvironment();
        env.close = [id = route.id](const QString& text) {
          if (core::Router* root = core::Router::root())
            root->removeRoute(id, text.isEmpty() ? QVariant() : QVariant(text));
        };
        return new UserQrScannerView(std::move(env));
      };
      core::Task<QVariant> shown = router->pushPageForResult(
          std::move(page), core::RouteTransition::rightToLeft, true, QStringLiteral("/scan-qr"));
      const QVariant result = co_await shown;
      co_return result.toString();
    });
  }
  actions.setConfirmPrompt([]() { return askQrLoginConfirmation(nullptr); });
}

} // namespace yorb::conversations
