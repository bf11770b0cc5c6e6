// The registry through advapi32; views travel in the access masks.
#include "platform/os/win32/win32_services.h"

#include <vector>

#include "base/no_destructor.h"

namespace zvxpp::os {
namespace {

// RegKey values are HKEYs cast through reinterpret_cast; Open, Create and Connect make them the
// same way.
HKEY Hkey(RegKey key) { return reinterpret_cast<HKEY>(key); }

// An empty string becomes null, which RegConnectRegistryW takes as the local machine and
// RegReplaceKeyW as the key itself.
const wchar_t* OptionalWide(const std::u16string& text) { return text.empty() ? nullptr : Wide(text); }

// A subkey or value name read by `enumerate` into a buffer of `capacity`
// characters.
template <class Enumerate>
uint32_t EnumName(uint32_t capacity, std::u16string* name, Enumerate enumerate) {
  // The buffer has at least one element, so data() is never null. `capacity` counts characters
  // including the terminating null, so a name as long as QueryRegKeyInfo's maximum needs that
  // maximum plus one.
  std::vector<wchar_t> buffer(capacity > 0 ? capacity : 1);
  DWORD length = capacity;
  LSTATUS status = enumerate(buffer.data(), &length);
  // On success `length` holds the characters written, without the null. On ERROR_MORE_DATA or
  // ERROR_NO_MORE_ITEMS, `*name` is left as it was.
  if (status == ERROR_SUCCESS) *name = FromWideText(buffer.data(), length);
  return static_cast<uint32_t>(status);
}

// Each method returns the registry call's LSTATUS as uint32_t. Out-parameters are written only
// when that status is ERROR_SUCCESS, except QueryRegValue's type, which is always written.
class Win32Registry final : public RegistryService {
 public:
  uint32_t OpenRegKey(RegKey key, const std::u16string& sub_key, uint32_t access, RegKey* result) override;
  uint32_t CreateRegKey(RegKey key, const std::u16string& sub_key, uint32_t access, RegKey* result) override;
  uint32_t CloseRegKey(RegKey key) override;
  uint32_t FlushRegKey(RegKey key) override;
  uint32_t QueryRegValueInfo(RegKey key, const std::u16string& name, uint32_t* type, uint32_t* size) override;
  uint32_t QueryRegValue(RegKey key, const std::u16string& name, uint32_t capacity, RegValue* value) override;
  uint32_t SetRegValue(RegKey key, const std::u16string& name, uint32_t type,
                       std::span<const uint8_t> data) override;
  uint32_t DeleteRegValue(RegKey key, const std::u16string& name) override;
  uint32_t DeleteRegKey(RegKey key, const std::u16string& sub_key, uint32_t view_bits, bool view_aware) override;
  uint32_t EnumRegKey(RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) override;
  uint32_t EnumRegValue(RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) override;
  uint32_t QueryRegKeyInfo(RegKey key, RegKeyInfo* info) override;
  uint32_t ConnectRegistry(const std::u16string& machine, RegKey root, RegKey* result) override;
  uint32_t LoadRegHive(RegKey key, const std::u16string& sub_key, const std::u16string& file) override;
  uint32_t UnloadRegHive(RegKey key, const std::u16string& sub_key) override;
  uint32_t RestoreRegKey(RegKey key, const std::u16string& file, uint32_t flags) override;
  uint32_t ReplaceRegKey(RegKey key, const std::u16string& sub_key, const std::u16string& new_file,
                         const std::u16string& old_file) override;
  uint32_t SaveRegKey(RegKey key, const std::u16string& file) override;
};

}  // namespace

uint32_t Win32Registry::OpenRegKey(RegKey key, const std::u16string& sub_key, uint32_t access, RegKey* result) {
  HKEY opened = nullptr;
  LSTATUS status = ::RegOpenKeyExW(Hkey(key), Wide(sub_key), 0, access, &opened);
  if (status == ERROR_SUCCESS) *result = reinterpret_cast<RegKey>(opened);
  return static_cast<uint32_t>(status);
}

uint32_t Win32Registry::CreateRegKey(RegKey key, const std::u16string& sub_key, uint32_t access, RegKey* result) {
  HKEY created = nullptr;
  DWORD disposition = 0;
  // The key is opened if it exists and made if not; `disposition`, which says which happened, is
  // not passed on.
  LSTATUS status = ::RegCreateKeyExW(Hkey(key), Wide(sub_key), 0, /*lpClass=*/nullptr, REG_OPTION_NON_VOLATILE,
                                     access, /*lpSecurityAttributes=*/nullptr, &created, &disposition);
  if (status == ERROR_SUCCESS) *result = reinterpret_cast<RegKey>(created);
  return static_cast<uint32_t>(status);
}

uint32_t Win32Registry::CloseRegKey(RegKey key) { return static_cast<uint32_t>(::RegCloseKey(Hkey(key))); }

uint32_t Win32Registry::FlushRegKey(RegKey key) { return static_cast<uint32_t>(::RegFlushKey(Hkey(key))); }

uint32_t Win32Registry::QueryRegValueInfo(RegKey key, const std::u16string& name, uint32_t* type, uint32_t* size) {
  DWORD value_type = 0;
  DWORD value_size = 0;
  // A null data pointer asks only for the type and the size in bytes; callers can use that size as
  // QueryRegValue's capacity.
  LSTATUS status = ::RegQueryValueExW(Hkey(key), Wide(name), nullptr, &value_type, nullptr, &value_size);
  if (status == ERROR_SUCCESS) {
    *type = value_type;
    *size = value_size;
  }
  return static_cast<uint32_t>(status);
}

uint32_t Win32Registry::QueryRegValue(RegKey key, const std::u16string& name, uint32_t capacity, RegValue* value) {
  // Like EnumName, this uses at least one byte so the pointer is never null, even with a capacity
  // of 0.
  std::vector<uint8_t> buffer(capacity > 0 ? capacity : 1);
  DWORD value_type = 0;
  // On entry `size` is the capacity. On success it becomes the bytes actually stored, and the
  // buffer is cut to that length.
  DWORD size = capacity;
  LSTATUS status = ::RegQueryValueExW(Hkey(key), Wide(name), nullptr, &value_type, buffer.data(), &size);
  value->type = value_type;
  if (status == ERROR_SUCCESS) {
    buffer.resize(size);
    value->data = std::move(buffer);
  } else {
    // A value larger than `capacity` (ERROR_MORE_DATA) leaves `data` empty; the caller must ask
    // again with a larger capacity.
    value->data.clear();
  }
  return static_cast<uint32_t>(status);
}

uint32_t Win32Registry::SetRegValue(RegKey key, const std::u16string& name, uint32_t type,
                                    std::span<const uint8_t> data) {
  // RegSetValueExW takes a DWORD length. Anything longer is rejected here, not truncated by the
  // cast.
  if (data.size() > 0xFFFFFFFFu) return ERROR_INVALID_PARAMETER;
  return static_cast<uint32_t>(
      ::RegSetValueExW(Hkey(key), Wide(name), 0, type, data.data(), static_cast<DWORD>(data.size())));
}

uint32_t Win32Registry::DeleteRegValue(RegKey key, const std::u16string& name) {
  return static_cast<uint32_t>(::RegDeleteValueW(Hkey(key), Wide(name)));
}

uint32_t Win32Registry::DeleteRegKey(RegKey key, const std::u16string& sub_key, uint32_t view_bits, bool view_aware) {
  using DeleteKeyExFunction = LSTATUS(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
  // The lookup runs once, on the first call. GetModuleHandleW does not load advapi32; it finds the
  // copy already mapped for this file's registry calls.
  static const auto delete_key_ex = [] {
    HMODULE advapi32 = ::GetModuleHandleW(L"advapi32.dll");
    FARPROC address = advapi32 != nullptr ? ::GetProcAddress(advapi32, "RegDeleteKeyExW") : nullptr;
    return reinterpret_cast<DeleteKeyExFunction>(reinterpret_cast<void*>(address));
  }();
  // Only the view bits in kKeyWow64Views are passed. Without view awareness or RegDeleteKeyExW,
  // RegDeleteKeyW deletes in the default view.
  if (view_aware && delete_key_ex != nullptr) {
    return static_cast<uint32_t>(delete_key_ex(Hkey(key), Wide(sub_key), view_bits & kKeyWow64Views, 0));
  }
  return static_cast<uint32_t>(::RegDeleteKeyW(Hkey(key), Wide(sub_key)));
}

uint32_t Win32Registry::EnumRegKey(RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) {
  return EnumName(capacity, name, [&](wchar_t* buffer, DWORD* length) {
    return ::RegEnumKeyExW(Hkey(key), index, buffer, length, nullptr, nullptr, nullptr, nullptr);
  });
}

uint32_t Win32Registry::EnumRegValue(RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) {
  return EnumName(capacity, name, [&](wchar_t* buffer, DWORD* length) {
    return ::RegEnumValueW(Hkey(key), index, buffer, length, nullptr, nullptr, nullptr, nullptr);
  });
}

// The class name, security descriptor size and longest class are not requested.
uint32_t Win32Registry::QueryRegKeyInfo(RegKey key, RegKeyInfo* info) {
  DWORD sub_keys = 0, max_sub_key_len = 0, values = 0, max_value_name_len = 0, max_value_len = 0;
  FILETIME last_write{};
  LSTATUS status = ::RegQueryInfoKeyW(Hkey(key), nullptr, nullptr, nullptr, &sub_keys, &max_sub_key_len, nullptr,
                                      &values, &max_value_name_len, &max_value_len, nullptr, &last_write);
  if (status == ERROR_SUCCESS) {
    info->sub_keys = sub_keys;
    info->max_sub_key_len = max_sub_key_len;
    info->values = values;
    info->max_value_name_len = max_value_name_len;
    info->max_value_len = max_value_len;
    // The FILETIME halves joined into one 64-bit count of 100-nanosecond intervals.
    info->last_write_time = (static_cast<uint64_t>(last_write.dwHighDateTime) << 32) | last_write.dwLowDateTime;
  }
  return static_cast<uint32_t>(status);
}

uint32_t Win32Registry::ConnectRegistry(const std::u16string& machine, RegKey root, RegKey* result) {
  HKEY connected = nullptr;
  LSTATUS status = ::RegConnectRegistryW(OptionalWide(machine), Hkey(root), &connected);
  if (status == ERROR_SUCCESS) *result = reinterpret_cast<RegKey>(connected);
  return static_cast<uint32_t>(status);
}

uint32_t Win32Registry::LoadRegHive(RegKey key, const std::u16string& sub_key, const std::u16string& file) {
  return static_cast<uint32_t>(::RegLoadKeyW(Hkey(key), Wide(sub_key), Wide(file)));
}

uint32_t Win32Registry::UnloadRegHive(RegKey key, const std::u16string& sub_key) {
  return static_cast<uint32_t>(::RegUnLoadKeyW(Hkey(key), Wide(sub_key)));
}

uint32_t Win32Registry::RestoreRegKey(RegKey key, const std::u16string& file, uint32_t flags) {
  return static_cast<uint32_t>(::RegRestoreKeyW(Hkey(key), Wide(file), flags));
}

uint32_t Win32Registry::ReplaceRegKey(RegKey key, const std::u16string& sub_key, const std::u16string& new_file,
                                      const std::u16string& old_file) {
  return static_cast<uint32_t>(
      ::RegReplaceKeyW(Hkey(key), OptionalWide(sub_key), Wide(new_file), Wide(old_file)));
}

uint32_t Win32Registry::SaveRegKey(RegKey key, const std::u16string& file) {
  return static_cast<uint32_t>(::RegSaveKeyW(Hkey(key), Wide(file), /*lpSecurityAttributes=*/nullptr));
}

// NoDestructor keeps the instance alive through static destruction.
RegistryService& BackendRegistry() {
  static NoDestructor<Win32Registry> instance;  // usable until the module is gone
  return *instance;
}

}  // namespace zvxpp::os
