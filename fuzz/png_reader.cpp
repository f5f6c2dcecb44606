// PNG files reach the reader from the program's resources today and from
// users' files later: any bytes must decode or be refused, never crash.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/codec/png_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto image = morvi::codec::decodePng(std::span<const std::uint8_t>(data, size), error);
  if (image) {
    const std::size_t expected = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4;
    if (image->pixels.size() != expected) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
