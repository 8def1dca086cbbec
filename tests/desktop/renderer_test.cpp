// The OpenGL version decides which back end draws.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "desktop/renderer.h"

namespace qm {
namespace {

// Only a leading "major.minor" counts; whatever follows, including a third number or the vendor's
// text, is ignored.
TEST(OpenGlVersion, ReadsMajorAndMinorAtTheStart) {
    using Version = std::optional<std::pair<int, int>>;
    EXPECT_EQ(opengl_version("2.1 Mesa 22.3.6"), Version({2, 1}));
    EXPECT_EQ(opengl_version("4.6.0 NVIDIA 531.79"), Version({4, 6}));
    // The minor is read as a whole number, so "3.10" is ten, not one.
    EXPECT_EQ(opengl_version("3.10"), Version({3, 10}));
    EXPECT_EQ(opengl_version("1.1.0"), Version({1, 1}));
    EXPECT_EQ(opengl_version(nullptr), std::nullopt);
    EXPECT_EQ(opengl_version(""), std::nullopt);
    // Text before the digits, as OpenGL ES reports, gives no version.
    EXPECT_EQ(opengl_version("OpenGL ES 3.2"), std::nullopt);
    // A major alone, or with a dot but no minor digits, gives no version.
    EXPECT_EQ(opengl_version("3"), std::nullopt);
    EXPECT_EQ(opengl_version("3."), std::nullopt);
}

}  // namespace
}  // namespace qm
