// The icon kept inside the program decodes to the picture the window shows.
#include "window/window_icon.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(WindowIcon, DecodesTo180By180Rgba) {
    const auto icon = decode_window_icon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 180);
    EXPECT_EQ(icon->height, 180);
    ASSERT_EQ(icon->rgba.size(), 180u * 180u * 4u);
    EXPECT_EQ(icon->rgba[3], 0);                          // a transparent corner
    EXPECT_EQ(icon->rgba[(90 * 180 + 90) * 4 + 3], 255);  // an opaque centre
}

}  // namespace
}  // namespace qm
