// Windows: the file's access list as SDDL text.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "support/file_identity.h"

namespace zvxpp::testing {
namespace {

// Reinterprets the UTF-16 buffer as wchar_t, which is 16 bits on Windows; the pointer is valid
// only while `text` lives.
const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

}  // namespace

bool GiveForeignIdentity(const std::u16string& path) {
  // Everyone, administrators and the system may do anything; not
  // inherited from the folder.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The system allocates the converted descriptor, and LocalFree releases it below whether or not
  // the later calls succeed.
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)(A;;FA;;;BA)(A;;FA;;;SY)",
                                                              SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  // `dacl` points inside `descriptor`, so it is applied before the descriptor is freed; the
  // protected flag keeps the folder's entries from being merged back in.
  bool ok = ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) &&
            ::SetNamedSecurityInfoW(const_cast<wchar_t*>(W(path)), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    dacl, nullptr) == ERROR_SUCCESS;
  ::LocalFree(descriptor);
  return ok;
}

std::string IdentityOf(const std::u16string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Only the DACL is requested, so owner and group never appear in the text.
  if (::GetNamedSecurityInfoW(W(path), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                              &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  wchar_t* text = nullptr;
  std::string result;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
    // Each UTF-16 unit becomes one char; units at or above 0x80 become '?', so the result is plain
    // ASCII.
    for (const wchar_t* p = text; *p != 0; ++p) result += static_cast<char>(*p < 0x80 ? *p : '?');
    ::LocalFree(text);
  }
  ::LocalFree(descriptor);
  // Empty when the conversion fails, even though the descriptor was read.
  return result;
}

}  // namespace zvxpp::testing
