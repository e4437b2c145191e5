/*
 * Builds the scrolling form for reporting a user or a group and ties it to a ReportController,
 * which holds the entered values. Clicks and typing go to the controller; notifiers on its
 * properties call refresh, which sets chips, screenshots, banner and submit button from those
 * values. The description runs both ways, with syncing_ keeping one direction from setting off the
 * other. The page also installs the controller's pickSource function and removes it in the
 * destructor, so the controller has to outlive the page.
 */
#include "contacts/ui/ReportPage.h"

#include "contacts/ReportController.h"
#include "contacts/ui/ContactLabels.h"
#include "contacts/ui/ContactWidgets.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/theme/Theme.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/LabelTextColour.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace yorb::contacts {

using theme::AppIcon;
using theme::Theme;

namespace {

constexpr int kTileGap = 10;
constexpr int kMaxFormWidth = 720;
constexpr int kMaxTileSide = 120;

// Returns the card and hands out its column through body, so the caller can add widgets under the
// heading. body must not be null.
QWidget* sectionCard(const QString& heading, QVBoxLayout** body) {
  auto* card = new SurfaceCard;
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  column->addWidget(contactLabel(heading, 15, 600));
  *body = column;
  return card;
}

// One reason: a pill, filled with the accent colour when chosen.
class ReportChip : public QAbstractButton {
public:
  explicit ReportChip(const QString& text) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  QSize sizeHint() const override {
    const QFontMetrics metrics(chipFont());
    // The text's width plus 14 pixels on either side.
    return {metrics.horizontalAdvance(text()) + 28, 34};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = core::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset puts the one pixel outline on whole pixels. At a height of 34 the box
    // is 33 high and the radius 16.5, which makes the ends full half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    if (isChecked()) {
      p.setPen(Qt::NoPen);
      p.setBrush(t.palette.accent);
    } else {
      p.setPen(QPen(underMouse() ? t.palette.accent : t.palette.divider, 1));
      p.setBrush(t.palette.background);
    }
    p.drawRoundedRect(box, radius, radius);
    p.setPen(isChecked() ? t.colors.onPrimary : t.palette.text);
    p.setFont(chipFont());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
  void enterEvent(QEnterEvent* e) override {
    // paintEvent picks the outline colour by underMouse, so entering and leaving have to ask for a
    // repaint.
    update();
    QAbstractButton::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    update();
    QAbstractButton::leaveEvent(e);
  }

private:
  QFont chipFont() const {
    QFont f = font();
    f.setPixelSize(13);
    // sizeHint and paintEvent both take their font from here, so a chip is measured in the weight
    // it is drawn in.
    f.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
    return f;
  }
};

} // namespace

// The reason chips, wrapped onto as many rows as the width needs.
class ReportChipFlow : public QWidget {
public:
  explicit ReportChipFlow(QWidget* parent = nullptr) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells the layout that the height depends on the width; a plain size hint could not follow
    // the wrapping.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  // The flow becomes the chip's parent, and the order of the calls is the order on screen. Add
  // chips before the flow is shown: this neither shows nor places a chip, and placing waits for a
  // resize.
  void add(const QString& code, ReportChip* chip) {
    chip->setParent(this);
    chips_.push_back({code, chip});
  }
  QAbstractButton* chip(const QString& code) const {
    for (const auto& [c, chip] : chips_)
      if (c == code) return chip;
    return nullptr;
  }
  const std::vector<std::pair<QString, ReportChip*>>& chips() const { return chips_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return place(width, false); }
  // A hint has no real width to work from, so it reports the height that a width of 400 would
  // need; the minimum does the same for 100.
  QSize sizeHint() const override { return {400, heightForWidth(400)}; }
  QSize minimumSizeHint() const override { return {100, heightForWidth(100)}; }

protected:
  void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
  // One walk serves for measuring and for placing, so the height promised to the layout matches
  // the rows that resizeEvent produces. With no chips it returns 0.
  int place(int width, bool move) const {
    int x = 0, y = 0, rowHeight = 0;
    for (const auto& [code, chip] : chips_) {
      const QSize size = chip->sizeHint();
      // x already includes the gap of 8. In a width of 200, chips 90, 80 and 60 wide start at 0
      // and 98; the third would start at 186 and end at 246, so it wraps to y 42, for a total
      // height of 76. Testing x > 0 keeps a chip wider than the row from leaving an empty row
      // above it.
      if (x > 0 && x + size.width() > width) {
        x = 0;
        y += rowHeight + 8;
        rowHeight = 0;
      }
      if (move) chip->setGeometry(QRect(QPoint(x, y), size));
      x += size.width() + 8;
      rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight;
  }
  std::vector<std::pair<QString, ReportChip*>> chips_;
};

namespace {

// One screenshot cut to a square, or the broken-image icon when it cannot be drawn.
class ReportThumbnail : public QWidget {
public:
  // Bytes that cannot be decoded give a null image, which paintEvent tests before drawing.
  explicit ReportThumbnail(const QByteArray& bytes) { image_ = QImage::fromData(bytes); }

protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = core::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    // Everything after this is cut to the rounded shape, the screenshot as well as the fill.
    p.setClipPath(shape);
    p.fillRect(rect(), t.palette.inputFill);
    if (image_.isNull()) {
      QFont f(QString::fromLatin1(theme::kIconFontFamily));
      // A third of the tile but at least 16: a tile of 120 gets an icon of 40.
      f.setPixelSize(std::max(16, width() / 3));
      p.setFont(f);
      p.setPen(t.palette.secondaryText);
      p.drawText(rect(), Qt::AlignCenter, theme::iconGlyph(AppIcon::brokenImage));
      return;
    }
    // Takes the largest centred square, so the picture is cropped and not stretched. An image of
    // 1600 by 900 gives a side of 900 starting at x 350, y 0.
    const int side = std::min(image_.width(), image_.height());
    const QRect source((image_.width() - side) / 2, (image_.height() - side) / 2, side, side);
    p.drawImage(QRectF(rect()), image_, source);
  }

private:
  QImage image_;
};

// The add tile: a dashed square with a plus and its label.
class ReportAddTile : public QAbstractButton {
public:
  ReportAddTile() {
    setText(i18n::tr(u"report_add_screenshot"));
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("reportAddScreenshot"));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = core::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    // A disabled tile gets no hover colour, since a click on it does nothing.
    QPen pen(underMouse() && isEnabled() ? t.palette.accent : t.palette.divider, 1.4);
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.setBrush(t.palette.background);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    QFont icon(QString::fromLatin1(theme::kIconFontFamily));
    icon.setPixelSize(26);
    p.setFont(icon);
    p.setPen(t.palette.accent);
    // The plus stands on the bottom of a strip that ends at the middle of the tile, and the label
    // begins 4 pixels below the middle. In a tile of 120 the strip covers y 30 to 60 and the text
    // starts at 64.
    const QRect top(0, height() / 2 - 30, width(), 30);
    p.drawText(top, Qt::AlignHCenter | Qt::AlignBottom, theme::iconGlyph(AppIcon::add));
    QFont label = font();
    label.setPixelSize(12);
    p.setFont(label);
    p.setPen(t.palette.secondaryText);
    p.drawText(QRect(6, height() / 2 + 4, width() - 12, height() / 2 - 8),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
  }
  void enterEvent(QEnterEvent* e) override {
    update();
    QAbstractButton::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    update();
    QAbstractButton::leaveEvent(e);
  }
};

} // namespace

// The screenshots, three to a row, each with its remove button, then the add tile.
class ReportScreenshotGrid : public QWidget {
public:
  explicit ReportScreenshotGrid(QWidget* parent = nullptr) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Created once and kept for the life of the grid, so the page can connect to it a single time.
    // The thumbnails are rebuilt on each setShots.
    add_ = new ReportAddTile;
    add_->setParent(this);
  }
  ReportAddTile* addTile() const { return add_; }
  QAbstractButton* removeButton(int index) const {
    // Gives null for an index outside the current screenshots.
    return index >= 0 && index < int(removes_.size()) ? removes_[size_t(index)] : nullptr;
  }
  // Replaces all thumbnails with new ones for the given list; busy disables adding and removing.
  void setShots(const QList<ReportScreenshot>& shots, bool busy,
                const std::function<void(int)>& remove) {
    // This can run from the click of a remove button that is a child of one of these tiles, by way
    // of the controller and refresh. deleteLater keeps that button alive until its signal has
    // returned.
    for (QWidget* tile : tiles_)
      tile->deleteLater();
    tiles_.clear();
    removes_.clear();
    for (int i = 0; i < shots.size(); ++i) {
      auto* tile = new ReportThumbnail(shots[i].bytes);
      tile->setParent(this);
      tile->setObjectName(QStringLiteral("reportScreenshot%1").arg(i));
      tile->setToolTip(shots[i].fileName);
      auto* button = new core::IconButton(AppIcon::close, i18n::tr(u"common_delete"), tile);
      button->setObjectName(QStringLiteral("reportRemoveScreenshot%1").arg(i));
      button->setFixedSize(26, 26);
      button->setEnabled(!busy);
      button->setStyleSheet(QStringLiteral("background: rgba(0,0,0,120); border-radius: 13px; "
                                           "color: white;"));
      // The index stays right because the buttons are built anew together with the list. The
      // callback is copied into the lambda, as the reference may not last until the click.
      QObject::connect(button, &QAbstractButton::clicked, this, [remove, i] { remove(i); });
      // A child added to a parent that is already on screen stays hidden until it is shown.
      tile->show();
      tiles_.push_back(tile);
      removes_.push_back(button);
    }
    add_->setVisible(true);
    // At the limit the tile stays in its place, dimmed, so the grid does not jump.
    add_->setEnabled(shots.size() < ReportController::kMaxScreenshots && !busy);
    // The number of rows may have changed, so the layout has to ask for the height again. Placing
    // at once covers the case where the size stays the same and no resize event comes.
    updateGeometry();
    place(width());
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const int side = tileSide(width);
    // The extra one is the add tile. Three screenshots make four tiles and (4 + 2) / 3 = 2 rows;
    // at a width of 380 the side is 120 and the height 2 * 120 + 10 = 250.
    const int count = int(tiles_.size()) + 1;
    const int rows = (count + 2) / 3;
    return rows * side + (rows - 1) * kTileGap;
  }
  QSize sizeHint() const override { return {3 * kMaxTileSide, heightForWidth(3 * kMaxTileSide)}; }

protected:
  void resizeEvent(QResizeEvent*) override { place(width()); }

private:
  static int tileSide(int width) {
    // Three tiles and two gaps fill the width within the limits: 260 gives 80, while 600 would
    // give 193 and is held at 120.
    return std::clamp((width - 2 * kTileGap) / 3, 48, kMaxTileSide);
  }
  void place(int width) {
    const int side = tileSide(width);
    int index = 0;
    const auto put = [&](QWidget* w) {
      // Counts along the rows: index 4 lands in the second column of the second row.
      w->setGeometry((index % 3) * (side + kTileGap), (index / 3) * (side + kTileGap), side, side);
      ++index;
    };
    for (size_t i = 0; i < tiles_.size(); ++i) {
      put(tiles_[i]);
      // The button is a child of the tile, so this is relative to the tile. With a button width of
      // 26, side - 30 leaves the same 4 pixels at the right as at the top.
      removes_[i]->move(side - 30, 4);
    }
    put(add_);
  }

  ReportAddTile* add_;
  // Both vectors run in step: removes_[i] is the button on tiles_[i], and setShots clears and
  // fills them together.
  std::vector<QWidget*> tiles_;
  std::vector<QAbstractButton*> removes_;
};

ReportStatusBanner::ReportStatusBanner(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("reportStatusBanner"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(8);
  auto* icon = new core::IconView(AppIcon::errorOutline, 18);
  icon_ = icon;
  row->addWidget(icon, 0, Qt::AlignTop);
  label_ = core::plainLabel();
  label_->setWordWrap(true);
  label_->setObjectName(QStringLiteral("reportStatusText"));
  row->addWidget(label_, 1);
  // Stays hidden, taking no room in the form, until setStatus brings a text.
  setVisible(false);
}

// Shows the text in the error colour or in green, with a matching icon. A text that is blank after
// trimming hides the banner.
void ReportStatusBanner::setStatus(const QString& text, bool isError) {
  error_ = isError;
  const Theme& t = core::themeOf(this);
  const QColor ink = isError ? t.colors.error : kContactsGreen;
  // The constructor stores an IconView in icon_ and nothing here replaces it, which is what makes
  // the static cast valid.
  auto* icon = static_cast<core::IconView*>(icon_);
  icon->setIcon(isError ? AppIcon::errorOutline : AppIcon::checkCircle);
  icon->setColor(ink);
  label_->setText(text);
  core::setLabelTextColour(label_, ink);
  QFont f = label_->font();
  f.setPixelSize(13);
  label_->setFont(f);
  setVisible(!text::trimmed(text).isEmpty());
  // The frame is painted from error_, so it needs a repaint even when only that flag has changed.
  update();
}

QString ReportStatusBanner::text() const {
  return isVisible() || !label_->text().isEmpty() ? label_->text() : QString();
}

void ReportStatusBanner::paintEvent(QPaintEvent*) {
  const Theme& t = core::themeOf(this);
  // Picks the ink by the same rule as setStatus, so frame and text agree. The fill uses it at 10
  // percent and the outline at 35.
  const QColor ink = error_ ? t.colors.error : kContactsGreen;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = ink;
  fill.setAlphaF(0.10);
  QColor line = ink;
  line.setAlphaF(0.35);
  p.setPen(QPen(line, 1));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

ReportPage::ReportPage(ReportController& controller, bool cameraAvailable, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("reportPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new core::PageAppBar(i18n::tr(u"report_title"), true);
  {
    QFont f = bar_->titleLabel()->font();
    f.setPixelSize(18);
    bar_->titleLabel()->setFont(f);
  }
  layout->addWidget(bar_);

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("reportScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget;
  auto* centre = new QHBoxLayout(outer);
  centre->setContentsMargins(16, 16, 16, 24);
  auto* content = new QWidget;
  // On a wide window the form stops growing at this width.
  content->setMaximumWidth(kMaxFormWidth);
  centre->addWidget(content);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  // ---- Target card
  const ReportTarget& target = controller_.target;
  // The target is read once, here; refresh does not touch this card.
  const bool group = target.type == ReportTargetType::group;
  const QString kind = i18n::tr(group ? u"report_target_type_group" : u"report_target_type_user");
  auto* card = new SurfaceCard;
  card->setObjectName(QStringLiteral("reportTargetCard"));
  auto* cardRow = new QHBoxLayout(card);
  cardRow->setContentsMargins(16, 16, 16, 16);
  cardRow->setSpacing(14);
  core::LetterAvatarConfig avatarConfig;
  avatarConfig.isGroup = group;
  avatarConfig.name = target.title;
  // The colour is derived from the user id, or from the session id when there is no user id.
  avatarConfig.color = core::avatarColorFor(target.targetUserId.isEmpty() ? target.targetSessionId
                                                                          : target.targetUserId);
  avatarConfig.imageUrl = target.avatarUrl;
  avatarConfig.size = 48;
  auto* avatar = new core::LetterAvatar(avatarConfig);
  avatar->setFixedSize(48, 48);
  cardRow->addWidget(avatar, 0, Qt::AlignTop);
  auto* cardTexts = new QVBoxLayout;
  cardTexts->setSpacing(4);
  auto* title = contactLabel(target.title, 16, 700);
  title->setObjectName(QStringLiteral("reportTargetTitle"));
  // With the Ignored policy a long title cannot force the card wider; it gets the room left
  // between the avatar and the chip.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  cardTexts->addWidget(title);
  auto* subtitle = contactLabel(target.subtitle.isEmpty() ? kind : target.subtitle, 13, 400, 0.6);
  subtitle->setWordWrap(true);
  subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Room for two lines and two spare pixels: a line spacing of 16 gives 34. Further lines are cut
  // off.
  subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 2);
  cardTexts->addWidget(subtitle);
  cardRow->addLayout(cardTexts, 1);
  const Theme& t = core::themeOf(this);
  QColor chipFill = t.palette.accent;
  chipFill.setAlphaF(0.12);
  auto* chip = new StatusChip(kind, t.palette.accent, chipFill);
  chip->setObjectName(QStringLiteral("reportTargetKind"));
  cardRow->addWidget(chip, 0, Qt::AlignTop);
  column->addWidget(card);

  // ---- Reasons
  QVBoxLayout* body = nullptr;
  // body is set again by each sectionCard call, so a section's widgets have to be added before the
  // next section is made.
  column->addWidget(sectionCard(i18n::tr(u"report_reason_title"), &body));
  reasons_ = new ReportChipFlow;
  for (const QString& code : ReportController::reasonCodes()) {
    // The translation key is put together from the code, so a new reason code also needs a text
    // under this prefix.
    auto* reason = new ReportChip(i18n::tr(QStringLiteral("report_reason_") + code));
    reason->setObjectName(QStringLiteral("reportReason_") + code);
    connect(reason, &QAbstractButton::clicked, this, [this, code] {
      controller_.selectReason(code);
      // A click on the chosen chip has already toggled it off. If the controller's reason stays
      // the same no notifier fires, so this call sets the check marks right again.
      refresh();
    });
    reasons_->add(code, reason);
  }
  body->addWidget(reasons_);

  // ---- Description
  column->addWidget(sectionCard(i18n::tr(u"report_description_title"), &body));
  description_ = new QPlainTextEdit;
  description_->setObjectName(QStringLiteral("reportDescription"));
  description_->setPlaceholderText(i18n::tr(u"report_description_hint"));
  // Tab moves on to the next control instead of typing a tab character.
  description_->setTabChangesFocus(true);
  description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 5 + 20);
  // Filled before textChanged is connected, so the starting text is not written back to the
  // controller.
  description_->setPlainText(controller_.description.value());
  connect(description_, &QPlainTextEdit::textChanged, this, &ReportPage::syncDescription);
  body->addWidget(description_);
  auto* helper = contactLabel(i18n::tr(u"report_description_helper"), 12, 400, 0.6);
  helper->setWordWrap(true);
  body->addWidget(helper);

  // ---- Evidence
  column->addWidget(sectionCard(i18n::tr(u"report_evidence_title"), &body));
  auto* hint = contactLabel(
      i18n::tr(u"report_evidence_hint", {{QStringLiteral("count"), QStringLiteral("3")}}), 12, 400,
      0.6);
  hint->setWordWrap(true);
  body->addWidget(hint);
  grid_ = new ReportScreenshotGrid;
  body->addWidget(grid_);
  connect(grid_->addTile(), &QAbstractButton::clicked, this,
          [this] { controller_.addScreenshot(); });

  // ---- Status and submit
  banner_ = new ReportStatusBanner;
  column->addWidget(banner_);
  column->addSpacing(8);
  submit_ = new QPushButton;
  submit_->setObjectName(QStringLiteral("reportSubmit"));
  submit_->setProperty("variant", QStringLiteral("filled"));
  submit_->setMinimumHeight(46);
  submit_->setCursor(Qt::PointingHandCursor);
  // Lies over the button as a child outside any layout, so refresh sizes it by hand. It holds the
  // ring and the loading text, centred between two stretches.
  submitBusy_ = new QWidget(submit_);
  submitBusy_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* busyRow = new QHBoxLayout(submitBusy_);
  busyRow->setContentsMargins(0, 0, 0, 0);
  busyRow->setSpacing(8);
  busyRow->addStretch(1);
  auto* spinner = new core::CircularProgressIndicator(18, 2.2);
  spinner->setColor(t.colors.onPrimary);
  busyRow->addWidget(spinner);
  auto* busyText = new QLabel(i18n::tr(u"common_loading"));
  QPalette busyPalette = busyText->palette();
  busyPalette.setColor(QPalette::WindowText, t.colors.onPrimary);
  busyText->setPalette(busyPalette);
  busyRow->addWidget(busyText);
  busyRow->addStretch(1);
  submitBusy_->hide();
  connect(submit_, &QPushButton::clicked, this, [this] { controller_.submit(); });
  column->addWidget(submit_);
  column->addStretch(1);
  scroll_->setWidget(outer);
  layout->addWidget(scroll_, 1);

  // The image source: the camera only where the system lists one.
  QPointer<ReportPage> self = this;
  // Asks for the source of a screenshot: true means the camera, false the gallery, and no value
  // that the sheet closed without a choice or the page was gone.
  controller_.environment().pickSource = [self, cameraAvailable]() {
    // The page and the camera flag are passed as parameters and not captured. A coroutine copies
    // its parameters into its frame, while captures live in the lambda object, which is destroyed
    // right after this call and before the sheet closes.
    return [](QPointer<ReportPage> page, bool camera) -> core::Task<std::optional<bool>> {
      if (!page) co_return std::nullopt;
      // Shared between the coroutine and the item callbacks, so it lives until the last of them is
      // gone.
      auto chosen = std::make_shared<std::optional<bool>>();
      QList<core::ActionSheetItem> items;
      const auto item = [&](const QString& label, AppIcon icon, bool fromCamera) {
        core::ActionSheetItem entry;
        entry.label = label;
        entry.icon = icon;
        entry.callback = [chosen, fromCamera] { *chosen = fromCamera; };
        items.append(entry);
      };
      if (camera) item(i18n::tr(u"chat_attachment_source_capture"), AppIcon::camera, true);
      item(i18n::tr(u"chat_attachment_source_gallery"), AppIcon::photoLibrary, false);
      core::Task<void> showing = core::showActionSheet(page, items);
      co_await showing;
      co_return *chosen;
    }(self, cameraAvailable);
  };

  // The field shows the controller's text when something else sets it.
  notifiers_.push_back(controller_.description.addNotifier([this] {
    // While syncing_ is set the change came from the field itself. Writing it back would send the
    // cursor to the start on each key press.
    if (syncing_ || description_->toPlainText() == controller_.description.value()) return;
    syncing_ = true;
    description_->setPlainText(controller_.description.value());
    syncing_ = false;
  }));
  for (QUntypedBindable bindable :
       {QUntypedBindable(&controller_.reasonCode), QUntypedBindable(&controller_.screenshots),
        QUntypedBindable(&controller_.submitting), QUntypedBindable(&controller_.message),
        QUntypedBindable(&controller_.messageIsError)})
    notifiers_.push_back(bindable.addNotifier([this] { refresh(); }));
  // The notifiers report only later changes, so the first state is applied by hand.
  refresh();
}

ReportPage::~ReportPage() {
  // Dropped first, so that the controller, which lives on, can no longer call refresh on this
  // page. pickSource is then emptied because its function was made for this page.
  notifiers_.clear();
  controller_.environment().pickSource = nullptr;
}

QAbstractButton* ReportPage::reasonChip(const QString& code) const {
  return reasons_->chip(code);
}

QAbstractButton* ReportPage::addTile() const {
  return grid_->addTile();
}

QAbstractButton* ReportPage::removeButton(int index) const {
  return grid_->removeButton(index);
}

// Passes the typed text on to the controller after cutting it to the limit. It returns at once for
// changes made by the page itself.
void ReportPage::syncDescription() {
  if (syncing_) return;
  QString text = description_->toPlainText();
  // The field holds at most 500 code points; the rest of a paste is cut off.
  const QList<uint> points = text.toUcs4();
  // Code points are counted, not UTF-16 units, so an emoji stored as a surrogate pair counts as
  // one and is not split by the cut. Of 520 code points the first 500 stay.
  if (points.size() > ReportController::kMaxDescriptionCodePoints) {
    text = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()),
                             ReportController::kMaxDescriptionCodePoints);
    // setPlainText emits textChanged and would enter this method again; the flag turns that inner
    // call away.
    syncing_ = true;
    description_->setPlainText(text);
    // setPlainText leaves the cursor at the start, so it is moved to where typing goes on.
    description_->moveCursor(QTextCursor::End);
    syncing_ = false;
  }
  // The assignment runs the description notifier before it returns; the flag keeps that from
  // rewriting the field.
  syncing_ = true;
  controller_.description = text;
  syncing_ = false;
}

// Sets the whole form from the controller, whichever property has changed, so it can be called at
// any time after construction. While a report is being sent, all inputs are locked.
void ReportPage::refresh() {
  const bool busy = controller_.submitting.value();
  for (const auto& [code, chip] : reasons_->chips()) {
    chip->setChecked(code == controller_.reasonCode.value());
    chip->setEnabled(!busy);
  }
  // Read-only rather than disabled: the text can still be selected and scrolled during sending.
  description_->setReadOnly(busy);
  grid_->setShots(controller_.screenshots.value(), busy,
                  [this](int index) { controller_.removeScreenshot(index); });
  const std::optional<QString> message = controller_.message.value();
  // No message becomes an empty text, which hides the banner.
  banner_->setStatus(message.value_or(QString()), controller_.messageIsError.value());
  submit_->setEnabled(!busy);
  // The label is emptied while busy because the ring and the loading text are drawn over the same
  // place.
  submit_->setText(busy ? QString() : i18n::tr(u"report_submit"));
  submitBusy_->setGeometry(submit_->rect());
  submitBusy_->setVisible(busy);
}

} // namespace yorb::contacts
