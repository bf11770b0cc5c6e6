// Called by the backend's module entry (DllMain on Windows, the shared
// object's constructor and destructor elsewhere). Defined by the library.
#pragma once

namespace zvxpp {
void OnProcessAttach() noexcept;
void OnProcessDetach() noexcept;
}  // namespace zvxpp
