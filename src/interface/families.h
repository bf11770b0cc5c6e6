// The process-wide state of the two export families.
#pragma once

#include <memory>
#include <string_view>

#include "interface/name_value_list.h"
#include "zvxpp/zvxpp.h"

#include "engine/hd_engine.h"
#include "engine/pm_engine.h"

namespace zvxpp {

// One family: Unloaded (not created), Loaded, or Failed (created, not loaded).
template <class Engine>
struct Family {
  bool created = false;
  bool loaded = false;
  std::unique_ptr<Engine> engine;

  void Unload() {
    created = false;
    loaded = false;
    engine.reset();
  }

  // The load call: the first one creates the engine and loads `path`; every
  // call with the family loaded hands the engine `make_info()`.
  template <class MakeInfo>
  ZvxBool Load(std::u16string_view path, MakeInfo&& make_info) {
    if (!created) {
      created = true;
      engine = std::make_unique<Engine>();
      loaded = engine->LoadConfig(path);
    }
    if (loaded && engine) engine->SetProductInfo(make_info());
    return loaded ? 1 : 0;
  }
};


Family<PmEngine>& PmFamily();
Family<HdEngine>& HdFamily();

}  // namespace zvxpp
