// Parses a container object from bytes and writes one back to bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "container/byte_stream.h"

namespace zvxpp::testing {

// A `T` parsed from `bytes` of format revision `revision`; `consumed` (when
// given) receives how many bytes the parse read.
template <class T>
std::unique_ptr<T> ParseFromBytes(const std::vector<uint8_t>& bytes, size_t* consumed = nullptr,
                                  FormatRevision revision = FormatRevision::kCurrent) {
  ReadStream stream(bytes, revision);
  auto object = std::make_unique<T>();
  object->Parse(stream);
  if (consumed != nullptr) *consumed = stream.Position();
  return object;
}

// What `object.SaveToStream` writes.
template <class T>
std::vector<uint8_t> SavedBytes(const T& object) {
  WriteStream out;
  object.SaveToStream(out);
  return out.Release();
}

// A `T` (made with `args`) parsed from `bytes` and one byte after them: how
// many bytes the parse read, and what the object writes back.
struct WriteBack {
  size_t consumed = 0;
  std::vector<uint8_t> saved;
};
template <class T, class... Args>
WriteBack ParseAndWriteBack(const std::vector<uint8_t>& bytes, Args... args) {
  std::vector<uint8_t> trailing = bytes;
  trailing.push_back(0xEE);
  ReadStream stream(trailing);
  T object(args...);
  object.Parse(stream);
  return {stream.Position(), SavedBytes(object)};
}

}  // namespace zvxpp::testing
