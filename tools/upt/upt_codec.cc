#include "upt_codec.h"

#include <algorithm>
#include <cstring>

#include "base/coding.h"
#include "container/node_base.h"

namespace upt {

using namespace zvxpp;

namespace {

constexpr size_t kHeaderSize = FileHeader::kSize;
constexpr size_t kSectionsStart = kHeaderSize + kFormatMarkerSize;
// The timer count of a window written without timers.
constexpr size_t kEmptyTimerCount = 2;

uint32_t Load(std::span<const uint8_t> bytes, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    if (offset + i < bytes.size()) value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
  }
  return value;
}

void Store(Bytes& bytes, size_t offset, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

template <class T>
size_t EncodedSize(const T& part) {
  WriteStream scratch;
  part.SaveToStream(scratch);
  return scratch.Size();
}

size_t ListSize(const KeyedBlockList& list, int count, int flag, int len) {
  WriteStream scratch;
  ConfigPart::WriteDataStrList(scratch, list, {count, flag, len});
  return scratch.Size();
}

// Where the empty timer count of a PM window sits, from the window's start.
size_t TimerCountOffset(const PmWindow& window) {
  size_t turntable = 1;
  if (window.has_turntable_ == 1) {
    for (const KeyedBlockList* list : {&window.turn_order_list_, &window.turntable_list_, &window.turntable_pos_list_,
                                       &window.background_animation_list_}) {
      turntable += ListSize(*list, 2, 4, 1);
    }
  }
  return EncodedSize(window) - turntable - kEmptyTimerCount;
}

// Offset of the window inside an encoded PM node.
size_t WindowOffset(const PmNode& node) {
  size_t offset = 3 + 1;  // key, condition count
  for (const auto& need : node.conditions_) offset += EncodedSize(*need);
  return offset;
}

struct Part {
  size_t start = 0, end = 0;
  std::string name;
};

std::string NodeName(const char* kind, size_t index, uint32_t pos, uint32_t round, uint32_t num) {
  return std::string(kind) + " node #" + std::to_string(index) + " (" + std::to_string(pos) + "/" +
         std::to_string(round) + "/" + std::to_string(num) + ")";
}

// The parts of the document as the encoder lays them out.
std::vector<Part> MapParts(Document& doc) {
  std::vector<Part> parts;
  size_t at = 0;
  auto add = [&](size_t size, std::string name) {
    parts.push_back({at, at + size, std::move(name)});
    at += size;
  };
  add(kHeaderSize, "the header");
  add(kFormatMarkerSize, "the format marker");
  const Config& config = *doc.config;
  add(2, "the image count");
  const auto& images = config.DataImgs().ImageList();
  for (size_t i = 0; i < images.size(); ++i) add(16 + images[i]->data.size(), "image #" + std::to_string(i));
  add(1, "the PM node count");
  const bool earlier = doc.frame.EarlierRevision();
  for (size_t i = 0; i < config.DataNode().size(); ++i) {
    const PmNode& node = config.DataNode()[i];
    add(EncodedSize(node) - (earlier ? kEmptyTimerCount : 0),
        NodeName("PM", i, node.position_, node.round_, node.number_));
  }
  {
    WriteStream scratch;
    ConfigPart::WriteDataList(scratch, config.RunList(), Config::kRunList);
    add(scratch.Size(), "the run list");
  }
  if (doc.frame.hd) {
    add(HdSection::kNextPosOffset + 4 + 1, "the HD section header");
    const auto& nodes = config.HdPromData().DataNode();
    for (size_t i = 0; i < nodes.size(); ++i) {
      add(EncodedSize(nodes[i]), NodeName("HD", i, nodes[i].position_, nodes[i].round_, nodes[i].number_));
    }
  }
  add(doc.frame.trailing.size(), "the bytes after the last section");
  return parts;
}

// Removes the empty timer count of every PM window (earlier revision).
void DropTimerCounts(Document& doc, Bytes& bytes) {
  size_t node_start = kSectionsStart + 2 + 1;
  for (const auto& image : doc.config->DataImgs().ImageList()) node_start += 16 + image->data.size();
  std::vector<size_t> cuts;
  for (const auto& node : doc.config->DataNode()) {
    cuts.push_back(node_start + WindowOffset(*node) + TimerCountOffset(node->window_));
    node_start += EncodedSize(*node);
  }
  for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(*it),
                bytes.begin() + static_cast<std::ptrdiff_t>(*it + kEmptyTimerCount));
  }
}

// The first index below `count` where `a` and `b` differ, or `count`.
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t count) {
  constexpr size_t kChunk = 4096;
  for (size_t from = 0; from < count; from += kChunk) {
    const size_t n = std::min(kChunk, count - from);
    if (std::memcmp(a + from, b + from, n) != 0) {
      while (a[from] == b[from]) ++from;
      return from;
    }
  }
  return count;
}

// Walks the encoding of a document part by part beside the bytes it was
// read from and finds the first offset where they differ, or where the
// bytes end inside a part. Parts after that offset only move the offset on.
class PartCheck {
 public:
  PartCheck(std::span<const uint8_t> file, size_t at) : file_(file), at_(at) {}

  // The encoding continues with `part`.
  void Compare(std::span<const uint8_t> part) {
    if (!mismatch_) {
      const size_t available = std::min(part.size(), file_.size() - at_);
      const size_t differs = FirstDifference(part.data(), file_.data() + at_, available);
      if (differs < available) {
        mismatch_ = at_ + differs;
      } else if (available < part.size()) {
        mismatch_ = file_.size();
      }
    }
    at_ += part.size();
  }
  // The encoding continues with `size` bytes taken from the file at this
  // offset: equal wherever the file has them.
  void Same(size_t size) {
    if (!mismatch_ && size > file_.size() - at_) mismatch_ = file_.size();
    at_ += size;
  }

  size_t at() const { return at_; }
  const std::optional<size_t>& mismatch() const { return mismatch_; }

 private:
  std::span<const uint8_t> file_;
  size_t at_;                       // where the next part starts
  std::optional<size_t> mismatch_;  // once set, at_ may pass the file's end
};

template <class Write>
Bytes Encoded(Write write) {
  WriteStream stream;
  write(stream);
  return stream.Release();
}

Bytes EncodedNumber(uint32_t value, size_t width) {
  return Encoded([&](WriteStream& s) { s.WriteNumber(value, width); });
}

// A PM node of an earlier revision: as the writer encodes it, without the
// empty timer count of its window.
Bytes EncodedEarlierPmNode(const PmNode& node) {
  Bytes bytes = Encoded([&](WriteStream& s) { node.SaveToStream(s); });
  const auto cut = static_cast<std::ptrdiff_t>(WindowOffset(node) + TimerCountOffset(node.window_));
  bytes.erase(bytes.begin() + cut, bytes.begin() + cut + static_cast<std::ptrdiff_t>(kEmptyTimerCount));
  return bytes;
}

}  // namespace

Frame::Frame() { std::copy(kCurrentFormatMarker.begin(), kCurrentFormatMarker.end(), marker.begin()); }

bool Frame::EarlierRevision() const {
  return !std::equal(marker.begin(), marker.end(), kCurrentFormatMarker.begin(), kCurrentFormatMarker.end());
}

namespace {

// Room for the nodes and sections around the images when building: a
// hint only, the writer grows past it.
constexpr size_t kNodeBytesHint = size_t{1} << 20;

// What the image store writes, the bulk of a typical file.
size_t ImageBytes(const Document& doc) {
  size_t size = 2;
  for (const auto& image : doc.config->DataImgs().ImageList()) size += 16 + image->data.size();
  return size;
}

// The library writer's output (with the empty timer counts of an earlier
// revision removed) and the HD section's position in it.
Bytes RawEncode(Document& doc, size_t& hd_position, size_t size_hint) {
  WriteStream out;
  out.Reserve(size_hint);
  doc.config->SaveToStream(out);
  Bytes bytes = out.Release();
  const size_t written_position = Load(bytes, Config::kHdPositionOffset, 4);
  hd_position = written_position;
  if (doc.frame.EarlierRevision()) {
    const size_t before = bytes.size();
    DropTimerCounts(doc, bytes);
    hd_position -= before - bytes.size();
  }
  return bytes;
}

// Puts the frame's bytes into the writer's output.
void ApplyFrame(const Frame& frame, size_t hd_position, Bytes& bytes) {
  if (!frame.hd) {
    bytes.resize(hd_position);
  } else {
    std::copy(frame.hd->marker.begin(), frame.hd->marker.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(hd_position));
    bytes[hd_position + HdSection::kNextPosOffset - 1] = frame.hd->data_id;
    Store(bytes, hd_position + HdSection::kNextPosOffset,
          frame.hd->next_pos.value_or(static_cast<uint32_t>(bytes.size())), 4);
  }
  bytes.insert(bytes.end(), frame.trailing.begin(), frame.trailing.end());

  Store(bytes, 0, static_cast<uint32_t>(bytes.size()), 4);
  if (frame.header) {
    const HeaderFill& h = *frame.header;
    Store(bytes, 4, h.num1, 2);
    Store(bytes, 6, h.add1, 2);
    Store(bytes, 8, h.num2, 2);
    Store(bytes, 10, h.add2, 2);
    Store(bytes, 12, h.num3, 1);
    Store(bytes, 13, static_cast<uint32_t>(h.add1) + h.add2, 3);
  }
  Store(bytes, Config::kHdPositionOffset, frame.num4.value_or(static_cast<uint32_t>(hd_position)), 4);
  std::copy(frame.marker.begin(), frame.marker.end(), bytes.begin() + kHeaderSize);
}

}  // namespace

Bytes EncodeDocument(Document& doc) {
  size_t hd_position = 0;
  Bytes bytes = RawEncode(doc, hd_position, ImageBytes(doc) + kNodeBytesHint + doc.frame.trailing.size());
  ApplyFrame(doc.frame, hd_position, bytes);
  return bytes;
}

std::string DescribeOffset(Document& doc, size_t offset) {
  for (const Part& part : MapParts(doc)) {
    if (offset < part.end) return part.name;
  }
  return "the end of the file";
}

namespace {

// Why the integrity check fails, or empty when it passes.
std::string HeaderProblem(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) {
    return "the file has " + std::to_string(bytes.size()) + " bytes, fewer than the 20-byte header";
  }
  const uint32_t size = Load(bytes, 0, 4);
  if (size != bytes.size()) {
    return "the header states " + std::to_string(size) + " bytes but the file has " + std::to_string(bytes.size());
  }
  const uint32_t sum = Load(bytes, 13, 3);
  const uint32_t add = Load(bytes, 6, 2) + Load(bytes, 10, 2);
  if (sum != add) {
    return "the header's check fails: the addends make " + std::to_string(add) + ", the sum field holds " +
           std::to_string(sum);
  }
  return {};
}

}  // namespace

namespace {

// Checks that writing the document back gives `bytes`, as EncodeDocument
// would write it with the frame read from them, and completes the frame:
// the HD section's frame where the writer puts the section, and the bytes
// after the last section. Each part is encoded on its own and compared
// with the bytes at its place; image bytes that are views of `bytes` at
// that place are equal without a look. Returns the first offset that
// differs (or where `bytes` end inside a part).
std::optional<size_t> CheckWriteBack(Document& doc, std::span<const uint8_t> bytes) {
  const Config& config = *doc.config;
  Frame& frame = doc.frame;
  // The header is rebuilt from the file's own fields, the marker copied.
  PartCheck check(bytes, kHeaderSize);
  check.Same(kFormatMarkerSize);

  const auto& images = config.DataImgs().ImageList();
  check.Compare(EncodedNumber(static_cast<uint32_t>(std::min(images.size(), ImageStore::kMaxImages)), 2));
  for (const auto& image : images) {
    check.Compare(Encoded([&](WriteStream& s) {
      for (uint32_t field : {image->flag, image->ldata, image->lmd5, image->lname}) s.WriteNumber(field, 4);
    }));
    if (image->data.IsView() && check.at() <= bytes.size() && image->data.data() == bytes.data() + check.at()) {
      check.Same(image->data.size());
    } else {
      check.Compare(image->data.span());
    }
  }

  // The rest is small beside the images: written into one stream each,
  // with room for as many bytes as the file has left.
  const size_t room = bytes.size() - std::min(bytes.size(), check.at());
  const auto& nodes = config.DataNode();
  auto write_run_list = [&](WriteStream& s) { ConfigPart::WriteDataList(s, config.RunList(), Config::kRunList); };
  if (frame.EarlierRevision()) {
    check.Compare(EncodedNumber(static_cast<uint32_t>(std::min<size_t>(nodes.size(), MaxForWidth(1))), 1));
    for (const auto& node : nodes) check.Compare(EncodedEarlierPmNode(*node));
    check.Compare(Encoded(write_run_list));
  } else {
    check.Compare(Encoded([&](WriteStream& s) {
      s.Reserve(room);
      WriteNodes(s, nodes);
      write_run_list(s);
    }));
  }

  const size_t hd_position = check.at();
  if (bytes.size() >= hd_position && bytes.size() - hd_position >= HdSection::kMinSectionBytes) {
    HdFrame& hd = frame.hd.emplace();
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(hd_position), hd.marker.size(), hd.marker.begin());
    hd.data_id = static_cast<uint8_t>(Load(bytes, hd_position + HdSection::kNextPosOffset - 1, 1));
    hd.next_pos = Load(bytes, hd_position + HdSection::kNextPosOffset, 4);
    const HdSection& section = config.HdPromData();
    check.Same(HdSection::kMarkerSize);
    check.Compare(section.reserved_);
    check.Same(1 + 4);  // identifier and next position, from the file
    check.Compare(Encoded([&](WriteStream& s) {
      s.Reserve(room);
      WriteNodes(s, section.DataNode());
    }));
  }
  if (!check.mismatch()) {
    frame.trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(check.at()), bytes.end());
  }
  return check.mismatch();
}

}  // namespace

Document ReadDocument(FileBuffer buffer) {
  Document doc;
  const std::span<const uint8_t> bytes = buffer ? std::span<const uint8_t>(*buffer) : std::span<const uint8_t>();
  const std::string header_problem = HeaderProblem(bytes);
  if (header_problem.empty()) {
    doc.config = ParseConfigInPlace(buffer);
  } else if (bytes.size() < kHeaderSize) {
    doc.config = ParseConfig({});
    doc.damage = Damage{0, "the header", header_problem};
    return doc;
  } else {
    // Read what the sections hold despite the header.
    Bytes patched(bytes.begin(), bytes.end());
    Store(patched, 0, static_cast<uint32_t>(patched.size()), 4);
    Store(patched, 13, Load(patched, 6, 2) + Load(patched, 10, 2), 3);
    doc.config = ParseConfigInPlace(MakeFileBuffer(patched));
  }

  Frame& frame = doc.frame;
  frame.header = HeaderFill{static_cast<uint16_t>(Load(bytes, 4, 2)), static_cast<uint16_t>(Load(bytes, 6, 2)),
                            static_cast<uint16_t>(Load(bytes, 8, 2)), static_cast<uint16_t>(Load(bytes, 10, 2)),
                            static_cast<uint8_t>(Load(bytes, 12, 1))};
  frame.num4 = Load(bytes, Config::kHdPositionOffset, 4);
  frame.marker.fill(0);
  for (size_t i = 0; i < kFormatMarkerSize && kHeaderSize + i < bytes.size(); ++i) {
    frame.marker[i] = bytes[kHeaderSize + i];
  }
  const std::optional<size_t> mismatch = CheckWriteBack(doc, bytes);
  if (!mismatch) {
    if (!header_problem.empty()) doc.damage = Damage{0, "the header", header_problem};
    return doc;
  }
  Damage damage;
  damage.offset = *mismatch;
  damage.where = DescribeOffset(doc, *mismatch);
  damage.problem = *mismatch == bytes.size()
                       ? "the data ends at offset " + std::to_string(*mismatch) + ", inside " + damage.where
                       : "the bytes at offset " + std::to_string(*mismatch) + ", in " + damage.where +
                             ", are not what the fields read there would write back";
  if (!header_problem.empty()) damage.problem = header_problem + "; " + damage.problem;
  doc.damage = damage;
  return doc;
}

Document ReadDocument(std::span<const uint8_t> bytes) {
  return ReadDocument(MakeFileBuffer(bytes));
}

}  // namespace upt
