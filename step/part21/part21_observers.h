#pragma once

#include <cstdint>

namespace morvi::step {

// Progress of a read: bytes (end of the current token, input length).
// Answering false stops the reader with a `cancelled` diagnostic.
class Part21ParseObserver {
public:
    virtual ~Part21ParseObserver() = default;
    virtual bool progress(std::uint64_t done, std::uint64_t total) = 0;
};

// Progress of a write: header records and instances written, of their total.
// Answering false discards the text.
class Part21WriteObserver {
public:
    virtual ~Part21WriteObserver() = default;
    virtual bool progress(std::uint64_t done, std::uint64_t total) = 0;
};

}  // namespace morvi::step
