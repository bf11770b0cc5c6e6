/*
 * Keeps each picture of a configuration once, as a flag, three sizes and one buffer holding the
 * file bytes, their MD5 digest text and the UTF-16LE file name, back to back. Image parses and
 * saves that record and slices the buffer into its three parts. ImageStore owns the images in
 * order, and a position is an image index. A side map from digest text to the first position
 * carrying it answers duplicate checks without scanning. Append keeps that map current on every
 * insertion, and DelImage rebuilds it because later positions shift.
 */
#include "container/image_store.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "base/utf.h"
#include "platform/os/os.h"
#include "platform/path_util.h"

namespace zvxpp {

// Each digest byte becomes two digits, high nibble first; a byte 0xA7 gives "a7". The 16-byte MD5
// therefore yields the 32 characters reserved.
std::string DigestText(std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (uint8_t b : os::System().Md5(bytes)) {
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0x0F]);
  }
  return text;
}

// ---- Image ------------------------------------------------------------

void Image::Parse(ReadStream& stream) {
  flag = ReadNumber(stream, 4);
  ldata = ReadNumber(stream, 4);
  lmd5 = ReadNumber(stream, 4);
  lname = ReadNumber(stream, 4);
  uint64_t total = uint64_t{ldata} + lmd5 + lname;
  const uint64_t remaining = stream.Remaining();
  // Only a shortfall larger than the allowance is cut. With R bytes remaining and allowance K,
  // total becomes R + K. The sizes then fill it in order: if ldata is at least R + K, ldata = R +
  // K and lmd5 = lname = 0.
  if (total > remaining && total - remaining > kMaxUnsuppliedBlockBytes) {
    // The data cannot supply these sizes: keep what it holds plus the usual
    // allowance, and make the sizes describe that buffer.
    total = remaining + kMaxUnsuppliedBlockBytes;
    ldata = static_cast<uint32_t>(std::min<uint64_t>(ldata, total));
    lmd5 = static_cast<uint32_t>(std::min<uint64_t>(lmd5, total - ldata));
    lname = static_cast<uint32_t>(total - ldata - lmd5);
  }
  // Only the missing tail is unset.
  data = stream.ReadBlockBytes(static_cast<size_t>(total));
}

void Image::SaveToStream(WriteStream& stream) const {
  stream.WriteNumber(flag, 4);
  stream.WriteNumber(ldata, 4);
  stream.WriteNumber(lmd5, 4);
  stream.WriteNumber(lname, 4);
  stream.Write(data);
}

// Clamps to the buffer. With 10 bytes, offset 8 and count 5, it gives 2 bytes; with offset 10 or
// more, it gives none.
std::span<const uint8_t> Image::Part(uint64_t offset, uint32_t count) const {
  if (offset >= data.size()) return {};
  size_t available = data.size() - static_cast<size_t>(offset);
  return data.span().subspan(static_cast<size_t>(offset), std::min<size_t>(count, available));
}

std::span<const uint8_t> Image::GetImageBytes() const { return Part(0, ldata); }

std::u16string Image::GetMD5() const { return Utf8ToUtf16(Part(ldata, lmd5)); }

// The offset is summed in 64 bits, so ldata + lmd5 cannot wrap past 2^32.
std::u16string Image::GetName() const { return Utf16LeToString(Part(uint64_t{ldata} + lmd5, lname)); }

// Sizes are taken before the digest and name are appended, so ldata counts the file bytes alone.
// The buffer order matches the parts GetImageBytes, GetMD5 and GetName slice.
void Image::Fill(std::vector<uint8_t> file_bytes, std::u16string_view filename, uint32_t new_flag) {
  const std::string digest = DigestText(file_bytes);
  const std::string name = StringToUtf16Le(ExtractFileName(filename));
  flag = new_flag;
  ldata = static_cast<uint32_t>(file_bytes.size());
  lmd5 = static_cast<uint32_t>(digest.size());
  lname = static_cast<uint32_t>(name.size());
  file_bytes.insert(file_bytes.end(), digest.begin(), digest.end());
  file_bytes.insert(file_bytes.end(), name.begin(), name.end());
  data = std::move(file_bytes);
}

namespace {

// The file's bytes, or none when it cannot be read or its size does not fit
// the 32-bit size field of an image.
std::optional<std::vector<uint8_t>> ReadImageFile(const std::u16string& filename) {
  auto bytes = os::Files().ReadWholeFile(filename);
  if (!bytes || bytes->size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

bool Image::ReadFormFile(const std::u16string& filename, uint32_t new_flag) {
  auto bytes = ReadImageFile(filename);
  if (!bytes) return false;
  Fill(std::move(*bytes), filename, new_flag);
  return true;
}

// ---- ImageStore ----------------------------------------------------------------

void ImageStore::Parse(ReadStream& stream) {
  // The count field is 2 bytes wide. Once the stream is at its end, only max_past_end further
  // images are built, and the loop stops there.
  const uint32_t count = ReadNumber(stream, 2);
  const uint32_t max_past_end = MaxBlocksPastEnd(stream);
  uint32_t past_end = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (stream.AtEnd() && ++past_end > max_past_end) break;
    auto image = std::make_unique<Image>();
    image->Parse(stream);
    Append(std::move(image));
  }
}

void ImageStore::SaveToStream(WriteStream& stream) const {
  // Images past kMaxImages would not fit the 2-byte count, so they are not written.
  const size_t count = std::min(images_.size(), kMaxImages);
  stream.WriteNumber(static_cast<uint32_t>(count), 2);
  for (size_t i = 0; i < count; ++i) images_[i]->SaveToStream(stream);
}

const Image* ImageStore::GetImage(int64_t index) const {
  if (index < 0 || static_cast<uint64_t>(index) >= images_.size()) return nullptr;
  return images_[static_cast<size_t>(index)].get();
}

void ImageStore::DelImage(int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= images_.size()) return;
  images_.erase(images_.begin() + static_cast<std::ptrdiff_t>(index));
  // Erasing shifts later positions down by one, so the digest map is rebuilt from scratch.
  RebuildDigestIndex();
}

int32_t ImageStore::ReadDataFromImageFile(const std::u16string& filename) {
  auto bytes = ReadImageFile(filename);
  if (!bytes) return -1;
  // A file whose digest is already stored is not added again; the first position carrying that
  // digest is returned.
  if (int32_t found = FindDigest(Utf8ToUtf16(DigestText(*bytes))); found >= 0) return found;
  if (images_.size() >= kMaxImages) return -1;

  uint32_t largest = 0;
  // The new flag is one above the largest stored flag: with flags 3 and 7 it is 8. An empty store,
  // or one whose flags are all 0, gives 0.
  for (const auto& image : images_) largest = std::max(largest, image->flag);
  auto image = std::make_unique<Image>();
  image->Fill(std::move(*bytes), filename, largest > 0 ? largest + 1 : 0);
  Append(std::move(image));
  return GetCount() - 1;
}

// No digest check is made, so a duplicate digest gets its own position. Digest lookups keep
// pointing at the earlier one.
int32_t ImageStore::Add(std::unique_ptr<Image> image) {
  if (images_.size() >= kMaxImages) return -1;
  Append(std::move(image));
  return GetCount() - 1;
}

int32_t ImageStore::GetImageFileIndex(const std::u16string& filename) const {
  auto bytes = ReadImageFile(filename);
  if (!bytes) return -1;
  return FindDigest(Utf8ToUtf16(DigestText(*bytes)));
}

int32_t ImageStore::GetIndexFromFilename(std::u16string_view filename) const {
  // Linear scan over names decoded from each buffer; the first match in order wins.
  for (size_t i = 0; i < images_.size(); ++i) {
    if (EqualsIgnoreCase(images_[i]->GetName(), filename)) return static_cast<int32_t>(i);
  }
  return -1;
}

void ImageStore::Append(std::unique_ptr<Image> image) {
  // Called before the push, so images_.size() is the new image's position. try_emplace leaves an
  // existing digest's earlier position in place.
  first_by_digest_.try_emplace(image->GetMD5(), images_.size());
  images_.push_back(std::move(image));
}

int32_t ImageStore::FindDigest(const std::u16string& digest) const {
  auto it = first_by_digest_.find(digest);
  return it == first_by_digest_.end() ? -1 : static_cast<int32_t>(it->second);
}

void ImageStore::RebuildDigestIndex() {
  first_by_digest_.clear();
  for (size_t i = 0; i < images_.size(); ++i) first_by_digest_.try_emplace(images_[i]->GetMD5(), i);
}

}  // namespace zvxpp
