// Binary and ASCII STL, written in one pass with no allocation per triangle.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "application/stl/stl_export_service.h"
#include "application/stl/stl_mesh.h"
#include "geometry/primitives/finite.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"

namespace morvi::application {
namespace {

constexpr std::string_view kStlHeaderText = "MorviCAD STL, millimetres";
constexpr std::size_t kStlHeaderBytes = 80;
constexpr std::size_t kStlRecordBytes = 50;
// An ASCII file of the largest accepted export runs to tens of gigabytes;
// reserving that up front would fail or thrash before a byte is written, so
// the reservation is bounded and the string grows past it as needed.
constexpr std::uint64_t kStlAsciiReservationCap = std::uint64_t{1} << 30;

// A triangle's corners, in stored order, and its facet normal.
struct StlFacet {
    const geometry::Point3& a;
    const geometry::Point3& b;
    const geometry::Point3& c;
    geometry::Vector3 normal;
};

StlFacet stlFacetOf(const StlBodyMesh& mesh, const StlTriangle& triangle) {
    const geometry::Point3& a = mesh.vertices[triangle.a];
    const geometry::Point3& b = mesh.vertices[triangle.b];
    const geometry::Point3& c = mesh.vertices[triangle.c];
    return {a, b, c, StlExportService::facetNormal(a, b, c)};
}

bool stlProgressDue(std::uint64_t written) { return (written & 0xffffU) == 0; }

void putFloatBits(char* out, double value) {
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    out[0] = static_cast<char>(bits & 0xffU);
    out[1] = static_cast<char>((bits >> 8) & 0xffU);
    out[2] = static_cast<char>((bits >> 16) & 0xffU);
    out[3] = static_cast<char>((bits >> 24) & 0xffU);
}

void putPoint(char* out, const geometry::Point3& p) {
    putFloatBits(out, p.x());
    putFloatBits(out + 4, p.y());
    putFloatBits(out + 8, p.z());
}

void appendStlTriple(std::string& output, double x, double y, double z) {
    StlExportService::appendStlNumber(output, x);
    output.push_back(' ');
    StlExportService::appendStlNumber(output, y);
    output.push_back(' ');
    StlExportService::appendStlNumber(output, z);
    output.push_back('\n');
}

bool writeBinaryStl(std::span<const StlBodyMesh> meshes, std::uint64_t total, std::string_view name,
                    std::string& output, const StlWriteProgress& progress) {
    output.reserve(84 + kStlRecordBytes * total);
    std::string header(kStlHeaderText);
    const std::string cleaned = StlExportService::stlName(name, false);
    if (!cleaned.empty()) header.append(", ").append(cleaned);
    header.resize(kStlHeaderBytes, ' ');
    output.append(header);
    StlExportService::appendUint32(output, static_cast<std::uint32_t>(total));

    std::uint64_t written = 0;
    char record[kStlRecordBytes] = {};
    for (const StlBodyMesh& mesh : meshes) {
        for (const StlTriangle& triangle : mesh.triangles) {
            const StlFacet facet = stlFacetOf(mesh, triangle);
            putFloatBits(record, facet.normal.x());
            putFloatBits(record + 4, facet.normal.y());
            putFloatBits(record + 8, facet.normal.z());
            putPoint(record + 12, facet.a);
            putPoint(record + 24, facet.b);
            putPoint(record + 36, facet.c);
            // Bytes 48 and 49, the attribute count, stay zero.
            output.append(record, kStlRecordBytes);
            ++written;
            if (progress && stlProgressDue(written) && !progress(written, total)) return false;
        }
    }
    return progress ? progress(total, total) : true;
}

bool writeAsciiStl(std::span<const StlBodyMesh> meshes, std::uint64_t total, std::string_view name,
                   std::string& output, const StlWriteProgress& progress) {
    std::string solid = StlExportService::stlName(name, true);
    if (solid.empty()) solid = "morvicad";
    // Triangle totals stay far below 2^55, so the estimate cannot wrap.
    const std::uint64_t estimate = 2 * (solid.size() + 128 * total) + 32;
    output.reserve(static_cast<std::size_t>(std::min(estimate, kStlAsciiReservationCap)));
    output.append("solid ").append(solid).push_back('\n');

    std::uint64_t written = 0;
    for (const StlBodyMesh& mesh : meshes) {
        for (const StlTriangle& triangle : mesh.triangles) {
            const StlFacet facet = stlFacetOf(mesh, triangle);
            output.append("  facet normal ");
            appendStlTriple(output, facet.normal.x(), facet.normal.y(), facet.normal.z());
            output.append("    outer loop\n");
            for (const geometry::Point3* corner : {&facet.a, &facet.b, &facet.c}) {
                output.append("      vertex ");
                appendStlTriple(output, corner->x(), corner->y(), corner->z());
            }
            output.append("    endloop\n  endfacet\n");
            ++written;
            if (progress && stlProgressDue(written) && !progress(written, total)) return false;
        }
    }
    output.append("endsolid ").append(solid).push_back('\n');
    return progress ? progress(total, total) : true;
}

}  // namespace

bool StlExportService::writeStl(std::span<const StlBodyMesh> meshes, StlFormat format, std::string_view name,
                                std::string& output, const StlWriteProgress& progress) {
    std::uint64_t total = 0;
    for (const StlBodyMesh& mesh : meshes) total += mesh.triangles.size();
    const bool ascii = format != StlFormat::binary;
    if (!ascii && total > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("Binary STL cannot hold this many triangles");
    output.clear();
    return ascii ? writeAsciiStl(meshes, total, name, output, progress)
                 : writeBinaryStl(meshes, total, name, output, progress);
}

geometry::Vector3 StlExportService::facetNormal(const geometry::Point3& a, const geometry::Point3& b,
                                                const geometry::Point3& c) {
    using geometry::checkedValue;
    const double ux = checkedValue(b.x() - a.x()), uy = checkedValue(b.y() - a.y()), uz = checkedValue(b.z() - a.z());
    const double wx = checkedValue(c.x() - a.x()), wy = checkedValue(c.y() - a.y()), wz = checkedValue(c.z() - a.z());
    const double nx = checkedValue(uy * wz - uz * wy);
    const double ny = checkedValue(uz * wx - ux * wz);
    const double nz = checkedValue(ux * wy - uy * wx);
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(length > 0.0) || !geometry::isFinite(length)) return geometry::Vector3(0.0, 0.0, 0.0);
    return geometry::Vector3(nx / length, ny / length, nz / length);
}

std::string StlExportService::stlName(std::string_view name, bool ascii) {
    std::string cleaned;
    cleaned.reserve(name.size());
    for (const char byte : name) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20 || code > 0x7e) continue;
        cleaned.push_back(ascii && code == ' ' ? '_' : byte);
    }
    return cleaned;
}

void StlExportService::appendStlNumber(std::string& output, double value) {
    // The shortest round-trip form of the single-precision value; the
    // standard conversion writes zero as "0e+00" and keeps the sign of -0.
    char scratch[32];
    const std::to_chars_result written =
        std::to_chars(scratch, scratch + sizeof scratch, static_cast<float>(value), std::chars_format::scientific);
    if (written.ec != std::errc()) throw std::runtime_error("STL coordinate formatting failed");
    output.append(scratch, written.ptr);
}

void StlExportService::appendUint32(std::string& output, std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value & 0xffU), static_cast<char>((value >> 8) & 0xffU),
                           static_cast<char>((value >> 16) & 0xffU), static_cast<char>((value >> 24) & 0xffU)};
    output.append(bytes, sizeof bytes);
}

}  // namespace morvi::application
