/*
 * Turns a fuzz input's bytes into text, ends the process on a broken property, and looks targets
 * up by name in one constant table. A driver silences logging, finds its target once, then passes
 * each input to the entry's function.
 */
#include "FuzzSupport.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace yorb::fuzz {

QString inputText(const std::uint8_t* data, std::size_t size) {
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    // The division drops an odd last byte: FF FE 41 00 42 has size 5, so (5 - 2) / 2 = 1 unit,
    // U+0041. The loop must fill every unit, since the string starts uninitialized.
    QString out(qsizetype((size - 2) / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i)
      out[i] = QChar(char16_t(data[2 + 2 * i] | (data[3 + 2 * i] << 8)));
    return out;
  }
  return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

void fail(const char* property, const QString& detail) {
  std::fprintf(stderr, "\nfuzz property broken: %s\n", property);
  if (!detail.isEmpty()) std::fprintf(stderr, "%s\n", detail.toUtf8().constData());
  // abort() need not flush stdio buffers.
  std::fflush(stderr);
  std::abort();
}

void silenceLogs() {
  // Replaces Qt's handler for the whole process, dropping warnings too; fail() still gets through
  // because it writes with fprintf.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

const std::vector<Target>& targets() {
  // Built on the first call and never changed, so pointers from findTarget() stay valid between
  // calls.
  static const std::vector<Target> all = {
      {"markdown_pipeline", markdownPipeline},
      {"segment_scanner", segmentScanner},
      {"latex_repair", latexRepair},
      {"diagram_dispatch", diagramDispatch},
      {"card_links", cardLinks},
      {"chat_records", chatRecords},
      {"appcast", appcast},
      {"code_highlight", codeHighlight},
      {"render_cache_payload", renderCachePayload},
      {"socket_frames", socketFrames},
      {"deep_links", deepLinks},
      {"agent_snapshots", agentSnapshots},
      {"text_documents", textDocuments},
      {"layered_layout", layeredLayout},
      {"tex_formulas", texFormulas},
      {"conversation_pages", conversationPages},
      {"agent_session_bindings", agentSessionBindings},
      {"card_actions", cardActions},
      {"llm_stream_lines", llmStreamLines},
      {"mcp_requests", mcpRequests},
  };
  return all;
}

const Target* findTarget(const char* name) {
  for (const Target& t : targets()) {
    // Exact, case-sensitive match; name must not be null.
    if (std::strcmp(t.name, name) == 0) return &t;
  }
  return nullptr;
}

} // namespace yorb::fuzz
