// The size texts of the disk list and the pop-up menu's place.
#include "catalog/disk_list.h"

#include <gtest/gtest.h>

namespace vu::catalog {
namespace {

TEST(SizeText, KilobytesBelowOneMegabyteAndFiveCharacters) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {1457664, "1.390MB"}, {681574400, "650MB"}, {730112, "713KB"},     {512, "0.5KB"},
      {0, "0KB"},           {1048575, "1023.KB"}, {1048576, "1MB"},      {2147483647, "2047.MB"},
      {1024, "1KB"},        {100, "0.097KB"},
      // Past 99,999 MB the same rule in GB, then TB.
      {104856551424LL, "99999MB"}, {104857600000LL, "97.65GB"}, {270553174016LL, "251.9GB"},
      {107374182400000LL, "97.65TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

TEST(PopupPosition, AddsTheEdgesThenDividesAndSteps) {
  // (300 + 1500 + 0) / 15 + 7 = 127; (450 + 900 + 450) / 15 + 52 = 172.
  PopupPoint p = PopupPosition(300, 450, 1500, 900, 0, 450, 15, 15);
  EXPECT_EQ(p.x, 127);
  EXPECT_EQ(p.y, 172);
  // The sum is rounded before the whole-number division.
  p = PopupPosition(14.6, 0, 0, 0, 0, 0, 15, 15);
  EXPECT_EQ(p.x, 8);
}

}  // namespace
}  // namespace vu::catalog
