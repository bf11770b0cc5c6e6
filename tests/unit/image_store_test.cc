/*
 * Tests ImageStore and Image, starting with parsing a layout of a 16-bit count followed, for each
 * image, by a flag, three 32-bit lengths (image bytes, digest text, UTF-16 name) and then those
 * bytes. It also covers how short or oversized input is cut, and how the accessors split the one
 * data buffer. Files are added through ReadDataFromImageFile, which digests their bytes, returns
 * the position of an image of known content and picks the flag. Lookups by digest and by name
 * follow deletions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf.h"
#include "container/image_store.h"
#include "support/block_io.h"
#include "support/config_builder.h"
#include "support/sample_blocks.h"
#include "support/temp_dir.h"

namespace zvxpp {
namespace {

using testing::AddImage;
using testing::ByteBuilder;
using testing::SavedBytes;
using testing::TempDir;
using testing::WriteFileBytes;

std::unique_ptr<ImageStore> ParseStore(const std::vector<uint8_t>& bytes, size_t* consumed = nullptr) {
  return testing::ParseFromBytes<ImageStore>(bytes, consumed);
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// DigestText must give the 32-digit lowercase hex MD5 of each input, empty input included.
TEST(DigestTextTest, Rfc1321TestSuite) {
  const struct {
    std::string_view input;
    std::string_view digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(DigestText(Bytes(c.input)), c.digest) << '"' << c.input << '"';
}

constexpr std::string_view kAbcDigest = "900150983cd24fb0d6963f7d28e17f72";

// Its write-back: BlockTableTest.EveryKindWritesBackExactlyTheBytesItParsed.
TEST(ImageStoreTest, ReadsTheDocumentedLayout) {
  auto store = ParseStore(testing::SampleImageStore());

  ASSERT_EQ(store->GetCount(), 3);
  const Image* first = store->GetImage(0);
  EXPECT_EQ(first->GetFlag(), 7u);
  EXPECT_EQ((std::vector<uint8_t>(first->GetImageBytes().begin(), first->GetImageBytes().end())), Bytes("abc"));
  EXPECT_EQ(first->GetMD5(), Utf8ToUtf16(kAbcDigest));
  EXPECT_EQ(first->GetName(), u"Büro.png");
  // A flag with the top bit set comes back as the full unsigned value.
  EXPECT_EQ(store->GetImage(1)->GetFlag(), 0x80000002u);
  EXPECT_EQ(store->GetImage(1)->GetName(), u"copy.png");
  EXPECT_EQ(store->GetImage(2)->GetMD5(), u"");
  EXPECT_EQ(store->GetImage(2)->GetName(), u"");
  // Positions below zero, at the count or beyond it all give null.
  for (int64_t outside : {int64_t{-1}, int64_t{3}, int64_t{65535}}) EXPECT_EQ(store->GetImage(outside), nullptr);
}

TEST(ImageStoreTest, EmptyStore) {
  // Two zero bytes are a count of 0, and saving writes back just that count.
  auto store = ParseStore({0, 0});
  EXPECT_EQ(store->GetCount(), 0);
  EXPECT_EQ(store->GetImage(0), nullptr);
  EXPECT_EQ(SavedBytes(*store), (std::vector<uint8_t>{0, 0}));
}

TEST(ImageStoreTest, ShortDataKeepsWhatCouldBeRead) {
  ByteBuilder b;
  b.U16(2).U32(1).U32(4).U32(32).U32(4).Raw(Bytes("ab"));  // ends inside the image bytes
  auto store = ParseStore(b.bytes());
  ASSERT_EQ(store->GetCount(), 2);
  const Image* image = store->GetImage(0);
  // The declared 4 + 32 + 4 = 40 bytes are kept: the two bytes read, then 0xFF padding for the
  // rest.
  EXPECT_EQ(image->data.size(), 40u);
  EXPECT_EQ(image->data[1], 'b');
  EXPECT_EQ(image->data[2], 0xFF);
  // The second image is wholly missing and comes out empty instead of failing the parse.
  EXPECT_EQ(store->GetImage(1)->data.size(), 0u);
  EXPECT_EQ(store->GetImage(1)->GetName(), u"");
}

TEST(ImageStoreTest, SizesFarBeyondTheDataAreCutToAConsistentImage) {
  ByteBuilder b;
  b.U16(1).U32(0).U32(0xFFFFFFFFu).U32(0xFFFFFFFFu).U32(0xFFFFFFFFu).Raw(Bytes("xyz"));
  auto store = ParseStore(b.bytes());
  const Image* image = store->GetImage(0);
  ASSERT_NE(image, nullptr);
  // Only the 3 real bytes plus the padding limit are kept, not the declared sum of three lengths
  // of 0xFFFFFFFF.
  EXPECT_EQ(image->data.size(), 3u + ConfigPart::kMaxUnsuppliedBlockBytes);
  // The lengths are cut to add up to the kept data, and all of it counts as image bytes.
  EXPECT_EQ(uint64_t{image->ldata} + image->lmd5 + image->lname, image->data.size());
  EXPECT_EQ(image->GetImageBytes().size(), image->data.size());
  EXPECT_EQ(image->GetMD5(), u"");

  // What is written reads back as the same image.
  auto saved = SavedBytes(*store);
  auto back = ParseStore(saved);
  ASSERT_EQ(back->GetCount(), 1);
  EXPECT_EQ(back->GetImage(0)->data, image->data);
  EXPECT_EQ(SavedBytes(*back), saved);
}

TEST(ImageStoreTest, AccessorsStayInsideTheBufferWhenSizesDisagree) {
  Image image;
  image.data = {1, 2, 3};
  image.ldata = 2;
  image.lmd5 = 32;
  image.lname = 100;
  // ldata 2 gives {1, 2}. The digest wants 32 bytes but only the byte 3 remains, so it reads
  // "\x03", and the name gets nothing.
  EXPECT_EQ(image.GetImageBytes().size(), 2u);
  EXPECT_EQ(image.GetMD5(), u"\x03");
  EXPECT_EQ(image.GetName(), u"");
}

class ImageFilesTest : public ::testing::Test {
 protected:
  // Writes the content to a file in the temporary folder and returns that file's UTF-16 path.
  std::u16string File(const std::string& name, std::string_view content) {
    WriteFileBytes(dir_.path() / name, Bytes(content));
    return dir_.File(name);
  }

  TempDir dir_;
};

TEST_F(ImageFilesTest, ReadFormFileStoresBytesDigestAndName) {
  Image image;
  ASSERT_TRUE(image.ReadFormFile(File("Logo.png", "abc"), 5));
  // The data is the file bytes, then the 32-character digest text, then the name as UTF-16; its 8
  // characters make lname 16.
  auto expected = ByteBuilder().Utf8("abc").Utf8(kAbcDigest).Utf16(u"Logo.png").bytes();
  EXPECT_EQ(image.data, expected);
  EXPECT_EQ(image.flag, 5u);
  EXPECT_EQ(image.ldata, 3u);
  EXPECT_EQ(image.lmd5, 32u);
  EXPECT_EQ(image.lname, 16u);

  // A missing file returns false and leaves the image as it was.
  EXPECT_FALSE(image.ReadFormFile(dir_.File("missing.png"), 9));
  EXPECT_EQ(image.flag, 5u);
  EXPECT_EQ(image.data, expected);
}

TEST_F(ImageFilesTest, ReadDataFromImageFileNumbersFlagsAndSkipsKnownContent) {
  ImageStore store;
  EXPECT_EQ(store.ReadDataFromImageFile(File("a.png", "first")), 0);
  EXPECT_EQ(store.ReadDataFromImageFile(File("b.png", "second")), 1);
  EXPECT_EQ(store.GetImage(0)->GetFlag(), 0u);
  EXPECT_EQ(store.GetImage(1)->GetFlag(), 0u);
  // The same content under another name returns the stored index and adds nothing.
  EXPECT_EQ(store.ReadDataFromImageFile(File("same-as-b.png", "second")), 1);
  EXPECT_EQ(store.GetCount(), 2);
  EXPECT_EQ(store.ReadDataFromImageFile(dir_.File("missing.png")), -1);
  EXPECT_EQ(store.GetCount(), 2);

  ByteBuilder b;
  b.U16(1);
  AddImage(b, 2, Bytes("x"), "9dd4e461268c8034f5c8564e155c67a6", u"x.png");
  auto parsed = ParseStore(b.bytes());
  // A new store gives its first images flag 0, while after a parsed image of flag 2 the next added
  // one gets 3.
  EXPECT_EQ(parsed->ReadDataFromImageFile(File("c.png", "third")), 1);
  EXPECT_EQ(parsed->GetImage(1)->GetFlag(), 3u);
}

TEST_F(ImageFilesTest, AMissingFileNeverMatchesAnEmptyImage) {
  // The digest of zero bytes must not stand in for a file that cannot be read.
  ImageStore store;
  ASSERT_EQ(store.ReadDataFromImageFile(File("empty.png", "")), 0);
  // The missing file still gives -1, although the empty image carries the digest of zero bytes.
  EXPECT_EQ(store.ReadDataFromImageFile(dir_.File("missing.png")), -1);
  EXPECT_EQ(store.GetImageFileIndex(dir_.File("missing.png")), -1);
  EXPECT_EQ(store.GetCount(), 1);
}

TEST_F(ImageFilesTest, DigestAndNameLookupsFollowDeletions) {
  ByteBuilder b;
  b.U16(3);
  AddImage(b, 0, Bytes("zero"), DigestText(Bytes("zero")), u"Zero.PNG");
  AddImage(b, 0, Bytes("abc"), kAbcDigest, u"one.png");
  AddImage(b, 0, Bytes("abc"), kAbcDigest, u"two.png");
  auto store = ParseStore(b.bytes());
  const std::u16string abc_file = File("other-name.png", "abc");
  // Content equal to two images finds the first of them, at 1.
  EXPECT_EQ(store->GetImageFileIndex(abc_file), 1);
  EXPECT_EQ(store->GetImageFileIndex(File("unknown.png", "nothing like it")), -1);
  // File names match in any case.
  EXPECT_EQ(store->GetIndexFromFilename(u"zero.png"), 0);
  EXPECT_EQ(store->GetIndexFromFilename(u"TWO.PNG"), 2);
  EXPECT_EQ(store->GetIndexFromFilename(u"three.png"), -1);

  const Image* second = store->GetImage(1);
  // Deleting shifts later images down without replacing the objects.
  store->DelImage(0);
  ASSERT_EQ(store->GetCount(), 2);
  EXPECT_EQ(store->GetImage(0), second);
  EXPECT_EQ(store->GetImageFileIndex(abc_file), 0);
  store->DelImage(0);
  EXPECT_EQ(store->GetImageFileIndex(abc_file), 0);  // the duplicate is found now
  EXPECT_EQ(store->GetIndexFromFilename(u"two.png"), 0);
  // Positions out of range are ignored.
  store->DelImage(1);  // no such position
  store->DelImage(-1);
  EXPECT_EQ(store->GetCount(), 1);
}

TEST_F(ImageFilesTest, AFullStoreAddsNothing) {
  ByteBuilder b;
  b.U16(65535).Fill(65535 * 16, 0);  // 65,535 empty images
  auto store = ParseStore(b.bytes());
  ASSERT_EQ(store->GetCount(), 65535);
  // 65,535 is the most a 16-bit count holds, so neither adding a file nor Add finds room, and both
  // return -1.
  EXPECT_EQ(store->ReadDataFromImageFile(File("new.png", "new")), -1);
  auto image = std::make_unique<Image>();
  image->Fill(Bytes("new"), u"new.png", 1);
  EXPECT_EQ(store->Add(std::move(image)), -1);
  EXPECT_EQ(store->GetCount(), 65535);
}

TEST_F(ImageFilesTest, AddAppendsImagesAndListsTheFirstOfEachDigest) {
  ImageStore store;
  for (const char16_t* name : {u"one.png", u"two.png"}) {
    auto image = std::make_unique<Image>();
    image->Fill(Bytes("abc"), name, 3);
    const Image* added = image.get();
    // Add returns the new position. Both images share one digest, so the digest lookup finds the
    // first.
    const int32_t position = store.Add(std::move(image));
    EXPECT_EQ(store.GetImage(position), added);
  }
  EXPECT_EQ(store.GetCount(), 2);
  EXPECT_EQ(store.GetImageFileIndex(File("abc.png", "abc")), 0);
  EXPECT_EQ(store.GetIndexFromFilename(u"TWO.png"), 1);
}

}  // namespace
}  // namespace zvxpp
