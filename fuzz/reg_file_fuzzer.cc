// Reads arbitrary bytes as a ".reg" file, then walks the whole tree through
// the registry functions the posix backend serves from it: every key is
// opened, enumerated and queried, every value read with too small and with
// fitting buffers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/os/registry_emulation.h"

namespace {

using zvxpp::os::EmulatedRegistry;
using zvxpp::os::RegKey;

constexpr int kMaxDepth = 64;

void Walk(EmulatedRegistry& registry, RegKey key, int depth) {
  zvxpp::os::RegKeyInfo info{};
  registry.QueryRegKeyInfo(key, &info);
  for (uint32_t i = 0;; ++i) {
    std::u16string name;
    if (registry.EnumRegValue(key, i, 16384, &name) != 0) break;
    uint32_t type = 0, size = 0;
    registry.QueryRegValueInfo(key, name, &type, &size);
    zvxpp::os::RegValue value;
    registry.QueryRegValue(key, name, size / 2, &value);
    registry.QueryRegValue(key, name, size + 2, &value);
  }
  if (depth >= kMaxDepth) return;
  for (uint32_t i = 0;; ++i) {
    std::u16string name;
    if (registry.EnumRegKey(key, i, 256, &name) != 0) break;
    RegKey sub = 0;
    if (registry.OpenRegKey(key, name, zvxpp::os::kKeyRead, &sub) == 0) {
      Walk(registry, sub, depth + 1);
      registry.CloseRegKey(sub);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<const zvxpp::os::RegistryTree> tree = zvxpp::os::RegistryTree::Parse({data, size});
  EmulatedRegistry registry([tree] { return tree; });
  for (RegKey root : {zvxpp::os::kHkeyClassesRoot, zvxpp::os::kHkeyCurrentUser, zvxpp::os::kHkeyLocalMachine,
                      zvxpp::os::kHkeyUsers, zvxpp::os::kHkeyCurrentConfig}) {
    Walk(registry, root, 0);
  }
  return 0;
}
