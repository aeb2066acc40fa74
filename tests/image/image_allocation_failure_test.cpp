// Every allocation of the image functions may fail: each call then answers its failure
// result and keeps nothing (the sanitizer build checks for leaks).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/allocation.h"
#include "rip/rip.h"

namespace rip {
namespace {

// Repeats five image-making calls, letting one more allocation succeed on each try until the call
// returns an image. The source image and the DIB bytes are made before any allocation is set to
// fail, and the calls share them. The colour callback returns a static record, which stays valid
// after it returns.
WAppColorInfo* ColorInfo() {
  static WAppColorInfo info;
  return &info;
}

TEST(ImageAllocationFailure, EveryFailedAllocationLeavesNothingBehind) {
  ASSERT_EQ(RIPInitializeEx(&ColorInfo), 1u);
  CLR_COLORSPEC grey{};
  grey.model = kColorModelGray;
  grey.format = kColorSpecFormat;
  grey.components.bytes[0] = 70;
  _rimage* source = RIPCreateImageEx(kImageCreatePaletted8, 50, 40, 0, 0, kImageStorageOneBlock, &grey, 0);
  ASSERT_NE(source, nullptr);
  RIPSetAlpha(nullptr, nullptr, source,
              RIPCreateImageEx(kImageSoftMask8, 20, 20, 0, 0, kImageStorageOneBlock, nullptr, 0), nullptr);
  // A 40-byte header, 16 palette entries of 4 bytes and three rows: five 4-bit pixels take 3
  // bytes, padded to 4.
  std::vector<std::uint8_t> dib(40 + 4 * 16 + 4 * 3, 0);
  const std::uint32_t header = 40, width = 5, height = 3, colours = 16;
  std::memcpy(dib.data(), &header, 4);
  std::memcpy(dib.data() + 4, &width, 4);
  std::memcpy(dib.data() + 8, &height, 4);
  dib[12] = 1, dib[14] = 4;
  std::memcpy(dib.data() + 32, &colours, 4);
  const std::function<_rimage*()> calls[] = {
      [&] { return RIPCreateImageEx(kImageCreatePaletted4, 30, 30, 0, 0, kImageStorageOneBlock, &grey, 0); },
      [&] { return RIPDuplicateImage(source); },
      [&] { return RIPCreateImageFromDIB_New(dib.data(), dib.size()); },
      [&] { return RIPCreateImagePtrToDIB(dib.data(), dib.size()); },
      [&] { return RIPCreateCompatibleImageEx(source, 9, 9, kImageStorageOneBlock, nullptr, 0, nullptr); },
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    bool made = false;
    for (int n = 0; n < 40 && !made; ++n) {
      testing::FailAllocationsAfter(n);
      _rimage* image = calls[i]();
      // Failing ends before the result is looked at, so the destroy call and the test framework
      // run with normal allocation. A failed try passes null to RIPDestroyImage.
      testing::StopFailingAllocations();
      made = image != nullptr;
      RIPDestroyImage(image);
    }
    EXPECT_TRUE(made) << "call " << i;
  }
  RIPDestroyImage(source);
  RIPShutdown();
}

}  // namespace
}  // namespace rip
