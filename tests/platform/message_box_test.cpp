/*
 * Checks that message boxes shown while a MsgRecorder lives go to the innermost recorder, which
 * logs them and answers from its queue, or with the box's default button once that queue is empty.
 */
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

namespace vu::ui {
namespace {

TEST(MessageBox, RecorderRecordsAndAnswersInOrder) {
  MsgRecorder rec;
  rec.Answer(MsgAnswer::No);
  EXPECT_EQ(MsgBox("一つ目", MsgButtons::YesNo, MsgIcon::Question, "確認"), MsgAnswer::No);
  // Queue empty: the default button answers.
  EXPECT_EQ(MsgBox("二つ目", MsgButtons::YesNo, MsgIcon::Question, "", 1), MsgAnswer::No);
  // Index 1 of YesNo gave No above, so buttons count from zero; with no index given, the first
  // one, Ok, answers.
  EXPECT_EQ(MsgBox("三つ目", MsgButtons::OkCancel), MsgAnswer::Ok);
  ASSERT_EQ(rec.shown().size(), 3u);
  EXPECT_EQ(rec.shown()[0].text, "一つ目");
  EXPECT_EQ(rec.shown()[0].title, "確認");
  EXPECT_EQ(rec.shown()[0].icon, MsgIcon::Question);
  EXPECT_EQ(rec.shown()[1].title, "Vu");  // no title of its own
  EXPECT_EQ(rec.shown()[2].buttons, MsgButtons::OkCancel);
}

TEST(MessageBox, RecordersNestAndRestore) {
  MsgRecorder outer;
  {
    MsgRecorder inner;
    MsgBox("inner");
    EXPECT_EQ(inner.shown().size(), 1u);
  }
  MsgBox("outer");
  ASSERT_EQ(outer.shown().size(), 1u);
  EXPECT_EQ(outer.shown()[0].text, "outer");
}

}  // namespace
}  // namespace vu::ui
