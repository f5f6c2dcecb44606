#include "topology/encoding/brep_byte_io.h"

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/transform3.h"
#include "geometry/surfaces/planar_surface.h"

namespace morvi::topology {

namespace {

constexpr std::uint64_t u32Max = std::numeric_limits<std::uint32_t>::max();
// A stored unit vector, or a stored orthogonal frame, is kept bit for bit
// when it is this close to unit length or orthogonality.
constexpr double storedFrameTolerance = 3.552713678800501e-15;  // 2^-48

[[noreturn]] void throwCountLimit() { throw std::invalid_argument("B-rep count limit exceeded"); }
[[noreturn]] void throwNonFinite() { throw std::invalid_argument("Non-finite B-rep value"); }
[[noreturn]] void throwTruncated() { throw std::invalid_argument("Truncated imported feature"); }

// Direction3 always renormalises; a stored unit vector must come back with
// exactly the bits it was written with, so it is assembled directly.
geometry::Direction3 storedUnitDirection(double x, double y, double z) {
    static_assert(std::is_trivially_copyable_v<geometry::Direction3>);
    static_assert(sizeof(geometry::Direction3) == 3 * sizeof(double));
    const geometry::Direction3 direction = std::bit_cast<geometry::Direction3>(std::array<double, 3>{x, y, z});
    // The layout assumption is checked on every use, not only at compile time.
    if (direction.x() != x || direction.y() != y || direction.z() != z) return geometry::Direction3(x, y, z);
    return direction;
}

}  // namespace

void BrepByteWriter::putU8(std::uint8_t value) { bytes_.push_back(value); }

void BrepByteWriter::putU32(std::uint32_t value) { document::persistence::appendLe32(bytes_, value); }

void BrepByteWriter::putU64(std::uint64_t value) { document::persistence::appendLe64(bytes_, value); }

void BrepByteWriter::putDouble(double x) {
    if (!std::isfinite(x)) throwNonFinite();
    if (offsets_ != nullptr) offsets_->push_back(bytes_.size());
    putU64(std::bit_cast<std::uint64_t>(x));
}

void BrepByteWriter::putCount(std::size_t count, std::uint64_t limit) {
    if (count > limit || count > u32Max) throwCountLimit();
    putU32(static_cast<std::uint32_t>(count));
}

void BrepByteWriter::putDoubles(const std::vector<double>& values, const ModelDocumentLimits& limits) {
    putCount(values.size(), limits.maxGeometryElements);
    for (double value : values) putDouble(value);
}

void BrepByteWriter::putPoints(const std::vector<geometry::Point3>& points, const ModelDocumentLimits& limits) {
    putCount(points.size(), limits.maxGeometryElements);
    for (const auto& point : points) putPoint(point);
}

void BrepByteWriter::putU32s(const std::vector<std::uint32_t>& values, const ModelDocumentLimits& limits) {
    putCount(values.size(), limits.maxGeometryElements);
    for (std::uint32_t value : values) putU32(value);
}

void BrepByteWriter::putParameterPoints(const std::vector<geometry::ParameterPoint2>& points,
                                        const ModelDocumentLimits& limits) {
    putCount(points.size(), limits.maxGeometryElements);
    for (const auto& point : points) {
        putDouble(point.u);
        putDouble(point.v);
    }
}

void BrepByteWriter::putPoint(const geometry::Point3& point) {
    putDouble(point.x());
    putDouble(point.y());
    putDouble(point.z());
}

void BrepByteWriter::putDirection(const geometry::Direction3& direction) {
    putDouble(direction.x());
    putDouble(direction.y());
    putDouble(direction.z());
}

void BrepByteWriter::putPlacement(const geometry::AxisPlacement3& placement) {
    putPoint(placement.origin());
    putDirection(placement.axis());
    putDirection(placement.xDirection());
}

void BrepByteWriter::putTransform(const geometry::Transform3& transform) {
    for (double entry : transform.entries()) putDouble(entry);
}

void BrepByteWriter::putString(const std::string& text, const ModelDocumentLimits& limits) {
    if (text.size() > limits.maxStringBytes || text.size() > u32Max || !document::persistence::isValidUtf8(text))
        throw std::invalid_argument("B-rep string limit exceeded");
    putU32(static_cast<std::uint32_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void BrepByteWriter::putStepInstance(const std::optional<StepInstanceId>& instance) {
    if (!instance) {
        putU8(0);
        return;
    }
    putU8(1);
    putU64(instance->value());
}

void BrepByteReader::require(std::size_t bytes) const {
    if (remaining() < bytes) throwTruncated();
}

std::uint8_t BrepByteReader::readU8() {
    std::uint8_t value = 0;
    if (!in_.u8(value)) throwTruncated();
    return value;
}

std::uint32_t BrepByteReader::readU32() {
    std::uint32_t value = 0;
    if (!in_.le32(value)) throwTruncated();
    return value;
}

std::uint64_t BrepByteReader::readU64() {
    std::uint64_t value = 0;
    if (!in_.le64(value)) throwTruncated();
    return value;
}

double BrepByteReader::readDouble() {
    const std::uint64_t bits = readU64();
    constexpr std::uint64_t exponentMask = 0x7FF0000000000000ULL;
    if ((bits & exponentMask) == exponentMask) throwNonFinite();
    return std::bit_cast<double>(bits);
}

std::uint32_t BrepByteReader::readCount(std::uint64_t limit) {
    const std::uint32_t count = readU32();
    if (count > limit) throwCountLimit();
    return count;
}

geometry::Point3 BrepByteReader::readPoint() {
    const double x = readDouble();
    const double y = readDouble();
    const double z = readDouble();
    return geometry::Point3(x, y, z);
}

geometry::Direction3 BrepByteReader::readDirection() {
    const double x = readDouble();
    const double y = readDouble();
    const double z = readDouble();
    const double squared = x * x + y * y + z * z;
    if (std::fabs(squared - 1.0) <= storedFrameTolerance) return storedUnitDirection(x, y, z);
    return geometry::Direction3(x, y, z);
}

geometry::AxisPlacement3 BrepByteReader::readPlacement() {
    const geometry::Point3 origin = readPoint();
    const geometry::Direction3 axis = readDirection();
    const geometry::Direction3 reference = readDirection();
    geometry::AxisPlacement3 placement(origin, axis, reference);
    if (std::fabs(geometry::dot(axis, reference)) > storedFrameTolerance) return placement;
    // The plane's stored-frame restore keeps the reference direction exactly
    // and recomputes y as axis x reference, which is the placement rule too.
    const geometry::PlanarSurface frame =
        geometry::PlanarSurface::fromStoredFrame(geometry::SurfaceId(1, 1), origin, axis, reference);
    return frame.placement();
}

geometry::Transform3 BrepByteReader::readTransform() {
    std::array<double, 16> entries{};
    for (double& entry : entries) entry = readDouble();
    return geometry::Transform3::fromMatrix(entries);
}

std::vector<geometry::Point3> BrepByteReader::readPoints(const ModelDocumentLimits& limits) {
    const std::uint32_t count = readCount(limits.maxGeometryElements);
    std::vector<geometry::Point3> points;
    points.reserve(affordable(count, 24));
    for (std::uint32_t i = 0; i < count; ++i) points.push_back(readPoint());
    return points;
}

std::vector<double> BrepByteReader::readDoubles(const ModelDocumentLimits& limits) {
    const std::uint32_t count = readCount(limits.maxGeometryElements);
    std::vector<double> values;
    values.reserve(affordable(count, 8));
    for (std::uint32_t i = 0; i < count; ++i) values.push_back(readDouble());
    return values;
}

std::vector<std::uint32_t> BrepByteReader::readU32s(const ModelDocumentLimits& limits) {
    const std::uint32_t count = readCount(limits.maxGeometryElements);
    std::vector<std::uint32_t> values;
    values.reserve(affordable(count, 4));
    for (std::uint32_t i = 0; i < count; ++i) values.push_back(readU32());
    return values;
}

std::vector<geometry::ParameterPoint2> BrepByteReader::readParameterPoints(const ModelDocumentLimits& limits) {
    const std::uint32_t count = readCount(limits.maxGeometryElements);
    std::vector<geometry::ParameterPoint2> points;
    points.reserve(affordable(count, 16));
    for (std::uint32_t i = 0; i < count; ++i) {
        const double u = readDouble();
        const double v = readDouble();
        points.emplace_back(u, v);
    }
    return points;
}

std::optional<StepInstanceId> BrepByteReader::readStepInstance() {
    if (readU8() == 0) return std::nullopt;
    return StepInstanceId(readU64());
}

std::string BrepByteReader::readString(const ModelDocumentLimits& limits) {
    const std::uint32_t length = readU32();
    if (length > limits.maxStringBytes) throw std::invalid_argument("B-rep string limit exceeded");
    require(length);
    const std::span<const std::uint8_t> bytes = in_.take(length);
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!document::persistence::isValidUtf8(text)) throw std::invalid_argument("Invalid B-rep UTF-8 string");
    return text;
}

std::array<double, 4> BrepByteReader::readDomains() {
    std::array<double, 4> values{};
    for (double& value : values) value = readDouble();
    return values;
}

}  // namespace morvi::topology
