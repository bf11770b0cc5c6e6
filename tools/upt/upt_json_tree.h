// A read-only JSON tree for build and lint: parsed with the JSON library's
// event interface (same grammar, same error messages as its own parser)
// into flat arrays owned by one arena, so a large configuration costs a few
// big allocations instead of one per value.
#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <stdexcept>
#include <string>
#include <string_view>

namespace upt {

// Malformed JSON text; what() is the JSON library's message.
class JsonSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct JsonMember;

// One value. Strings and children live in the JsonTree that made them.
class JsonValue {
 public:
  enum class Type : uint8_t { kNull, kBoolean, kInteger, kUnsigned, kFloat, kString, kArray, kObject };

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::kNull; }
  bool is_object() const { return type_ == Type::kObject; }
  bool is_array() const { return type_ == Type::kArray; }
  bool is_string() const { return type_ == Type::kString; }
  bool is_number() const { return type_ == Type::kInteger || type_ == Type::kUnsigned || type_ == Type::kFloat; }
  bool is_number_integer() const { return type_ == Type::kInteger || type_ == Type::kUnsigned; }
  bool is_number_unsigned() const { return type_ == Type::kUnsigned; }
  // The JSON library's names: "null", "boolean", "number", "string",
  // "array", "object".
  const char* type_name() const;

  // REQUIRES: is_number_integer(); the value as the JSON text wrote it.
  int64_t integer() const { return integer_; }
  uint64_t unsigned_integer() const { return type_ == Type::kUnsigned ? unsigned_ : static_cast<uint64_t>(integer_); }
  // REQUIRES: is_number_integer(); the number as JSON text.
  std::string NumberText() const;
  // REQUIRES: is_string().
  std::string_view text() const { return {text_, size_}; }

  // Members of an object or elements of an array (keys empty), in order.
  const JsonMember* begin() const { return size() > 0 ? children_ : nullptr; }
  const JsonMember* end() const;
  size_t size() const { return is_object() || is_array() ? size_ : 0; }
  // REQUIRES: is_array() and index < size().
  const JsonValue& operator[](size_t index) const;
  // The member named `key`; with repeated keys the last one, as the JSON
  // library keeps. Null when absent or not an object.
  const JsonValue* Find(std::string_view key) const;

 private:
  friend class JsonTreeBuilder;

  Type type_ = Type::kNull;
  union {
    bool boolean_;
    int64_t integer_ = 0;
    uint64_t unsigned_;
    double floating_;
  };
  union {
    const char* text_ = nullptr;
    const JsonMember* children_;
  };
  size_t size_ = 0;
};

struct JsonMember {
  std::string_view key;
  JsonValue value;
};

inline const JsonMember* JsonValue::end() const { return size() > 0 ? children_ + size_ : nullptr; }

// A parsed document; values stay valid while the tree lives.
class JsonTree {
 public:
  // Throws JsonSyntaxError when `text` is not one JSON value.
  explicit JsonTree(std::string_view text);
  JsonTree(const JsonTree&) = delete;
  JsonTree& operator=(const JsonTree&) = delete;

  const JsonValue& root() const { return root_; }

 private:
  std::unique_ptr<std::pmr::monotonic_buffer_resource> arena_;
  JsonValue root_;
};

}  // namespace upt
