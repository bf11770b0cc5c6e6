// The process-wide state of the two export families.
#pragma once

#include <memory>

#include "engine/uHdPromParse.h"
#include "engine/uPMPromParse.h"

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
};

Family<TPMPromParse>& PmFamily();
Family<THdPromParse>& HdFamily();

}  // namespace zvxpp
