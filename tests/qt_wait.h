// Waiting in window tests. Qt's QTRY_ macros report to QTest, not to
// GoogleTest, so a failed wait would pass unseen; wrap WaitUntil in
// EXPECT_TRUE or ASSERT_TRUE instead.
#pragma once

#include <QTest>

namespace vu::testing {

// Runs the event loop until `done` holds or `timeout_ms` have passed.
template <typename Pred>
bool WaitUntil(Pred done, int timeout_ms = 2000) {
  for (int waited = 0; waited < timeout_ms && !done(); waited += 10) QTest::qWait(10);
  return done();
}

}  // namespace vu::testing
