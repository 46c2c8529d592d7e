// An image's size in pixels as its own header declares it (PNG, JPEG, GIF, WebP), and the largest the till takes:
// a web view that shows a picture first decodes it whole, four bytes a pixel, whatever its file weighs.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

struct ImageSize {
  int64_t width = 0, height = 0;
};

inline constexpr int64_t kImageSideMax = 12'000;          // pixels a side
inline constexpr int64_t kImagePixelsMax = 50'000'000;    // pixels in all (a 48-megapixel photo fits)

// The size the header of an image of that type declares; none when the header cannot be read.
std::optional<ImageSize> imageSize(std::string_view contentType, std::string_view bytes);
// Within both limits, and at least one pixel each way.
bool imageSizeAllowed(const ImageSize& size);
