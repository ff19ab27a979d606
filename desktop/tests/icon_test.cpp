/*
 * Decodes the built-in window icon and checks its size, its opaque background at four points and
 * its white lettering.
 */
#include <gtest/gtest.h>

#include "app/shell.h"

namespace {

TEST(WindowIcon, DecodesToAMagentaSquareWithWhiteLettering) {
  const std::optional<IconImage> icon = builtin_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 256);
  EXPECT_EQ(icon->height, 256);
  // Fatal on mismatch, so a short buffer ends the test before px indexes past it.
  ASSERT_EQ(icon->rgba.size(), 256u * 256u * 4u);
  const auto px = [&](int x, int y) { return &icon->rgba[(static_cast<std::size_t>(y) * 256 + x) * 4]; };
  for (auto [x, y] : {std::pair{0, 0}, {255, 255}, {10, 128}, {128, 20}}) {
    const std::uint8_t* p = px(x, y);
    EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{0xE5, 0x1E, 0x66, 255})) << x << "," << y;
  }
  int white = 0;
  // Only pure white counts along row 128, so blended letter edges add nothing.
  for (int x = 0; x < 256; ++x) white += px(x, 128)[0] == 255 && px(x, 128)[1] == 255 && px(x, 128)[2] == 255;
  EXPECT_GT(white, 20);
}

}  // namespace
