// upt explain: which node and need each engine slot chooses for a host, and
// for every node and need on the way the rule that rejected it. The rule
// results come from the engines' trace hook.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/trace.h"
#include "upt_host.h"

namespace upt {

struct ExplainArgs {
  std::string input;
  std::string host;         // host.json
  std::string today;        // YYYY-MM-DD; empty: today
  std::string marks;        // marks to start from, copied into the sandbox; empty: none
  bool real_reads = false;  // read this machine's marks where the sandbox has none
  bool json = false;
};

// One rule result as the engine reported it.
struct RuleResult {
  std::string rule;
  int32_t entry = -1;  // list entry, -1 for a scalar rule
  zvxpp::TraceOutcome outcome = zvxpp::TraceOutcome::kPass;
  std::string detail;
};

struct NeedReport {
  int32_t index = 0;
  std::vector<RuleResult> rules;
  // The first failing rule; none when the need admitted the host.
  const RuleResult* Rejection() const;
};

struct NodeReport {
  uint32_t key = 0;
  std::vector<RuleResult> node_rules;  // rules of the node as a whole
  std::vector<NeedReport> needs;       // in the order the engine tried them
  // A node-level rule that rejected the node before or beside its needs.
  const RuleResult* Rejection() const;
};

struct SlotReport {
  const SlotName* slot = nullptr;
  Choice choice;
  std::vector<NodeReport> nodes;  // in the order the walk visited them
  std::string no_node_reason;     // why the walk tried no node (when it tried none)
};

// Why the walk for `slot` reaches no node of the loaded configuration, or
// empty when it reaches one: an empty image store, no (HD) nodes, no node
// at the slot's position, or nodes whose round or number lies beyond the
// section's node count.
std::string NoNodeReason(HostRun& run, const SlotName& slot);

// What held a slot back, one item per node tried: "4/1/1: need #0
// CheckPopFlag entry 0 (...)", or the reason no node was tried.
std::string HeldBackText(const SlotReport& report);

// Collects verdicts while the slots are asked one after another. An HD walk
// fills every open slot at once, and asking a slot can walk again for the
// slots still open: each slot's report comes from the walk its own question
// ran, or, when that question ran none, from the last walk before it.
class ExplainRecorder final : public zvxpp::TraceObserver {
 public:
  void OnVerdict(const zvxpp::TraceVerdict& verdict) override;
  // Starts collecting for the question about `slot`.
  void BeginQuestion(zvxpp::TraceSlot slot);
  // The nodes and needs the walk for `slot` visited.
  std::vector<NodeReport> NodesFor(zvxpp::TraceSlot slot) const;

 private:
  struct Stamped {
    int phase;
    zvxpp::TraceSlot slot;
    uint32_t node_key;
    int32_t need_index;
    RuleResult result;
  };
  std::vector<Stamped> verdicts_;
  std::vector<zvxpp::TraceSlot> questions_;  // phase -> slot asked
};

// Asks every slot in turn on a host run with `recorder` installed.
std::vector<SlotReport> ExplainRun(HostRun& run, ExplainRecorder& recorder);

std::string FormatExplainText(const std::vector<SlotReport>& slots);
nlohmann::ordered_json ExplainJson(const std::vector<SlotReport>& slots);

int Explain(const ExplainArgs& args);

// Shared by the run commands: reads --today (empty: today); throws
// RunInputError on a malformed date.
int64_t DayFromOption(const std::string& text, const char* option);
// Reads host.json; on failure prints the one-line error and answers none.
std::optional<HostJson> LoadHostFile(const std::string& path);
// Reads the configuration as the tool does: a file that cannot be read, or
// that the container cannot read completely, prints the one-line error and
// answers false (the library would load what it can and go on silently).
bool CheckConfigFile(const std::string& path);
// A new empty folder under the system's temporary folder.
std::filesystem::path MakeScratchFolder();

}  // namespace upt
