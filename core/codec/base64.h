#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace morvi::codec {

// RFC 4648 base64, standard alphabet, padded, no line breaks.
std::string encodeBase64(std::span<const std::uint8_t> bytes);

}  // namespace morvi::codec
