// The image store: every picture of a configuration, stored once and
// referred to by its position (the 16-bit image index).
//
//   count   2 bytes
//   per image:
//     flag  4   a number attached when the image was added
//     ldata 4   image file bytes
//     lmd5  4   digest text bytes (32: lower-case hex MD5 of the file bytes, UTF-8)
//     lname 4   name bytes (file name without folder, UTF-16LE)
//     data  ldata + lmd5 + lname bytes, in that order
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "container/block.h"

namespace zvxpp {

// The MD5 digest of `bytes` as 32 lower-case hexadecimal digits.
std::string DigestText(std::span<const uint8_t> bytes);

// One stored image. `data` always holds exactly ldata + lmd5 + lname bytes
// once parsed or filled; the accessors never read past `data` even when a
// caller breaks that.
class Image : public ConfigPart {
 public:
  Image() = default;

  // Reads the four numbers and the bytes they announce, replacing the
  // buffer. Bytes the data cannot supply are 0xFF; an announced size far
  // beyond the data is cut to what the data could justify, and the three
  // sizes are cut to match the buffer.
  void Parse(ReadStream& stream);
  // Writes the four numbers and the buffer.
  void SaveToStream(WriteStream& stream) const;

  uint32_t GetFlag() const { return flag; }
  // The image file's bytes (valid while the image is unchanged).
  std::span<const uint8_t> GetImageBytes() const;
  // The digest text; empty without a buffer.
  std::u16string GetMD5() const;
  // The file name without folder; empty without a buffer.
  std::u16string GetName() const;

  // Fills the image from the file at `filename` with flag `_flag`. False,
  // leaving the image unchanged, when the file cannot be read.
  bool ReadFormFile(const std::u16string& filename, uint32_t new_flag);
  // Fills the image from a file's bytes and its path.
  void Fill(std::vector<uint8_t> file_bytes, std::u16string_view filename, uint32_t new_flag);

  uint32_t flag = 0;
  uint32_t ldata = 0;
  uint32_t lmd5 = 0;
  uint32_t lname = 0;
  BlockBytes data;  // refers into the parsed buffer until changed

 private:
  // The bytes of `data` from `offset` on, at most `count` of them.
  std::span<const uint8_t> Part(uint64_t offset, uint32_t count) const;
};

// The store. Positions are image indexes; several images may share a
// digest text, and digest lookups answer the first.
class ImageStore : public ConfigPart {
 public:
  // Positions are 16-bit in the file and in the layouts.
  static constexpr size_t kMaxImages = 65535;

  ImageStore() = default;

  // Reads the count and that many images, appending them.
  void Parse(ReadStream& stream);
  // Writes the count and every image in order.
  void SaveToStream(WriteStream& stream) const;

  // The image at `nIndex`, or null when there is none. Owned by the store;
  // read-only, since images are listed under their digest.
  const Image* GetImage(int64_t index) const;
  int32_t GetCount() const { return static_cast<int32_t>(images_.size()); }
  // Removes the image at `nIndex`; later images move one position down.
  // Nothing happens when the position does not exist.
  void DelImage(int64_t index);

  // Appends `image` (not null) as Parse does, even when its digest is
  // stored already. Answers its position, or -1 (dropping it) when the store
  // is full.
  int32_t Add(std::unique_ptr<Image> image);
  // Adds the file at `filename` unless an image with its digest is stored.
  // Answers the position of the stored or added image, or -1 when the file
  // cannot be read or the store is full.
  int32_t ReadDataFromImageFile(const std::u16string& filename);
  // The position of the first image with the digest of the file's bytes,
  // or -1 (also when the file cannot be read).
  int32_t GetImageFileIndex(const std::u16string& filename) const;
  // The position of the first image whose name equals `filename` (no
  // folder) with A-Z compared without case, or -1.
  int32_t GetIndexFromFilename(std::u16string_view filename) const;

  const std::vector<std::unique_ptr<Image>>& ImageList() const { return images_; }

 private:
  void Append(std::unique_ptr<Image> image);
  int32_t FindDigest(const std::u16string& digest) const;
  void RebuildDigestIndex();

  std::vector<std::unique_ptr<Image>> images_;
  // Digest text -> position of the first image carrying it.
  std::unordered_map<std::u16string, size_t> first_by_digest_;
};

}  // namespace zvxpp
