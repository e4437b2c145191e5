#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace yorb::richtext {

enum class ChatMarkdownValidationSeverity { warning, error };

struct ChatMarkdownValidationIssue {
  ChatMarkdownValidationSeverity severity = ChatMarkdownValidationSeverity::warning;
  QString code;
  QString message;
  friend bool operator==(const ChatMarkdownValidationIssue&,
                         const ChatMarkdownValidationIssue&) = default;
};

// What the repair changed in a suspicious way, in the order found.
class ChatMarkdownValidationReport {
public:
  ChatMarkdownValidationReport() = default;
  explicit ChatMarkdownValidationReport(std::vector<ChatMarkdownValidationIssue> issues)
      : issues_(std::move(issues)) {}

  const std::vector<ChatMarkdownValidationIssue>& issues() const noexcept { return issues_; }
  bool hasErrors() const noexcept;
  bool hasIssue(QStringView code) const noexcept;

private:
  std::vector<ChatMarkdownValidationIssue> issues_;
};

// A few structure counts of one text, which the repair should not change much.
struct ChatMarkdownStructureCounts {
  int fencedBlocks = 0;
  int unclosedFences = 0;
  int strongMarkers = 0;
  int strikeMarkers = 0;
  int tableLines = 0;
  int headingLines = 0;

  static ChatMarkdownStructureCounts of(QStringView text);
  friend bool operator==(const ChatMarkdownStructureCounts&,
                         const ChatMarkdownStructureCounts&) = default;
};

// Compares the normalised text with the text as received (line endings normalised).
class ChatMarkdownValidator {
public:
  static const ChatMarkdownValidator& shared();
  ChatMarkdownValidationReport compare(QStringView normalized, QStringView received) const;
};

} // namespace yorb::richtext
