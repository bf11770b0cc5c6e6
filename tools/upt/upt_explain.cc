/*
 * Runs a host description against a configuration with a trace observer installed, then turns the
 * recorded rule verdicts into per-slot reports, printed as text or JSON. ExplainRun asks each slot
 * in kSlotNames order while ExplainRecorder stamps every verdict with the index of the question in
 * progress. Afterwards NodesFor groups the verdicts of one walk into nodes and needs, and
 * NoNodeReason explains slots that have none. Explain resolves the date, loads the host file and
 * the configuration, builds the sandbox and then runs, mapping each input failure to exit code 2.
 * The file also holds the date, host-file, config-check and scratch-folder helpers the other run
 * commands share.
 */
#include "upt_explain.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <random>

#include "base/utf.h"
#include "container/config.h"
#include "engine/hd_engine.h"
#include "engine/pm_engine.h"
#include "upt_bytes.h"
#include "upt_codec.h"
#include "upt_commands.h"
#include "upt_input.h"
#include "upt_sandbox.h"

namespace upt {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using zvxpp::TraceOutcome;
using zvxpp::TraceSlot;

// ---- collecting -----------------------------------------------------------------

const RuleResult* NeedReport::Rejection() const {
  // The first failing rule in recorded order is the rejection, so later failures of the same need
  // are not reported.
  for (const RuleResult& r : rules) {
    if (r.outcome == TraceOutcome::kFail) return &r;
  }
  return nullptr;
}

// Answers the first failing node-level rule, except that a failed "Needs" rule is passed over
// while needs were recorded; with no needs recorded, that rule is the only explanation and is
// reported.
const RuleResult* NodeReport::Rejection() const {
  for (const RuleResult& r : node_rules) {
    // "every need failed" only sums up the needs, which say why themselves.
    if (r.outcome == TraceOutcome::kFail && (r.rule != "Needs" || needs.empty())) return &r;
  }
  return nullptr;
}

// The index of the pushed slot becomes the phase stamped on every verdict until the next call; a
// slot may be pushed twice, and NodesFor uses its last entry.
void ExplainRecorder::BeginQuestion(TraceSlot slot) { questions_.push_back(slot); }

void ExplainRecorder::OnVerdict(const zvxpp::TraceVerdict& verdict) {
  RuleResult result{zvxpp::Utf16ToUtf8(verdict.rule), verdict.entry_index, verdict.outcome,
                    zvxpp::Utf16ToUtf8(verdict.detail)};
  // Verdicts that arrive before any BeginQuestion get phase -1.
  verdicts_.push_back(Stamped{static_cast<int>(questions_.size()) - 1, verdict.slot, verdict.node_key,
                              verdict.need_index, std::move(result)});
}

std::vector<NodeReport> ExplainRecorder::NodesFor(TraceSlot slot) const {
  // asked ends as the index of the latest question about slot, or -1 if the slot was never asked.
  int asked = -1;
  for (size_t i = 0; i < questions_.size(); ++i) {
    if (questions_[i] == slot) asked = static_cast<int>(i);
  }
  // Picks the newest phase, no later than that question, that holds verdicts for this slot.
  // Example: questions pm, icon, banner, with an HD walk only during icon, give the banner slot
  // phase 1, the walk of the icon question.
  int phase = -1;
  for (const Stamped& v : verdicts_) {
    if (v.slot == slot && v.phase <= asked) phase = std::max(phase, v.phase);
  }
  std::vector<NodeReport> nodes;
  for (const Stamped& v : verdicts_) {
    if (v.slot != slot || v.phase != phase) continue;
    // Consecutive verdicts with the same node key form one node; a key that comes back after
    // another node starts a new entry instead of merging with the earlier one.
    if (nodes.empty() || nodes.back().key != v.node_key) nodes.push_back(NodeReport{v.node_key, {}, {}});
    NodeReport& node = nodes.back();
    // A negative need index marks a rule about the node as a whole.
    if (v.need_index < 0) {
      node.node_rules.push_back(v.result);
      continue;
    }
    // Needs are grouped like nodes: a run of verdicts with the same need index forms one
    // NeedReport.
    if (node.needs.empty() || node.needs.back().index != v.need_index) node.needs.push_back({v.need_index, {}});
    node.needs.back().rules.push_back(v.result);
  }
  return nodes;
}

std::vector<SlotReport> ExplainRun(HostRun& run, ExplainRecorder& recorder) {
  // The observer is installed only for the questions and removed before the reports are built, so
  // the engines no longer point at recorder once this returns.
  run.SetTrace(&recorder);
  std::vector<SlotReport> reports;
  // Slots are asked in kSlotNames order, and that order decides which question's phase an HD walk
  // is stamped with.
  for (const SlotName& slot : kSlotNames) {
    recorder.BeginQuestion(slot.slot);
    reports.push_back(SlotReport{&slot, run.Ask(slot), {}, {}});
  }
  run.SetTrace(nullptr);
  for (SlotReport& report : reports) {
    report.nodes = recorder.NodesFor(report.slot->slot);
    // Only a slot whose chosen phase holds no verdicts gets a reason; NoNodeReason only reads the
    // loaded configuration and does not ask the engines again.
    if (report.nodes.empty()) report.no_node_reason = NoNodeReason(run, *report.slot);
  }
  return reports;
}

namespace {

// The reason no node of `position` is reached among `nodes`, or empty.
template <class Nodes>
std::string PositionReason(const Nodes& nodes, uint32_t position, const char* section) {
  // An empty section is reported before any position is checked.
  if (nodes.empty()) return std::string("the ") + section + " section has no nodes";
  // The tried range is 1 up to the node count, capped at 255. Example: with 3 nodes, a node at the
  // position with round 5 is listed as beyond reach, while one with round 2 and number 3 is in
  // range and ends the search with an empty answer.
  const auto bound = static_cast<uint32_t>(std::min<size_t>(nodes.size(), 255));
  std::vector<std::string> beyond;
  for (const auto& node : nodes) {
    if (node->Pos() != position) continue;
    const auto in = [&](uint32_t v) { return v >= 1 && v <= bound; };
    // One reachable node at the position is enough to answer empty, even if nodes before it were
    // already listed as beyond.
    if (in(node->Round()) && in(node->Num())) return {};
    beyond.push_back(NodeKeyText(zvxpp::MakeFlag(node->Pos(), node->Round(), node->Num())));
  }
  // The section has nodes, but none of them sits at this position.
  if (beyond.empty()) return "no node at position " + std::to_string(position);
  std::string list;
  for (const std::string& key : beyond) list += (list.empty() ? "" : ", ") + key;
  return "the walk tries rounds and numbers 1 to " + std::to_string(bound) + " (the " + section +
         " section's node count) at position " + std::to_string(position) + ", so it never reaches " + list;
}

// Maps each slot to the node position PositionReason checks; a slot value outside the enum gets 0.
uint32_t SlotPosition(TraceSlot slot) {
  switch (slot) {
    case TraceSlot::kPm:
      return 4;
    case TraceSlot::kIcon:
      return 2;
    case TraceSlot::kBanner:
      return 3;
    case TraceSlot::kNewBanner:
      return 8;
  }
  return 0;
}

}  // namespace

std::string NoNodeReason(HostRun& run, const SlotName& slot) {
  // Checks in order: no configuration, an empty image store, then the position test on the PM
  // section for the PM slot and on the HD section for the three HD slots.
  const zvxpp::Config* config = run.pm().config_.get();
  if (config == nullptr) return "no configuration is loaded";
  if (config->DataImgs().GetCount() == 0) return "the image store is empty: the engines walk no node without images";
  if (slot.slot == TraceSlot::kPm) return PositionReason(config->DataNode(), SlotPosition(slot.slot), "PM");
  return PositionReason(config->HdPromData().DataNode(), SlotPosition(slot.slot), "HD");
}

std::string HeldBackText(const SlotReport& report) {
  // With no nodes, the stored reason is used, or a fixed phrase when NoNodeReason found nothing to
  // say.
  if (report.nodes.empty()) return report.no_node_reason.empty() ? "no node was tried" : report.no_node_reason;
  std::string text;
  for (const NodeReport& node : report.nodes) {
    if (!text.empty()) text += "; ";
    text += NodeKeyText(node.key) + ":";
    // A node-level rejection replaces that node's need list; rule details are left out to keep the
    // summary on one line.
    if (const RuleResult* r = node.Rejection()) {
      text += " " + r->rule + (r->entry >= 0 ? " entry " + std::to_string(r->entry) : "");
      continue;
    }
    bool first = true;
    for (const NeedReport& need : node.needs) {
      const RuleResult* r = need.Rejection();
      // Each need is reported as "admits" or as its rejecting rule and entry, joined by commas
      // after the node key.
      text += std::string(first ? " " : ", ") + "need #" + std::to_string(need.index) + " " +
              (r == nullptr ? std::string("admits")
                            : r->rule + (r->entry >= 0 ? " entry " + std::to_string(r->entry) : ""));
      first = false;
    }
  }
  return text;
}

// ---- output ------------------------------------------------------------------------

namespace {

std::string RuleText(const RuleResult& r) {
  // Unlike HeldBackText, this adds the engine's detail after a colon when one was given.
  std::string text = r.rule;
  if (r.entry >= 0) text += " entry " + std::to_string(r.entry);
  if (!r.detail.empty()) text += ": " + r.detail;
  return text;
}

std::string ChoiceText(const SlotReport& s) {
  const Choice& c = s.choice;
  if (!c.offered) return "nothing offered";
  std::string text = "offers node " + NodeKeyText(c.node_key) + " need #" + std::to_string(c.need_index);
  // The tip flag applies only to the PM slot, so HD slots leave it out.
  if (s.slot->slot == TraceSlot::kPm) text += c.tip ? ", with its tip" : ", without its tip";
  return text;
}

const char* OutcomeName(TraceOutcome outcome) {
  switch (outcome) {
    case TraceOutcome::kPass:
      return "pass";
    case TraceOutcome::kFail:
      return "fail";
    case TraceOutcome::kSkip:
      return "skip";
  }
  // A value outside the enum prints as "?".
  return "?";
}

ordered_json RuleJson(const RuleResult& r) {
  ordered_json out;
  out["rule"] = r.rule;
  // An entry of -1 (a scalar rule) becomes JSON null rather than -1.
  out["entry"] = r.entry >= 0 ? ordered_json(r.entry) : ordered_json(nullptr);
  out["outcome"] = OutcomeName(r.outcome);
  out["detail"] = r.detail;
  return out;
}

ordered_json RejectionJson(const RuleResult* r) {
  // No rejection becomes JSON null, which is how an admitting need or an unrejected node appears.
  if (r == nullptr) return nullptr;
  return {{"rule", r->rule},
          {"entry", r->entry >= 0 ? ordered_json(r->entry) : ordered_json(nullptr)},
          {"detail", r->detail}};
}

}  // namespace

std::string FormatExplainText(const std::vector<SlotReport>& slots) {
  std::string out;
  for (const SlotReport& s : slots) {
    out += std::string(s.slot->name) + ": " + ChoiceText(s) + "\n";
    if (s.nodes.empty())
      out += "  no node was tried: " + (s.no_node_reason.empty() ? "the slot was filled earlier" : s.no_node_reason) +
             "\n";
    for (const NodeReport& node : s.nodes) {
      out += "  node " + NodeKeyText(node.key);
      // A node-level rejection prints on the node line, and its needs are still listed below it.
      if (const RuleResult* r = node.Rejection()) out += ": rejected by " + RuleText(*r);
      out += "\n";
      for (const NeedReport& need : node.needs) {
        out += "    need #" + std::to_string(need.index) + ": ";
        const RuleResult* r = need.Rejection();
        out += r != nullptr ? "rejected by " + RuleText(*r) : std::string("admits the host");
        out += "\n";
      }
    }
  }
  return out;
}

ordered_json ExplainJson(const std::vector<SlotReport>& slots) {
  ordered_json list = ordered_json::array();
  for (const SlotReport& s : slots) {
    ordered_json slot;
    slot["slot"] = s.slot->name;
    slot["engine"] = s.slot->engine == zvxpp::EngineKind::kPm ? "PM" : "HD";
    slot["offered"] = s.choice.offered;
    // node and need are null when nothing was offered.
    slot["node"] = s.choice.offered ? ordered_json(NodeKeyText(s.choice.node_key)) : ordered_json(nullptr);
    slot["need"] = s.choice.offered ? ordered_json(s.choice.need_index) : ordered_json(nullptr);
    // tip appears only for the PM slot and no_node_reason only when no node was recorded, so the
    // set of keys varies from slot to slot.
    if (s.slot->slot == TraceSlot::kPm) slot["tip"] = s.choice.tip;
    if (s.nodes.empty()) slot["no_node_reason"] = s.no_node_reason;
    ordered_json nodes = ordered_json::array();
    for (const NodeReport& node : s.nodes) {
      ordered_json n;
      n["node"] = NodeKeyText(node.key);
      n["rejected_by"] = RejectionJson(node.Rejection());
      ordered_json node_rules = ordered_json::array();
      for (const RuleResult& r : node.node_rules) node_rules.push_back(RuleJson(r));
      n["rules"] = std::move(node_rules);
      ordered_json needs = ordered_json::array();
      for (const NeedReport& need : node.needs) {
        ordered_json nd;
        nd["need"] = need.index;
        // admits and rejected_by come from the same Rejection call: admits is true exactly when
        // rejected_by is null.
        nd["admits"] = need.Rejection() == nullptr;
        nd["rejected_by"] = RejectionJson(need.Rejection());
        ordered_json rules = ordered_json::array();
        for (const RuleResult& r : need.rules) rules.push_back(RuleJson(r));
        nd["rules"] = std::move(rules);
        needs.push_back(std::move(nd));
      }
      n["needs"] = std::move(needs);
      nodes.push_back(std::move(n));
    }
    slot["nodes"] = std::move(nodes);
    list.push_back(std::move(slot));
  }
  return list;
}

// ---- shared by the run commands -------------------------------------------------------

int64_t DayFromOption(const std::string& text, const char* option) {
  // An empty option means the current day.
  if (text.empty()) return Today();
  const std::optional<int64_t> day = IsoToDay(text);
  if (!day) throw RunInputError(std::string(option) + " expects a date as YYYY-MM-DD");
  return *day;
}

std::optional<HostJson> LoadHostFile(const std::string& path) {
  std::string error;
  const std::optional<Bytes> bytes = ReadFile(path, error);
  if (!bytes) {
    // Both failures print one line prefixed with the path and answer none, so callers only have to
    // map nullopt to exit code 2.
    std::fprintf(stderr, "%s: cannot read: %s\n", path.c_str(), error.c_str());
    return std::nullopt;
  }
  try {
    // The whole file is handed over as text; the RunInputError messages of ParseHostJson already
    // carry the JSON path of the member.
    return ParseHostJson(std::string(bytes->begin(), bytes->end()));
  } catch (const RunInputError& e) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
    return std::nullopt;
  }
}

bool CheckConfigFile(const std::string& path) {
  std::string error;
  zvxpp::FileBuffer buffer = ReadFileBuffer(path, error);
  if (!buffer) {
    std::fprintf(stderr, "%s: cannot read: %s\n", path.c_str(), error.c_str());
    return false;
  }
  const Document doc = ReadDocument(std::move(buffer));
  if (doc.damage) {
    // A document read with damage is refused, and the line gives the damage's offset and problem.
    std::fprintf(stderr, "%s: offset %zu: %s\n", path.c_str(), doc.damage->offset, doc.damage->problem.c_str());
    return false;
  }
  return true;
}

fs::path MakeScratchFolder() {
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  // Names come from random_device; create_directory answers false for a name that exists, so a
  // collision just tries another name, up to 100 attempts before throwing.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("upt-sandbox-" + std::to_string(random()));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) return candidate;
  }
  throw RunInputError("cannot create a folder under " + base.string());
}

// ---- the command -------------------------------------------------------------------------

int Explain(const ExplainArgs& args) {
  int64_t today = 0;
  try {
    // The date is checked first, and its error line names the option's text instead of a file.
    today = DayFromOption(args.today, "--today");
  } catch (const RunInputError& e) {
    std::fprintf(stderr, "%s: %s\n", args.today.c_str(), e.what());
    return kExitBadInput;
  }
  // Each loader prints its own error line, so these returns only set the exit code.
  std::optional<HostJson> host = LoadHostFile(args.host);
  if (!host) return kExitBadInput;
  const std::optional<ConfigInput> config = LoadRunnableConfig(args.input);
  if (!config) return kExitBadInput;
  // Marks are copied into the sandbox rather than used in place.
  const SandboxSetup setup{.marks = args.marks, .copy_marks = true, .real_reads = args.real_reads};
  std::unique_ptr<RunMachine> sandbox;
  try {
    sandbox = std::make_unique<RunMachine>(zvxpp::os::Current(), setup, config->path(), today);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", args.marks.c_str(), e.what());
    return kExitBadInput;
  }
  // The sandbox is built before HostRun and kept by the unique_ptr until return, so it outlives
  // the run and the engine unload in HostRun's destructor.
  RunMachine& machine = *sandbox;
  int code = kExitOk;
  try {
    HostRun run(config->path(), *host);
    ExplainRecorder recorder;
    const std::vector<SlotReport> slots = ExplainRun(run, recorder);
    if (args.json) {
      ordered_json out;
      out["file"] = args.input;
      // If the day has no date form, the raw day number is printed instead.
      out["today"] = DayToIso(today).value_or(std::to_string(today));
      out["sandbox"] = machine.folder().string();
      out["slots"] = ExplainJson(slots);
      std::cout << out.dump(2) << "\n";
    } else {
      std::cout << machine.Line() << "\n" << FormatExplainText(slots);
    }
  } catch (const RunInputError& e) {
    std::fprintf(stderr, "%s: %s\n", args.input.c_str(), e.what());
    code = kExitBadInput;
  }
  return code;
}

}  // namespace upt
