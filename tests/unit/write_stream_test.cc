/*
 * Tests WriteStream, a growable byte buffer with a write position. Writes overwrite bytes at the
 * position and extend past the end, and Seek moves the position. Bytes reads without changing
 * anything, and Release hands over the content and resets the stream.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "container/byte_stream.h"

namespace zvxpp {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(WriteStreamTest, AppendsPatchesAndExtendsAtThePosition) {
  WriteStream out;
  out.Reserve(2);
  EXPECT_EQ(out.Size(), 0u);
  // Numbers are stored little-endian in the given width, so 0x04030201 becomes 01 02 03 04.
  out.WriteNumber(0x04030201, 4);
  out.WriteNumber(0x0605, 2);
  out.Seek(1);
  out.WriteNumber(0xAA, 1);  // patch: the size stays
  EXPECT_EQ(out.Size(), 6u);
  EXPECT_EQ(out.Position(), 2u);
  out.Seek(5);
  const uint8_t tail[] = {0xB0, 0xB1, 0xB2};
  // From position 5, one byte is overwritten and two are added, so the size grows from 6 to 8.
  out.Write(tail, 3);  // over the end
  EXPECT_EQ(out.Bytes(), (Bytes{1, 0xAA, 3, 4, 5, 0xB0, 0xB1, 0xB2}));
  out.Write(nullptr, 0);
  EXPECT_EQ(out.Size(), 8u);
}

TEST(WriteStreamTest, KeepsEveryByteAcrossGrowthAndRelease) {
  WriteStream out;
  Bytes expected;
  for (uint32_t i = 0; i < 20000; ++i) {
    // Width 0 writes nothing, and width w writes the low w bytes of i.
    out.WriteNumber(i, i % 5);  // widths 0 to 4
    for (uint32_t b = 0; b < i % 5; ++b) expected.push_back(static_cast<uint8_t>(i >> (8 * b)));
    if (i == 3000) {
      EXPECT_EQ(out.Bytes(), expected);  // reading midway changes nothing
    }
  }
  EXPECT_EQ(out.Size(), expected.size());
  // After Release, size and position are 0, and the next write starts a new buffer.
  EXPECT_EQ(out.Release(), expected);
  EXPECT_EQ(out.Size(), 0u);
  EXPECT_EQ(out.Position(), 0u);
  out.WriteNumber(7, 1);
  EXPECT_EQ(out.Release(), Bytes{7});
}

}  // namespace
}  // namespace zvxpp
