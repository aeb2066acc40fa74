// While one of these lives, every cut of work into tasks uses least pieces a quarter of their
// size, so that tests of the cuts reach several pieces on images small enough to check.
#pragma once

#include "core/task_split.h"

namespace rip::test {

struct SmallPieces {
  SmallPieces() { testing::SetLeastPieceDivisor(4); }
  ~SmallPieces() { testing::SetLeastPieceDivisor(1); }
  SmallPieces(const SmallPieces&) = delete;
  SmallPieces& operator=(const SmallPieces&) = delete;
};

}  // namespace rip::test
