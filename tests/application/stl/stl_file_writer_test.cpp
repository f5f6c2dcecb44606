// The STL file layout, byte for byte: header, count, records, the ASCII
// lines and numbers, names, zero normals, progress and cancellation.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "application/stl/stl_export_service.h"
#include "application/stl/stl_mesh.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"

namespace morvi::application {
namespace {

using geometry::Point3;

StlBodyMesh oneTriangle(Point3 a, Point3 b, Point3 c) {
    StlBodyMesh mesh;
    mesh.vertices = {a, b, c};
    mesh.triangles = {{0, 1, 2}};
    return mesh;
}

// A strip of `count` triangles over count + 2 points on two rows.
StlBodyMesh stripOf(std::uint64_t count) {
    StlBodyMesh mesh;
    for (std::uint64_t i = 0; i < count + 2; ++i)
        mesh.vertices.emplace_back(static_cast<double>(i / 2), static_cast<double>(i % 2), 0.0);
    for (std::uint32_t i = 0; i < count; ++i) mesh.triangles.push_back({i, i + 1, i + 2});
    return mesh;
}

float floatAt(const std::string& bytes, std::size_t offset) {
    std::uint32_t bits = 0;
    for (int k = 3; k >= 0; --k) bits = (bits << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(k)]);
    return std::bit_cast<float>(bits);
}

std::uint32_t uint32At(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int k = 3; k >= 0; --k) value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(k)]);
    return value;
}

std::string numberText(double value) {
    std::string text;
    StlExportService::appendStlNumber(text, value);
    return text;
}

TEST(StlFileWriter, EmptyFilesHoldOnlyTheFrame) {
    const std::vector<StlBodyMesh> none;
    const std::vector<StlBodyMesh> emptyMeshes(2);
    for (const auto* meshes : {&none, &emptyMeshes}) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
        const auto record = [&](std::uint64_t done, std::uint64_t total) {
            calls.emplace_back(done, total);
            return true;
        };
        std::string binary = "stale";
        EXPECT_TRUE(StlExportService::writeStl(*meshes, StlFormat::binary, "", binary, record));
        ASSERT_EQ(binary.size(), 84U);
        EXPECT_EQ(binary.substr(0, 80), std::string("MorviCAD STL, millimetres") + std::string(55, ' '));
        EXPECT_EQ(uint32At(binary, 80), 0U);
        std::string ascii;
        EXPECT_TRUE(StlExportService::writeStl(*meshes, StlFormat::ascii, "part", ascii, record));
        EXPECT_EQ(ascii, "solid part\nendsolid part\n");
        EXPECT_EQ(calls, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 0}, {0, 0}}));
    }
}

TEST(StlFileWriter, NamesAreCleanedPerEncoding) {
    struct Case {
        std::string name;
        std::string header;  // the binary header, before the space fill
        std::string solid;   // the ASCII solid name
    };
    const std::string base = "MorviCAD STL, millimetres";
    const std::string longName(70, 'x');
    const std::vector<Case> cases = {
        {"Left bracket", base + ", Left bracket", "Left_bracket"},
        {"\xc3\xa9\xe2\x82\xac\t\x7f\x01", base, "morvicad"},
        {longName, (base + ", " + longName).substr(0, 80), longName},
        {"a~b\n c", base + ", a~b c", "a~b_c"},
    };
    const std::vector<StlBodyMesh> none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.solid);
        std::string binary, ascii;
        StlExportService::writeStl(none, StlFormat::binary, c.name, binary);
        std::string header = c.header;
        header.resize(80, ' ');
        EXPECT_EQ(binary.substr(0, 80), header);
        StlExportService::writeStl(none, static_cast<StlFormat>(7), c.name, ascii);  // any other value is ASCII
        EXPECT_EQ(ascii, "solid " + c.solid + "\nendsolid " + c.solid + "\n");
    }
}

TEST(StlFileWriter, BinaryRecordsCarryNormalAndCornersInSinglePrecision) {
    std::vector<StlBodyMesh> meshes = {oneTriangle({0, 0, 0}, {2, 0, 0}, {0, 3, 0}),
                                       oneTriangle({1, 1, 1}, {2, 2, 2}, {3, 3, 3}),  // collinear
                                       stripOf(5)};
    std::string binary;
    ASSERT_TRUE(StlExportService::writeStl(meshes, StlFormat::binary, "b", binary));
    ASSERT_EQ(binary.size(), 84U + 50U * 7U);
    EXPECT_EQ(uint32At(binary, 80), 7U);
    const float first[12] = {0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0};
    for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(floatAt(binary, 84 + 4 * k), first[k]) << k;
    EXPECT_EQ(binary.substr(84 + 48, 2), std::string(2, '\0'));
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(std::bit_cast<std::uint32_t>(floatAt(binary, 134 + 4 * k)), 0U);
    // The third mesh's first triangle follows, corners in stored order.
    EXPECT_EQ(floatAt(binary, 184 + 12 + 12 + 4), 1.0F);

    // Doubles round to nearest single precision; beyond its range they
    // become infinities of the same sign.
    std::string far;
    StlExportService::writeStl(std::vector<StlBodyMesh>{oneTriangle({0.1, -1e300, 0}, {1, 0, 0}, {0, 1, 0})},
                               StlFormat::binary, "", far);
    EXPECT_EQ(floatAt(far, 96), 0.1F);
    EXPECT_EQ(floatAt(far, 100), -std::numeric_limits<float>::infinity());
}

TEST(StlFileWriter, AsciiFacetsFollowTheLineLayout) {
    const std::vector<StlBodyMesh> meshes = {oneTriangle({0, 0, 0}, {25.4, 0, 0}, {0, 0.5, -2.5}),
                                             oneTriangle({0, 0, 0}, {0, 0, 0}, {1, 0, 0})};
    std::string ascii;
    ASSERT_TRUE(StlExportService::writeStl(meshes, StlFormat::ascii, "", ascii));
    // (25.4, 0, 0) x (0, 0.5, -2.5) = (0 * -2.5 - 0 * 0.5, 63.5, 12.7): the x
    // component is -0 - 0, a negative zero.
    const double length = std::sqrt(63.5 * 63.5 + 12.7 * 12.7);
    const std::string expected = "solid morvicad\n"
                                 "  facet normal -0e+00 " + numberText(63.5 / length) + " " + numberText(12.7 / length) +
                                 "\n    outer loop\n"
                                 "      vertex 0e+00 0e+00 0e+00\n"
                                 "      vertex 2.54e+01 0e+00 0e+00\n"
                                 "      vertex 0e+00 5e-01 -2.5e+00\n"
                                 "    endloop\n  endfacet\n"
                                 "  facet normal 0e+00 0e+00 0e+00\n"
                                 "    outer loop\n"
                                 "      vertex 0e+00 0e+00 0e+00\n"
                                 "      vertex 0e+00 0e+00 0e+00\n"
                                 "      vertex 1e+00 0e+00 0e+00\n"
                                 "    endloop\n  endfacet\n"
                                 "endsolid morvicad\n";
    EXPECT_EQ(ascii, expected);
}

TEST(StlFileWriter, FacetNormalIsUnitRightHandedOrZero) {
    const geometry::Vector3 n = StlExportService::facetNormal({0, 0, 0}, {0, 3, 0}, {4, 0, 0});
    EXPECT_EQ(n.x(), 0.0);
    EXPECT_EQ(n.y(), 0.0);
    EXPECT_EQ(n.z(), -1.0);
    // A negative zero component stays negative: its text keeps the sign.
    const geometry::Vector3 minusZero = StlExportService::facetNormal({0, 0, 0}, {1, 0, 0}, {0, -0.0, 1});
    EXPECT_EQ(numberText(minusZero.y()), "-1e+00");
    EXPECT_EQ(numberText(minusZero.z()), "-0e+00");
    // The cross product is finite but its squared length overflows: zero.
    const geometry::Vector3 huge = StlExportService::facetNormal({0, 0, 0}, {1e100, 0, 0}, {0, 1e100, 0});
    EXPECT_EQ(huge.length(), 0.0);
    EXPECT_THROW((void)StlExportService::facetNormal({0, 0, 0}, {1e160, 0, 0}, {0, 1e160, 0}), std::invalid_argument);
    EXPECT_THROW((void)StlExportService::facetNormal({-1e308, 0, 0}, {1e308, 0, 0}, {0, 1, 0}), std::invalid_argument);
}

TEST(StlFileWriter, NumbersAreShortestSinglePrecisionScientific) {
    const std::vector<std::pair<double, std::string>> worked = {
        {1.0, "1e+00"},        {10.0, "1e+01"},          {0.5, "5e-01"},
        {-2.5, "-2.5e+00"},    {25.4, "2.54e+01"},       {123.456, "1.23456e+02"},
        {0.1, "1e-01"},        {0.0, "0e+00"},           {-0.0, "-0e+00"},
        {1e39, "inf"},         {-1e39, "-inf"},          {1e-50, "0e+00"},
        {3.4028234663852886e38, "3.4028235e+38"}, {1.401298464324817e-45, "1e-45"},
    };
    for (const auto& [value, text] : worked) EXPECT_EQ(numberText(value), text) << value;

    // Every random single-precision value reads back exactly, in the form
    // d[.ddd]e[+-]dd, with at most nine significant digits.
    std::mt19937_64 random(85);
    std::string text;
    for (int i = 0; i < 1'000'000; ++i) {
        float value = 0;
        do {
            value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        } while (!std::isfinite(value));
        text.clear();
        StlExportService::appendStlNumber(text, value);
        const float back = std::strtof(text.c_str(), nullptr);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(value)) << text;
        const std::size_t e = text.find('e');
        ASSERT_NE(e, std::string::npos) << text;
        const std::size_t digitsStart = text[0] == '-' ? 1 : 0;
        const std::size_t mantissa = e - digitsStart;
        ASSERT_TRUE(mantissa == 1 || (mantissa >= 3 && text[digitsStart + 1] == '.' && mantissa <= 10)) << text;
        ASSERT_TRUE(text[e + 1] == '+' || text[e + 1] == '-') << text;
        ASSERT_GE(text.size() - e - 2, 2U) << text;
    }
}

TEST(StlFileWriter, Uint32IsLittleEndian) {
    std::string bytes;
    StlExportService::appendUint32(bytes, 0x01020304U);
    EXPECT_EQ(bytes, std::string("\x04\x03\x02\x01", 4));
}

TEST(StlFileWriter, ProgressEvery65536TrianglesAndAtTheEnd) {
    const std::vector<StlBodyMesh> meshes = {stripOf(40'000), stripOf(25'536)};
    for (const StlFormat format : {StlFormat::binary, StlFormat::ascii}) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
        std::string output;
        EXPECT_TRUE(StlExportService::writeStl(meshes, format, "p", output, [&](std::uint64_t d, std::uint64_t t) {
            calls.emplace_back(d, t);
            return true;
        }));
        EXPECT_EQ(calls, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{65536, 65536}, {65536, 65536}}));
        if (format == StlFormat::binary) {
            EXPECT_EQ(output.size(), 84U + 50U * 65536U);
        }
    }
}

TEST(StlFileWriter, ProgressAnsweringFalseStopsAtOnce) {
    const std::vector<StlBodyMesh> meshes = {stripOf(70'000)};
    for (const StlFormat format : {StlFormat::binary, StlFormat::ascii}) {
        int calls = 0;
        std::string output;
        EXPECT_FALSE(StlExportService::writeStl(meshes, format, "p", output, [&](std::uint64_t d, std::uint64_t t) {
            ++calls;
            EXPECT_EQ(d, 65536U);
            EXPECT_EQ(t, 70'000U);
            return false;
        }));
        EXPECT_EQ(calls, 1);
        if (format == StlFormat::binary) {
            EXPECT_EQ(output.size(), 84U + 50U * 65536U);
        } else {
            EXPECT_TRUE(output.ends_with("  endfacet\n"));
            EXPECT_EQ(output.find("endsolid"), std::string::npos);
        }
    }
    // A final progress answer of false is the result too.
    std::string output;
    EXPECT_FALSE(StlExportService::writeStl(std::vector<StlBodyMesh>{stripOf(3)}, StlFormat::binary, "", output,
                                            [](std::uint64_t, std::uint64_t) { return false; }));
    EXPECT_EQ(output.size(), 84U + 150U);
}

}  // namespace
}  // namespace morvi::application
