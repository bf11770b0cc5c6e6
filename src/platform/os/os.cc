#include "platform/os/os.h"

#include <atomic>

namespace zvxpp::os {
namespace {
std::atomic<Os*> g_override{nullptr};
}  // namespace

Os& Current() {
  Os* replacement = g_override.load(std::memory_order_acquire);
  return replacement != nullptr ? *replacement : Default();
}

ScopedOverride::ScopedOverride(Os& replacement)
    : previous_(g_override.exchange(&replacement, std::memory_order_acq_rel)) {}

ScopedOverride::~ScopedOverride() { g_override.store(previous_, std::memory_order_release); }

}  // namespace zvxpp::os
