#pragma once

// The byte sink and read cursor of the native B-rep encoding: little-endian,
// fixed-width, no padding. Every count is checked against its limit, and
// against what the remaining input could hold, before anything is allocated.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/persistence/byte_io.h"
#include "core/persistence/model_document_limits.h"
#include "geometry/ids/stable_id.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::geometry {
class AxisPlacement3;
class Direction3;
class Transform3;
}  // namespace morvi::geometry

namespace morvi::topology {

using document::persistence::ModelDocumentLimits;

class BrepByteWriter {
public:
    BrepByteWriter() = default;
    // When `offsets` is given, the position of every double is appended to it
    // before the double is written.
    explicit BrepByteWriter(std::vector<std::uint64_t>* offsets) : offsets_(offsets) {}

    void putU8(std::uint8_t value);
    void putU32(std::uint32_t value);
    void putU64(std::uint64_t value);
    void putDouble(double x);
    void putFlag(bool flag) { putU8(flag ? 1 : 0); }
    void putDoubles(const std::vector<double>& values, const ModelDocumentLimits& limits);
    void putPoints(const std::vector<geometry::Point3>& points, const ModelDocumentLimits& limits);
    void putU32s(const std::vector<std::uint32_t>& values, const ModelDocumentLimits& limits);
    void putParameterPoints(const std::vector<geometry::ParameterPoint2>& points, const ModelDocumentLimits& limits);
    void putPoint(const geometry::Point3& point);
    void putDirection(const geometry::Direction3& direction);
    void putPlacement(const geometry::AxisPlacement3& placement);
    void putTransform(const geometry::Transform3& transform);
    void putString(const std::string& text, const ModelDocumentLimits& limits);
    void putStepInstance(const std::optional<StepInstanceId>& instance);
    // A count checked against `limit` and 2^32 - 1.
    void putCount(std::size_t count, std::uint64_t limit);

    template <class Tag>
    void putId(const geometry::StableId<Tag>& id) {
        putU64(id.namespaceWord());
        putU64(id.value());
    }
    template <class Tag>
    void putIds(const std::vector<geometry::StableId<Tag>>& ids, const ModelDocumentLimits& limits) {
        putCount(ids.size(), limits.maxTableElements);
        for (const auto& id : ids) putId(id);
    }

    [[nodiscard]] const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
    [[nodiscard]] std::vector<std::uint8_t> takeBytes() noexcept { return std::move(bytes_); }
    [[nodiscard]] std::size_t size() const noexcept { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint64_t>* offsets_ = nullptr;
};

class BrepByteReader {
public:
    explicit BrepByteReader(std::span<const std::uint8_t> bytes) noexcept : in_(bytes) {}

    [[nodiscard]] std::size_t position() const noexcept { return in_.position(); }
    [[nodiscard]] std::size_t remaining() const noexcept { return in_.remaining(); }

    std::uint8_t readU8();
    std::uint32_t readU32();
    std::uint64_t readU64();
    double readDouble();
    bool readFlag() { return readU8() != 0; }
    // A count above `limit` is refused before anything is allocated.
    std::uint32_t readCount(std::uint64_t limit);
    geometry::Point3 readPoint();
    geometry::Direction3 readDirection();
    geometry::AxisPlacement3 readPlacement();
    geometry::Transform3 readTransform();
    std::vector<geometry::Point3> readPoints(const ModelDocumentLimits& limits);
    std::vector<double> readDoubles(const ModelDocumentLimits& limits);
    std::vector<std::uint32_t> readU32s(const ModelDocumentLimits& limits);
    std::vector<geometry::ParameterPoint2> readParameterPoints(const ModelDocumentLimits& limits);
    std::optional<StepInstanceId> readStepInstance();
    std::string readString(const ModelDocumentLimits& limits);
    // u lower, u upper, v lower, v upper.
    std::array<double, 4> readDomains();

    template <class Tag>
    geometry::StableId<Tag> readId() {
        const std::uint64_t namespaceWord = readU64();
        const std::uint64_t value = readU64();
        return geometry::StableId<Tag>(namespaceWord, value);
    }
    template <class Tag>
    std::vector<geometry::StableId<Tag>> readIds(const ModelDocumentLimits& limits) {
        const std::uint32_t count = readCount(limits.maxTableElements);
        std::vector<geometry::StableId<Tag>> ids;
        ids.reserve(affordable(count, 16));
        for (std::uint32_t i = 0; i < count; ++i) ids.push_back(readId<Tag>());
        return ids;
    }

    // How many elements of at least `elementBytes` bytes each the remaining
    // input can still hold, capped at `count`: a corrupt count never reserves
    // more memory than the input could fill.
    [[nodiscard]] std::size_t affordable(std::uint32_t count, std::size_t elementBytes) const noexcept {
        const std::size_t fit = remaining() / (elementBytes == 0 ? 1 : elementBytes);
        return count < fit ? count : fit;
    }

private:
    void require(std::size_t bytes) const;

    document::persistence::ByteReader in_;
};

}  // namespace morvi::topology
