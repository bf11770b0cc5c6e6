// Sample objects of each kind with something in every field, written from
// the documented layout: shared by the tests of each kind and by the table of
// objects that must write back exactly the bytes they parsed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "support/config_builder.h"

namespace zvxpp::testing {

// A PM window with every section present and something in every list.
PmWindowFixture FullPmWindow();
// An HD window with something in every list and font.
HdWindowFixture FullHdWindow();

// A text block with one entry per list, written by hand from the layout:
// counts 2 bytes, flags 3 bytes, lengths 1 byte except the text's 2 bytes;
// `text` is the text entry's bytes.
ByteBuilder HandWrittenTextBlock(bool underline, const std::vector<uint8_t>& text);

// A URL block of three URLs (the second 300 bytes long, the third a
// duplicate key) and two types (the second empty).
std::vector<uint8_t> SampleUrlBlock();
// A stat block of two entries, one of them non-ASCII.
std::vector<uint8_t> SampleStatBlock();

// An image entry of the store, written by hand from the documented layout.
ByteBuilder& AddImage(ByteBuilder& b, uint32_t flag, const std::vector<uint8_t>& bytes, std::string_view md5,
                      std::u16string_view name);
// An image store of three images: "abc" twice under one digest, and one
// without buffer, digest or name.
std::vector<uint8_t> SampleImageStore();

}  // namespace zvxpp::testing
