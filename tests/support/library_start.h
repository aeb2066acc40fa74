// The library started for as long as the holder lives, for tests whose calls go through the
// exports: every export refuses before start-up.
#pragma once

#include <gtest/gtest.h>

#include "rip/library.h"

namespace rip::test {

struct StartedLibrary {
  StartedLibrary() { EXPECT_EQ(RIPInitialize(), 1u); }
  ~StartedLibrary() { RIPShutdown(); }
  StartedLibrary(const StartedLibrary&) = delete;
  StartedLibrary& operator=(const StartedLibrary&) = delete;
};

// A fixture of tests that need nothing else.
class StartedTest : public ::testing::Test {
 protected:
  StartedLibrary started_;
};

}  // namespace rip::test
