// The shared library shows only its interface and needs only the C and C++ runtimes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "rip/rip.h"

namespace {

// Runs nm and readelf on the built library through a shell pipe and judges their text line by
// line, then calls the library directly. Capture returns a command's whole standard output, joined
// from chunks of at most 4095 characters, and an empty string when the pipe cannot be opened.
// RIP_LIBRARY_PATH has to be a string literal, because it is pasted onto the command at compile
// time.
std::string Capture(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string out;
  std::array<char, 4096> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
  return out;
}

TEST(SharedLibrary, ExportsOnlyTheInterface) {
  const std::string symbols = Capture("nm -D --defined-only -C " RIP_LIBRARY_PATH);
  ASSERT_FALSE(symbols.empty());
  for (const char* name :
       {"RIPInitialize", "RIPInitializeEx", "RIPShutdown", "RIPMemcpy", "RIPMemset", "MTRunTasks",
        "MTAbortTasks", "MTGetAppColorInfo", "MTSetThreadLimit", "MTGetCPUCount"}) {
    // The space before and the newline after make the match a whole name, so the line for
    // RIPInitializeEx cannot stand in for RIPInitialize.
    EXPECT_NE(symbols.find(std::string(" ") + name + "\n"), std::string::npos) << name;
  }
  std::istringstream lines(symbols);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.find("rip::"), std::string::npos) << line;
  }
}

TEST(SharedLibrary, NeedsOnlyTheRuntimes) {
  std::istringstream lines(Capture("readelf -d " RIP_LIBRARY_PATH));
  int needed = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    ++needed;
    // A sanitizer build also needs the sanitizer's runtime.
    bool runtime = false;
    for (const char* allowed : {"libc.so", "libstdc++.so", "libm.so", "libgcc_s.so", "ld-linux", "libasan.so",
                                "libubsan.so", "libtsan.so"}) {
      runtime = runtime || line.find(allowed) != std::string::npos;
    }
    EXPECT_TRUE(runtime) << line;
  }
  // Without this count, empty output from readelf would pass, since the loop would have nothing to
  // check.
  EXPECT_GT(needed, 0);
}

TEST(SharedLibrary, StartsAndStops) {
  ASSERT_EQ(RIPInitialize(), 1u);
  unsigned char source[100], copy[100];
  for (int i = 0; i < 100; ++i) source[i] = static_cast<unsigned char>(i * 7);
  // The value is wider than a byte, and just its low eight bits, 0xAB, are expected in the buffer.
  RIPMemset(copy, 0x1AB, 100);
  for (unsigned char c : copy) ASSERT_EQ(c, 0xAB);
  RIPMemcpy(copy, source, 100);
  EXPECT_EQ(0, std::memcmp(copy, source, 100));
  // A negative count with a null source, and then a zero count, must leave the copy as it was.
  RIPMemcpy(copy, nullptr, -5);
  RIPMemset(copy, 0, 0);
  EXPECT_EQ(0, std::memcmp(copy, source, 100));
  EXPECT_EQ(RIPShutdown(), 1u);
}

}  // namespace
