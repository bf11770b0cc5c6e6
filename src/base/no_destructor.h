// Holds a T constructed on first use in static storage and never destroyed,
// so that it stays usable during module unload whatever the order of
// static destruction, and owns no heap block that could outlive the module.
#pragma once

#include <new>
#include <utility>

namespace zvxpp {

template <class T>
class NoDestructor {
 public:
  template <class... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;

  T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }
  T* operator->() { return &get(); }
  T& operator*() { return get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace zvxpp
