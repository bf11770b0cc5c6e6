// Nothing thrown inside the library crosses an export.
#pragma once

#include <utility>

#include "platform/log.h"

namespace zvxpp {

// Runs `body`; on any exception logs it and returns `failure`.
template <class Result, class Body>
Result Guarded(Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    WriteDebugLog("[ZVXPP.dll] --- internal error: request abandoned");
    return failure;
  }
}

template <class Body>
void GuardedVoid(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    WriteDebugLog("[ZVXPP.dll] --- internal error: request abandoned");
  }
}

}  // namespace zvxpp
