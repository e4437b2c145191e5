#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// What every fuzz target shares: how the input bytes become text, how a broken property stops
// the run, and the table of targets that the libFuzzer executables and the replay driver read.
namespace yorb::fuzz {

// The input as text: UTF-8 (malformed bytes read as U+FFFD), or, after a leading FF FE, raw
// UTF-16LE code units, so that NUL and unpaired surrogates reach the parsers too.
QString inputText(const std::uint8_t* data, std::size_t size);

// Reports the broken property on standard error and aborts: libFuzzer keeps the input as a
// crash, the replay driver fails its test.
[[noreturn]] void fail(const char* property, const QString& detail = {});

// Writes nothing: the parsers' debug lines would drown the fuzzer's own output.
void silenceLogs();

using Entry = void (*)(const std::uint8_t* data, std::size_t size);

struct Target {
  const char* name; // as scripts/fuzz and the corpus folders name it
  Entry run;
};

const std::vector<Target>& targets();
const Target* findTarget(const char* name);

// One entry per parser family; each checks its properties and aborts through fail().
void markdownPipeline(const std::uint8_t* data, std::size_t size);
void segmentScanner(const std::uint8_t* data, std::size_t size);
void latexRepair(const std::uint8_t* data, std::size_t size);
void diagramDispatch(const std::uint8_t* data, std::size_t size);
void cardLinks(const std::uint8_t* data, std::size_t size);
void chatRecords(const std::uint8_t* data, std::size_t size);
void appcast(const std::uint8_t* data, std::size_t size);
void codeHighlight(const std::uint8_t* data, std::size_t size);
void renderCachePayload(const std::uint8_t* data, std::size_t size);
void socketFrames(const std::uint8_t* data, std::size_t size);
void deepLinks(const std::uint8_t* data, std::size_t size);
void agentSnapshots(const std::uint8_t* data, std::size_t size);
void textDocuments(const std::uint8_t* data, std::size_t size);
void conversationPages(const std::uint8_t* data, std::size_t size);
void layeredLayout(const std::uint8_t* data, std::size_t size);
void texFormulas(const std::uint8_t* data, std::size_t size);
void agentSessionBindings(const std::uint8_t* data, std::size_t size);
void cardActions(const std::uint8_t* data, std::size_t size);
void llmStreamLines(const std::uint8_t* data, std::size_t size);
void mcpRequests(const std::uint8_t* data, std::size_t size);

} // namespace yorb::fuzz

#define YORB_FUZZ_CHECK(condition, property, ...)                                                  \
  do {                                                                                             \
    if (!(condition)) ::yorb::fuzz::fail(property __VA_OPT__(, ) __VA_ARGS__);                     \
  } while (false)
