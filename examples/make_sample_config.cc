// Writes the sample configuration used by the README's main job.
//
//   make_sample_config <output file>
#include <cstdio>
#include <fstream>

#include "container/uPPCEncode.h"
#include "container/uPPCFileParse.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_config <output file>\n");
    return 2;
  }
  zvxpp::WriteStream stream;
  zvxpp::TPPCEncode header;
  header.SaveToStream(stream);
  stream.Write(reinterpret_cast<const uint8_t*>(zvxpp::kCurrentFormatMarker.data()),
               zvxpp::kCurrentFormatMarker.size());
  // Empty sections: no images, no PM nodes, an empty run list.
  stream.WriteNumber(0, 2);
  stream.WriteNumber(0, 1);
  stream.WriteNumber(0, 1);
  uint32_t size = static_cast<uint32_t>(stream.Size());
  stream.Seek(0);
  header.WriteSize(stream, size);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(stream.Bytes().data()), static_cast<std::streamsize>(stream.Size()));
  if (!out) {
    std::fprintf(stderr, "make_sample_config: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("wrote %s (%u bytes)\n", argv[1], size);
  return 0;
}
