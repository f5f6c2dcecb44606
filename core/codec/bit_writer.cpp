#include "core/codec/bit_writer.h"

namespace morvi::codec {

void BitWriter::alignToByte() {
    drainWords();
    if (pending_ > 0) {
        output_.push_back(static_cast<std::uint8_t>(buffer_));
        buffer_ = 0;
        pending_ = 0;
    }
}

void BitWriter::flush() { alignToByte(); }

}  // namespace morvi::codec
