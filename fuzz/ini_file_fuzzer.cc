// Loads arbitrary bytes as an INI file (any byte-order mark, or none), writes
// a few keys the input chooses, saves, loads the saved bytes again and
// saves once more. Every key written must read back as written, in the
// object that wrote it and after the reload, and the two saves must agree
// byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/ini_file.h"

namespace {

struct Edit {
  std::u16string section, key, value;
};

// Names and values from a small alphabet with no INI syntax and no letter
// case in it, so that what is written reads back unchanged and two names
// match exactly when they are equal.
std::u16string Word(std::span<const uint8_t>& input, bool allow_empty) {
  static constexpr char16_t kAlphabet[] = u"abc019_-.* \u4e2d";
  constexpr size_t kLetters = sizeof(kAlphabet) / sizeof(kAlphabet[0]) - 1;
  std::u16string word;
  size_t length = input.empty() ? 0 : input[0] % 6;
  if (!input.empty()) input = input.subspan(1);
  for (size_t i = 0; i < length && !input.empty(); ++i) {
    word.push_back(kAlphabet[input[0] % kLetters]);
    input = input.subspan(1);
  }
  // Names and values are trimmed when saved.
  while (!word.empty() && word.back() == u' ') word.pop_back();
  while (!word.empty() && word.front() == u' ') word.erase(word.begin());
  if (word.empty() && !allow_empty) word = u"k";
  return word;
}

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first bytes steer the edits; the rest is the file.
  std::span<const uint8_t> input(data, size);
  const size_t steer = input.empty() ? 0 : std::min<size_t>(input[0], input.size() - 1);
  std::span<const uint8_t> edits_input = input.subspan(input.empty() ? 0 : 1, steer);
  std::span<const uint8_t> file = input.subspan(input.empty() ? 0 : 1 + steer);

  zvxpp::IniFile ini;
  ini.LoadFromStream(file);
  std::vector<Edit> edits;
  while (!edits_input.empty() && edits.size() < 4) {
    Edit edit{Word(edits_input, false), Word(edits_input, false), Word(edits_input, true)};
    ini.WriteString(edit.section, edit.key, edit.value);
    edits.push_back(std::move(edit));
  }
  // Later writes of the same key win.
  auto expected = [&](const Edit& edit) {
    std::u16string value;
    for (const Edit& e : edits) {
      if (e.section == edit.section && e.key == edit.key) value = e.value;
    }
    return value;
  };
  for (const Edit& edit : edits) {
    if (ini.ReadString(edit.section, edit.key, u"\x1f") != expected(edit)) Fail("a written key reads otherwise");
  }

  std::vector<uint8_t> first;
  ini.SaveToStream(first);
  zvxpp::IniFile reloaded;
  reloaded.LoadFromStream(first);
  for (const Edit& edit : edits) {
    if (reloaded.ReadString(edit.section, edit.key, u"\x1f") != expected(edit)) {
      Fail("a written key reads otherwise after a reload");
    }
  }
  std::vector<uint8_t> second;
  reloaded.SaveToStream(second);
  if (first != second) Fail("saving a reloaded file changed its bytes");
  return 0;
}
