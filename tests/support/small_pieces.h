// While one of these lives, every cut of work into tasks uses least pieces a sixteenth of their
// size, so that tests of the cuts reach many pieces on small images.
#pragma once

#include "core/task_split.h"

namespace rip::test {

struct SmallPieces {
  SmallPieces() { testing::SetLeastPieceDivisor(16); }
  ~SmallPieces() { testing::SetLeastPieceDivisor(1); }
  SmallPieces(const SmallPieces&) = delete;
  SmallPieces& operator=(const SmallPieces&) = delete;
};

}  // namespace rip::test
