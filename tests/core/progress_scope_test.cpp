// Nested progress scopes and the row-progress counter, against figures worked out by hand.
#include "core/progress_scope.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/row_progress.h"

namespace rip {
namespace {

struct Heard {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
  std::uint32_t stop_at = UINT32_MAX;  // answers 0 from this done on
};

int32_t Record(uint32_t done, uint32_t total, void* data) {
  auto& heard = *static_cast<Heard*>(data);
  heard.calls.emplace_back(done, total);
  return done >= heard.stop_at ? 0 : 1;
}

_tag_RS StateReportingTo(Heard& heard) {
  _tag_RS rs{};
  rs.progress = Record;
  rs.progress_data = &heard;
  return rs;
}

TEST(ProgressScope, StepsMapIntoTheOuterRange) {
  Heard heard;
  _tag_RS rs = StateReportingTo(heard);
  PROGRESSSCOPE outer;
  PushProgressScope(outer, &rs, 1, 4);
  EXPECT_EQ(outer.steps, 20u);
  AdvanceProgressScope(outer, 1);
  AdvanceProgressScope(outer, 1);
  EXPECT_EQ(rs.progress(50, 100, rs.progress_data), 1);
  EXPECT_EQ(rs.progress(7, 0, rs.progress_data), 1);  // a zero total is not passed on
  EXPECT_EQ(heard.calls, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2 * 128 + 64, 512}}));
  PopProgressScope(outer, &rs);
  EXPECT_EQ(rs.progress, &Record);
  EXPECT_EQ(rs.progress_data, &heard);
}

TEST(ProgressScope, ThreeLevelsNest) {
  Heard heard;
  _tag_RS rs = StateReportingTo(heard);
  // Outer: 4 steps, now in the second. Middle: 10 units in steps of 2, now in the third.
  // Inner: 3 steps, now in the last, which a report puts at its half.
  PROGRESSSCOPE outer, middle, inner;
  PushProgressScope(outer, &rs, 1, 4);
  AdvanceProgressScope(outer, 1);
  PushProgressScope(middle, &rs, 2, 10);
  EXPECT_EQ(middle.steps, 5u);  // 20 x 128 / 512
  AdvanceProgressScope(middle, 2);
  AdvanceProgressScope(middle, 2);
  PushProgressScope(inner, &rs, 1, 3);
  EXPECT_EQ(inner.steps, 1u);  // 5 x 256 / 1280
  AdvanceProgressScope(inner, 1);
  FinishProgressScope(inner);
  ASSERT_EQ(inner.span, 128u);
  EXPECT_EQ(rs.progress(1, 2, rs.progress_data), 1);
  // Inner: 256 + 128 x 1 / 2 = 320 of 384. Middle: 512 + 256 x 320 / 384 = 725 of 1280.
  // Outer: 128 + 128 x 725 / 1280 = 200 of 512.
  EXPECT_EQ(heard.calls, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{200, 512}}));

  // Only the innermost scope closes; then the middle one, then the outer one.
  PopProgressScope(middle, &rs);
  EXPECT_EQ(rs.progress_data, &inner);
  PopProgressScope(inner, &rs);
  PopProgressScope(middle, &rs);
  PopProgressScope(outer, &rs);
  EXPECT_EQ(rs.progress_data, &heard);
}

TEST(ProgressScope, FinishSpansTheRest) {
  Heard heard;
  _tag_RS rs = StateReportingTo(heard);
  ScopedProgress scope(&rs, 1, 10);
  scope.Advance();
  scope.Advance();
  scope.Finish();  // the third step of one unit is done
  const auto& record = *static_cast<const PROGRESSSCOPE*>(rs.progress_data);
  EXPECT_EQ(record.base, 3u * 128);
  EXPECT_EQ(record.span, 7u * 128);
}

TEST(ProgressScope, WithoutCallbackNothingHappens) {
  _tag_RS rs{};
  PROGRESSSCOPE scope{1, 2, 3, 4, nullptr, nullptr};
  PushProgressScope(scope, &rs, 5, 6);
  PushProgressScope(scope, nullptr, 5, 6);
  EXPECT_EQ(rs.progress, nullptr);
  EXPECT_EQ(scope.total, 3u);
  PopProgressScope(scope, &rs);
  EXPECT_EQ(rs.progress, nullptr);
  RowProgress rows(&rs, 100);
  EXPECT_FALSE(rows.Active());
  EXPECT_TRUE(rows.Advance(100));
}

// The reports of a loop of `units`, one Advance a unit.
std::vector<std::uint32_t> ReportsOfLoop(_tag_RS& rs, Heard& heard, std::uint32_t units) {
  heard.calls.clear();
  RowProgress rows(&rs, units);
  for (std::uint32_t i = 0; i < units; ++i) {
    if (!rows.Advance()) break;
  }
  std::vector<std::uint32_t> done;
  for (const auto& [d, total] : heard.calls) {
    EXPECT_EQ(total, units);
    done.push_back(d);
  }
  return done;
}

TEST(RowProgress, ReportsInEqualBatchesWithTheRemainderFirst) {
  Heard heard;
  _tag_RS rs = StateReportingTo(heard);
  // 45 rows in 20 reports: batches of 2, the first of 5.
  std::vector<std::uint32_t> expected{0, 5};
  for (std::uint32_t d = 7; d <= 45; d += 2) expected.push_back(d);
  EXPECT_EQ(ReportsOfLoop(rs, heard, 45), expected);
  // 10 rows report after every row; 40 rows in 20 batches of 2.
  EXPECT_EQ(ReportsOfLoop(rs, heard, 10), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(ReportsOfLoop(rs, heard, 40).size(), 21u);

  // Inside a scope step the loop makes that step's share of the reports: 20 x 128 / 512 = 5.
  {
    ScopedProgress scope(&rs, 1, 4);
    std::vector<std::uint32_t> scoped;
    heard.calls.clear();
    RowProgress rows(&rs, 12);
    for (int i = 0; i < 12; ++i) rows.Advance();
    for (const auto& [d, total] : heard.calls) scoped.push_back(d);
    // Batches of 2 (12 - 5 x 2 = 2 first): 0, 2, ..., 12 of 12 rows, mapped into 128 of 512.
    EXPECT_EQ(scoped, (std::vector<std::uint32_t>{0, 21, 42, 64, 85, 106, 128}));
  }
}

TEST(RowProgress, AnswerZeroStopsAndBigStepsReportOnce) {
  Heard heard;
  heard.stop_at = 7;
  _tag_RS rs = StateReportingTo(heard);
  EXPECT_EQ(ReportsOfLoop(rs, heard, 45), (std::vector<std::uint32_t>{0, 5, 7}));

  // Rows advanced a tile at a time make one report per advance, of the last batch they finish.
  heard.stop_at = UINT32_MAX;
  heard.calls.clear();
  RowProgress rows(&rs, 45);
  EXPECT_TRUE(rows.Advance(8));  // passes 5 and 7
  EXPECT_TRUE(rows.Advance(1));  // reaches 9
  EXPECT_TRUE(rows.Advance(35));
  EXPECT_TRUE(rows.Advance(1));  // 44 rows reported nothing new; the last one does
  EXPECT_EQ(heard.calls, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                             {0, 45}, {7, 45}, {9, 45}, {43, 45}, {45, 45}}));
}

}  // namespace
}  // namespace rip
