/*
 * Builds a read-only JSON tree by driving the JSON library's event parser with JsonTreeBuilder.
 * Scalars are appended to the child list of the current nesting level. When an array or object
 * closes, its children are copied as one block into the tree's monotonic arena, and the container
 * becomes a child of its parent, or the root at depth zero. String and key bytes are copied into
 * the same arena, so values stay valid while the JsonTree owning it lives.
 */
#include "upt_json_tree.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

namespace upt {

const char* JsonValue::type_name() const {
  switch (type_) {
    case Type::kNull:
      return "null";
    case Type::kBoolean:
      return "boolean";
    case Type::kInteger:
    case Type::kUnsigned:
    case Type::kFloat:
      return "number";
    case Type::kString:
      return "string";
    case Type::kArray:
      return "array";
    case Type::kObject:
      return "object";
  }
  return "null";
}

std::string JsonValue::NumberText() const {
  // Unsigned values print from the uint64 member, so 18446744073709551615 prints in full rather
  // than through the signed member.
  return type_ == Type::kUnsigned ? std::to_string(unsigned_) : std::to_string(integer_);
}

const JsonValue& JsonValue::operator[](size_t index) const { return children_[index].value; }

const JsonValue* JsonValue::Find(std::string_view key) const {
  if (!is_object()) return nullptr;
  // Searches from the last member backwards, so with repeated keys the later one wins:
  // {"a":1,"a":2} yields 2.
  for (size_t i = size_; i > 0; --i) {
    if (children_[i - 1].key == key) return &children_[i - 1].value;
  }
  return nullptr;
}

// Receives the parser's events. Children are collected per nesting level in
// reused vectors and copied into the arena once their container closes.
class JsonTreeBuilder {
 public:
  using Json = nlohmann::json;

  explicit JsonTreeBuilder(std::pmr::memory_resource& arena) : arena_(arena) {}

  const JsonValue& root() const { return root_; }
  const std::string& error() const { return error_; }

  bool null() { return Add(JsonValue()); }
  bool boolean(bool value) {
    JsonValue v;
    v.type_ = JsonValue::Type::kBoolean;
    v.boolean_ = value;
    return Add(v);
  }
  bool number_integer(Json::number_integer_t value) {
    JsonValue v;
    v.type_ = JsonValue::Type::kInteger;
    v.integer_ = value;
    return Add(v);
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    JsonValue v;
    v.type_ = JsonValue::Type::kUnsigned;
    v.unsigned_ = value;
    return Add(v);
  }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    JsonValue v;
    v.type_ = JsonValue::Type::kFloat;
    v.floating_ = value;
    return Add(v);
  }
  bool string(Json::string_t& value) {
    JsonValue v;
    v.type_ = JsonValue::Type::kString;
    v.text_ = Copy(value);
    v.size_ = value.size();
    return Add(v);
  }
  bool binary(Json::binary_t&) { return false; }  // not produced by JSON text
  bool key(Json::string_t& value) {
    // The key stays on the enclosing level until its value arrives through Add, which pairs them
    // into one member.
    levels_[depth_ - 1].key = std::string_view(Copy(value), value.size());
    return true;
  }
  bool start_object(size_t) { return Open(); }
  bool end_object() { return Close(JsonValue::Type::kObject); }
  bool start_array(size_t) { return Open(); }
  bool end_array() { return Close(JsonValue::Type::kArray); }
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

 private:
  struct Level {
    std::vector<JsonMember> children;
    std::string_view key;  // the object member being read
  };

  const char* Copy(const std::string& text) {
    if (text.empty()) return "";
    auto* copy = static_cast<char*>(arena_.allocate(text.size(), 1));
    std::memcpy(copy, text.data(), text.size());
    return copy;
  }

  bool Add(const JsonValue& value) {
    if (depth_ == 0) {
      root_ = value;
    } else {
      Level& level = levels_[depth_ - 1];
      level.children.push_back({level.key, value});
    }
    return true;
  }

  bool Open() {
    // A level is created only the first time a depth is reached and then reused, so its vector
    // keeps its capacity across sibling containers.
    if (levels_.size() == depth_) levels_.emplace_back();
    levels_[depth_].children.clear();
    levels_[depth_].key = {};
    ++depth_;
    return true;
  }

  bool Close(JsonValue::Type type) {
    // Decrementing depth_ first makes the closing Add attach the finished container to its parent
    // level. The children are copied out before any later Open clears this reused vector.
    const std::vector<JsonMember>& children = levels_[--depth_].children;
    JsonValue v;
    v.type_ = type;
    v.size_ = children.size();
    if (!children.empty()) {
      auto* copy = static_cast<JsonMember*>(arena_.allocate(children.size() * sizeof(JsonMember), alignof(JsonMember)));
      std::uninitialized_copy(children.begin(), children.end(), copy);
      v.children_ = copy;
    }
    return Add(v);
  }

  std::pmr::memory_resource& arena_;
  std::vector<Level> levels_;
  size_t depth_ = 0;
  JsonValue root_;
  std::string error_;
};

JsonTree::JsonTree(std::string_view text)
    // About one tree entry per 16 bytes of text, 40 bytes each.
    : arena_(std::make_unique<std::pmr::monotonic_buffer_resource>(std::max<size_t>(text.size() * 3, 4096))) {
  JsonTreeBuilder builder(*arena_);
  // sax_parse fails when the builder's parse_error returns false, which leaves the library's
  // message in error().
  if (!nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder)) {
    throw JsonSyntaxError(builder.error());
  }
  root_ = builder.root();
}

}  // namespace upt
