// The process-wide state of the two export families, and what every export
// of a family does: load, ask the engine, hand out a text or a list.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/hd_engine.h"
#include "engine/pm_engine.h"
#include "interface/boundary.h"
#include "interface/host_description.h"
#include "interface/name_value_list.h"
#include "zvxpp/zvxpp.h"

namespace zvxpp {

// The text a text export answers without an engine or after a failure.
inline constexpr ZvxChar kEmptyText[1] = {0};

// When a list export hands the host a list.
enum class ListRule {
  // Only when there is an engine, a variable and the engine's answer is
  // true; the host's variable keeps its value otherwise.
  kOnAnswer,
  // Whenever the host gave a variable: the record as the engine left it, or
  // as created without an engine.
  kAlways,
};

// One family: Unloaded (not created), Loaded, or Failed (created, not loaded).
// `Unload` and the members below are the bodies of the family's exports;
// none lets an exception out (it is logged and the export's failure value
// taken).
template <class Engine, EngineKind kKind, ListRule kListRule>
struct Family {
  bool created = false;
  bool loaded = false;
  std::unique_ptr<Engine> engine;

  // The unload call (an engine's destructor throws nothing).
  void Unload() noexcept {
    created = false;
    loaded = false;
    engine.reset();
  }

  // The load call: the first one creates the engine and loads `path`; every
  // call with the family loaded hands the engine the host description `list`.
  ZvxBool Load(const ZvxChar* path, const ZvxList* list) noexcept {
    return Guarded<ZvxBool>(0, [&]() -> ZvxBool {
      if (!created) {
        created = true;
        engine = std::make_unique<Engine>();
        loaded = engine->LoadConfig(TextFromHost(path));
      }
      if (loaded && engine) engine->SetProductInfo(ReadHostDescription(list, kKind));
      return loaded ? 1 : 0;
    });
  }

  // The engine's answer to `request(args...)` as a `Result`; `failure`
  // without an engine.
  template <class Result, class Request, class... Args>
  Result Ask(Result failure, Request request, Args... args) noexcept {
    return Guarded<Result>(failure, [&]() -> Result {
      return engine ? static_cast<Result>(std::invoke(request, *engine, args...)) : failure;
    });
  }

  // Hands the engine `request(args...)` when there is one.
  template <class Request, class... Args>
  void Tell(Request request, Args... args) noexcept {
    GuardedVoid([&] {
      if (engine) std::invoke(request, *engine, args...);
    });
  }

  // The engine's text answer to `request(args...)`, kept in the engine's
  // `slot` until the next call of an export sharing that slot or the unload;
  // kEmptyText without an engine.
  template <class Request, class... Args>
  const ZvxChar* Text(std::u16string Engine::*slot, Request request, Args... args) noexcept {
    return Guarded<const ZvxChar*>(kEmptyText, [&]() -> const ZvxChar* {
      if (!engine) return kEmptyText;
      std::u16string& kept = (*engine).*slot;
      kept = std::invoke(request, *engine, args...);
      return kept.c_str();
    });
  }

  // Lets the engine fill a fresh `Layout::Record` with
  // `request(record, args...)` and hands the host a new list of its lines
  // (`Layout::Write`, about `Layout::kLines` of them) in `*variable` by the
  // family's rule; the host owns the list from then on. Answers whether the
  // engine found the record; a request that answers nothing finds it
  // whenever there is an engine.
  template <class Layout, class Request, class... Args>
  ZvxBool List(ZvxList** variable, Request request, Args... args) noexcept {
    return Guarded<ZvxBool>(0, [&]() -> ZvxBool {
      constexpr bool kOnAnswer = kListRule == ListRule::kOnAnswer;
      if (kOnAnswer && (!engine || variable == nullptr)) return 0;
      typename Layout::Record record;
      const bool found = engine && Fill(record, request, args...);
      if (kOnAnswer && !found) return 0;
      if (variable != nullptr) {
        auto list = std::make_unique<ZvxList>();
        ResultLines out(*list, Layout::kLines);
        Layout::Write(record, out);
        *variable = list.release();
      }
      return found ? 1 : 0;
    });
  }

 private:
  template <class Record, class Request, class... Args>
  bool Fill(Record& record, Request request, Args... args) {
    if constexpr (std::is_void_v<std::invoke_result_t<Request, Engine&, Record&, Args...>>) {
      std::invoke(request, *engine, record, args...);
      return true;
    } else {
      return std::invoke(request, *engine, record, args...);
    }
  }
};

using PmFamilyState = Family<PmEngine, EngineKind::kPm, ListRule::kOnAnswer>;
using HdFamilyState = Family<HdEngine, EngineKind::kHd, ListRule::kAlways>;

PmFamilyState& PmFamily();
HdFamilyState& HdFamily();

}  // namespace zvxpp
