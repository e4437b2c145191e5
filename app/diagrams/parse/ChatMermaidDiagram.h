#pragma once

namespace yorb::diagrams {

// The twenty diagram kinds, in the order in which their header tests run.
enum class ChatMermaidDiagramKind {
  sequence,
  state,
  gantt,
  classDiagram,
  er,
  requirement,
  pie,
  mindmap,
  journey,
  gitGraph,
  xyChart,
  timeline,
  quadrant,
  sankey,
  radar,
  kanban,
  treemap,
  block,
  packet,
  flowchart,
};

// Base of the diagram models. A model is an immutable value once parsed; the diagram block tells
// the kinds apart by kind() and reads the concrete model through as<T>().
class ChatMermaidDiagram {
public:
  virtual ~ChatMermaidDiagram() = default;
  virtual ChatMermaidDiagramKind kind() const = 0;

  // The model as its concrete type T (which names its kind as T::staticKind), or null.
  template <class T> const T* as() const {
    return kind() == T::staticKind ? static_cast<const T*>(this) : nullptr;
  }

protected:
  ChatMermaidDiagram() = default;
  ChatMermaidDiagram(const ChatMermaidDiagram&) = default;
  ChatMermaidDiagram& operator=(const ChatMermaidDiagram&) = default;
};

} // namespace yorb::diagrams
