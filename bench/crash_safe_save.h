// What a floor does by hand for one durable value write: the file locked, its
// text with the line (added when missing) written to a temporary file,
// flushed to disk and renamed over it, as a crash-safe save must.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void SaveValueByHand(const std::string& path, const std::string& line) {
  const int lock = ::open(path.c_str(), O_RDONLY | O_CREAT, 0644);
  ::flock(lock, LOCK_EX);
  std::string text = ReadWholeFile(path);
  if (text.find(line) == std::string::npos) text += line;
  const std::string temporary = path + ".tmp";
  const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  benchmark::DoNotOptimize(::write(out, text.data(), text.size()));
  ::fsync(out);
  ::close(out);
  ::rename(temporary.c_str(), path.c_str());
  ::close(lock);
}
