#pragma once

#include "core/async/Task.h"
#include "core/theme/AppIcons.h"
#include "diagrams/paint/ChatMermaidZoomController.h"
#include "diagrams/paint/DiagramPictureRenderer.h"
#include "diagrams/paint/DiagramScene.h"
#include "diagrams/parse/ChatMermaidParseResult.h"
#include "richtext/ExportBoundary.h"

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace yorb::diagrams {

class ChatMermaidGanttViewer;
class ChatMermaidZoomCanvas;
class DiagramSceneBoundary;

struct ChatMermaidBlockDecoration {
  std::optional<quint32> color; // none: no background
  std::optional<quint32> borderColor;
  double borderWidth = 0;
  double radius = 0;
};

// What the Markdown renderer hands a diagram block. With `followTheme`, the background, the
// decoration and the text colour come from the application's theme and follow its changes;
// otherwise they are exactly the ones given.
struct ChatMermaidBlockConfig {
  QString source;
  DiagramTextStyle textStyle;
  quint32 surfaceColor = 0xFFFFFCF5;
  ChatMermaidBlockDecoration decoration;
  QMargins padding{12, 12, 12, 12};
  QMargins margin;
  bool followTheme = false;
};

// A compact 24 by 24 icon action of the block's header (icon size 14 unless given).
class ChatMermaidActionButton : public QWidget {
  Q_OBJECT
public:
  ChatMermaidActionButton(theme::AppIcon icon, QString tooltip, QWidget* parent = nullptr,
                          int iconSize = 14);
  void setColor(quint32 argb);
  void setAction(std::function<void()> action);
  bool hasAction() const { return bool(action_); }
  // Clicks the button as a user would (when it is enabled and has an action).
  void trigger();

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

private:
  theme::AppIcon icon_;
  int iconSize_ = 14;
  quint32 color_ = 0xDB2A2214;
  std::function<void()> action_;
};

// The diagram block of a message: the header "Mermaid" with the view and copy actions, then the
// diagram of the parsed kind (zoomable for the eight kinds that zoom), or the trimmed source on
// a sideways scrolling line when the text does not parse. Tapping the diagram opens the
// full-screen preview of a PNG of the whole diagram, from which it can be saved as
// "mermaid_diagram_<ms>.png". The parse result is shared by source text, and the laid-out
// diagram is kept until the model or the text style change; resizing, zooming, panning and theme
// changes repaint from it.
class ChatMermaidBlockView : public QWidget {
  Q_OBJECT
public:
  // A block in the theme's colours, for the renderer of a diagram element.
  explicit ChatMermaidBlockView(const QString& source, QWidget* parent = nullptr);
  explicit ChatMermaidBlockView(ChatMermaidBlockConfig config, QWidget* parent = nullptr);
  ~ChatMermaidBlockView() override;

  // Makes every Markdown view draw its diagram blocks with this view.
  static void install();

  // Whether a diagram of this source is parsed and laid out off the user-interface thread: one
  // that may take long (a long text, or node lists joined by "&", which multiply into edges).
  static bool preparesOffThread(const QString& source);

  const ChatMermaidBlockConfig& config() const { return config_; }
  // The painter of the picture shown for a diagram prepared off the user-interface thread; null
  // for the others, which paint on it.
  DiagramPictureRenderer* picture() const { return picture_; }
  // True while the diagram is being parsed and laid out off the user-interface thread; the block
  // then shows its header and an empty area, and is built whole when diagramReady comes.
  bool isPending() const { return pending_; }
  const ChatMermaidParseResult& parseResult() const { return parsed_; }
  const DiagramScenePtr& scene() const { return scene_; }
  ChatMermaidZoomController* zoomController() const { return zoomController_; }
  const richtext::ExportKey& exportKey() const { return exportKey_; }
  bool exporting() const { return exporting_; }

  // Parts, for the screen and its tests.
  QLabel* titleLabel() const { return title_; }
  ChatMermaidActionButton* viewAction() const { return viewAction_; }
  ChatMermaidActionButton* copyAction() const { return copyAction_; }
  // Shown while a view that zooms has published its zoom actions.
  ChatMermaidActionButton* zoomOutAction() const { return zoomOutAction_; }
  ChatMermaidActionButton* zoomInAction() const { return zoomInAction_; }
  ChatMermaidZoomCanvas* zoomCanvas() const { return canvas_; }
  ChatMermaidGanttViewer* ganttViewer() const { return gantt_; }
  QWidget* diagramArea() const { return area_; }
  QLabel* sourceLabel() const { return sourceLabel_; }

  // The block's colours now (its own, or the theme's).
  quint32 surfaceColor() const;
  std::optional<quint32> textColor() const;
  DiagramPaintContext paintContext() const;

  // The actions.
  void copyCode();
  core::Task<void> showExportPreview();
  richtext::PendingPngBytes captureDiagramPng();
  // The file is "mermaid_diagram_" + milliseconds + ".png" in the output folder.
  static core::Task<bool> saveDiagramPng(QPointer<QWidget> block, QByteArray bytes);
  static QString diagramFileName(qint64 msecsSinceEpoch);

Q_SIGNALS:
  void exportingChanged(bool exporting);
  void diagramReady();

protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

private:
  void build();
  // Throws away the header and the area and builds them again from the parse result.
  void rebuild();
  // Parses and lays out off the user-interface thread, then rebuilds with the result.
  core::Task<void> prepareOffThread();
  // The diagram area: the view of the parsed kind, wrapped where it does not export itself, or
  // the source.
  QWidget* buildDiagramArea();
  // The view of the parsed kind: the zoom canvas for the kinds that zoom, else the scene at its
  // own size.
  QWidget* buildDiagram();
  // Gives the view made by buildDiagram the export boundary where it has none of its own.
  QWidget* wrapDiagram(QWidget* view);
  void refreshColors();
  void refreshZoomActions();
  void setExporting(bool exporting);
  // False when the diagram is too large to make a picture of: the view action is then off.
  bool canExport() const;
  void tapped();

  ChatMermaidBlockConfig config_;
  QString trimmed_;
  ChatMermaidParseResult parsed_;
  DiagramSceneHolder holder_;
  DiagramScenePtr scene_;
  std::shared_ptr<DiagramSceneBoundary> boundary_;
  ChatMermaidZoomController* zoomController_ = nullptr;
  richtext::ExportKey exportKey_;
  bool exporting_ = false;
  bool pending_ = false;
  int preparation_ = 0; // the latest off-thread preparation; an older one is dropped

  QLabel* title_ = nullptr;
  ChatMermaidActionButton* viewAction_ = nullptr;
  ChatMermaidActionButton* copyAction_ = nullptr;
  ChatMermaidActionButton* zoomOutAction_ = nullptr;
  ChatMermaidActionButton* zoomInAction_ = nullptr;
  QWidget* area_ = nullptr;
  ChatMermaidZoomCanvas* canvas_ = nullptr;
  QPointer<DiagramPictureRenderer> picture_;
  ChatMermaidGanttViewer* gantt_ = nullptr;
  QLabel* sourceLabel_ = nullptr;
  QWidget* pendingArea_ = nullptr;
};

} // namespace yorb::diagrams
