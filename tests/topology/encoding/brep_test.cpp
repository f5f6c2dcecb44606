#include "topology/brep/brep.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep_entities.h"
#include "topology/encoding/brep_encoding.h"
#include "topology/encoding/geometry_records.h"

namespace morvi::topology {
namespace {

using Bytes = std::vector<std::uint8_t>;
using document::persistence::ModelDocumentLimits;
using geometry::Direction3;
using geometry::ParameterDomain;
using geometry::ParameterPoint2;
using geometry::Point3;

using std::numbers::pi;

void appendU32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendU64(Bytes& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendDouble(Bytes& out, double value) { appendU64(out, std::bit_cast<std::uint64_t>(value)); }

Bytes fromHex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

BrepStorage decode(const Bytes& bytes, const ModelDocumentLimits& limits = {}) {
    BrepByteReader in(bytes);
    BrepStorage storage = readBrepTables(in, limits);
    if (in.remaining() != 0) throw std::logic_error("trailing bytes after the tables");
    return storage;
}

std::string decodeFailure(const Bytes& bytes, const ModelDocumentLimits& limits = {}) {
    try {
        (void)decode(bytes, limits);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "decoded";
}

// Eleven counts in kind order; `counts` overrides the leading ones.
Bytes tableCounts(std::initializer_list<std::uint32_t> counts) {
    Bytes out;
    std::size_t written = 0;
    for (std::uint32_t count : counts) {
        appendU32(out, count);
        ++written;
    }
    for (; written < 11; ++written) appendU32(out, 0);
    return out;
}

// One body of every geometry kind and a topology record of every kind, with
// odd flag values, roles and STEP instances: not a valid solid, only tables.
BrepStorage everyKindStorage() {
    const std::uint64_t ns = 41;
    std::uint64_t next = 100;
    auto curveId = [&] { return CurveId(ns, ++next); };
    auto surfaceId = [&] { return geometry::SurfaceId(ns, ++next); };
    const geometry::AxisPlacement3 frame(Point3(1, -2, 0.5), Direction3(0.3, 0.4, 1.0), Direction3(1, 0, 0));
    BrepStorage s;
    s.curves.push_back(geometry::StraightLineCurve(curveId(), Point3(0.1, 0.2, 0.3), Direction3(1, 2, 3), {-1, 7}));
    s.curves.push_back(geometry::CircularCurve(curveId(), frame, 2.5, {0.25, 1.5}));
    s.curves.push_back(geometry::EllipticalCurve(curveId(), frame, 3.0, 1.25, {0, 2 * pi}));
    const geometry::BSplineCurve spline(curveId(), 2,
                                        {Point3(0, 0, 0), Point3(1, 2, 0), Point3(3, 1, 1), Point3(4, 0, 2)},
                                        {0, 0.4, 1}, {3, 1, 3}, false, false);
    s.curves.push_back(spline);
    s.curves.push_back(geometry::RationalBSplineCurve(curveId(), 1, {Point3(0, 0, 0), Point3(1, 1, 1)}, {0, 1}, {2, 2},
                                                      {1.0, 2.5}, false, false));
    s.curves.push_back(geometry::TrimmedCurve(curveId(), spline, {0.2, 0.7}, false));
    s.surfaces.push_back(
        geometry::PlanarSurface(surfaceId(), Point3(0, 0, 1), Direction3(0, 0, 1), Direction3(1, 1, 0)));
    s.surfaces.push_back(geometry::CylindricalSurface(surfaceId(), frame, 2.0, {{0, 2 * pi}, {-1, 4}}));
    s.surfaces.push_back(geometry::ConicalSurface(surfaceId(), frame, 1.5, 0.3, {{0, pi}, {0, 2}}));
    s.surfaces.push_back(geometry::SphericalSurface(surfaceId(), frame, 3.0, {{0, 2 * pi}, {-pi / 2, pi / 2}}));
    s.surfaces.push_back(geometry::ToroidalSurface(surfaceId(), frame, 5.0, 1.0, {{0, 2 * pi}, {0, 2 * pi}}));
    const geometry::ControlNet net = {{Point3(0, 0, 0), Point3(0, 1, 0.5), Point3(0, 2, 0)},
                                      {Point3(1, 0, 0.2), Point3(1, 1, 1), Point3(1, 2, 0.1)}};
    s.surfaces.push_back(
        geometry::BSplineSurface(surfaceId(), 1, 2, net, {0, 1}, {2, 2}, {0, 1}, {3, 3}, false, false, false, false));
    s.surfaces.push_back(geometry::RationalBSplineSurface(surfaceId(), 1, 2, net, {0, 1}, {2, 2}, {0, 1}, {3, 3},
                                                          {{1, 2, 1}, {1, 0.5, 1}}, false, false, false, false));
    s.surfaces.push_back(geometry::RevolutionSurface(
        surfaceId(), frame, geometry::ParameterLine(ParameterPoint2(2, 0), {0.5, 1}, {0, 3}), {{0, 2 * pi}, {0, 3}}));

    const VertexId v1(ns, 1), v2(ns, 2);
    s.vertices.push_back({v1, Point3(1, 2, 3), StepInstanceId(77)});
    s.vertices.push_back({v2, Point3(-4, 5.5, 1e-300), std::nullopt});
    const EdgeId e1(ns, 3);
    s.edges.push_back({e1, s.curves[0].id(), v1, v2, false, StepInstanceId(std::numeric_limits<std::uint64_t>::max())});
    const EdgeUseId u1(ns, 4), u2(ns, 5);
    s.edgeUses.push_back({u1, e1, true, std::nullopt});
    s.edgeUses.push_back({u2, e1, false, StepInstanceId(3)});
    const std::vector<geometry::ParametricCurve> pCurves = {
        geometry::ParameterLine(ParameterPoint2(0, 0), {1, 0.5}, {0, 2}),
        geometry::ParameterBSplineCurve(2, {ParameterPoint2(0, 0), ParameterPoint2(1, 2), ParameterPoint2(2, 0)},
                                        {0, 1}, {3, 3}, false, false),
        geometry::ParameterRationalBSplineCurve(1, {ParameterPoint2(0, 0), ParameterPoint2(1, 1)}, {0, 1}, {2, 2},
                                                {1, 3}, false, false),
        geometry::ParameterCircle(ParameterPoint2(1, 1), {0.5, 0}, {0, 0.5}, {0, 2 * pi}),
        geometry::ParameterEllipse(ParameterPoint2(1, 1), {2, 0}, {0, 0.5}, {0, pi}),
    };
    std::uint64_t occurrence = 0;
    for (const auto& curve : pCurves)
        s.pCurves.push_back({PCurveId(ns, 10 + occurrence), e1, s.surfaces[1].id(), occurrence++, curve, std::nullopt});
    const LoopId loop(ns, 20);
    s.loops.push_back({loop, {u1, u2}, std::nullopt});
    s.faceBounds.push_back({FaceBoundId(ns, 21), loop, static_cast<FaceBoundRole>(200), false, StepInstanceId(9)});
    s.faces.push_back({FaceId(ns, 22), s.surfaces[0].id(), {FaceBoundId(ns, 21)}, false, std::nullopt});
    s.shells.push_back({ShellId(ns, 23), {FaceId(ns, 22)}, ShellRole::inner, false, std::nullopt});
    s.bodies.push_back({BodyId(ns, 24), {ShellId(ns, 23)}, false, StepInstanceId(1)});
    return s;
}

TEST(BrepEncodingTest, EmptyBrepIsElevenZeroCountsAndAVertexHasItsExactBytes) {
    const Bytes empty = encodeBrep(Brep{}, {});
    EXPECT_EQ(empty, Bytes(44, 0));
    EXPECT_TRUE(decode(empty).vertices.empty());

    BrepStorage storage;
    storage.vertices.push_back({VertexId(5, 7), Point3(1, 2, 3), std::nullopt});
    const Bytes bytes = encodeBrep(*makeBrep(storage), {});
    // curves, surfaces, then the vertex table: count 1, id (5, 7), x, y, z, no instance.
    const Bytes expected = fromHex(
        "00000000"
        "00000000"
        "01000000"
        "0500000000000000"
        "0700000000000000"
        "000000000000f03f"
        "0000000000000040"
        "0000000000000840"
        "00"
        "0000000000000000000000000000000000000000000000000000000000000000");
    ASSERT_EQ(bytes.size(), 44u + 41u);
    EXPECT_EQ(bytes, expected);
}

TEST(BrepEncodingTest, EveryKindRoundTripsToIdenticalBytesAndEqualValues) {
    const BrepStorage original = everyKindStorage();
    const Bytes bytes = encodeBrep(*makeBrep(original), {});
    const BrepStorage restored = decode(bytes);
    EXPECT_EQ(encodeBrep(*makeBrep(restored), {}), bytes);

    ASSERT_EQ(restored.curves.size(), original.curves.size());
    for (std::size_t i = 0; i < original.curves.size(); ++i) EXPECT_EQ(restored.curves[i], original.curves[i]) << i;
    ASSERT_EQ(restored.pCurves.size(), original.pCurves.size());
    for (std::size_t i = 0; i < original.pCurves.size(); ++i) {
        EXPECT_EQ(restored.pCurves[i].curve, original.pCurves[i].curve) << i;
        EXPECT_EQ(restored.pCurves[i].occurrence, original.pCurves[i].occurrence);
    }
    ASSERT_EQ(restored.surfaces.size(), original.surfaces.size());
    for (std::size_t i = 0; i < original.surfaces.size(); ++i) {
        EXPECT_EQ(restored.surfaces[i].id(), original.surfaces[i].id());
        EXPECT_EQ(restored.surfaces[i].kind(), original.surfaces[i].kind());
    }
    const auto& plane = std::get<geometry::PlanarSurface>(restored.surfaces[0].value());
    EXPECT_EQ(plane.placement(), std::get<geometry::PlanarSurface>(original.surfaces[0].value()).placement());
    const auto& torus = std::get<geometry::ToroidalSurface>(restored.surfaces[4].value());
    EXPECT_EQ(torus, std::get<geometry::ToroidalSurface>(original.surfaces[4].value()));

    EXPECT_EQ(restored.vertices[0].stepInstance, StepInstanceId(77));
    EXPECT_EQ(restored.vertices[1].position, original.vertices[1].position);
    EXPECT_FALSE(restored.edges[0].sameSense);
    EXPECT_EQ(restored.edges[0].stepInstance, original.edges[0].stepInstance);
    EXPECT_EQ(restored.edgeUses[1].orientation, false);
    EXPECT_EQ(restored.loops[0].edgeUses, original.loops[0].edgeUses);
    EXPECT_EQ(static_cast<std::uint32_t>(restored.faceBounds[0].role), 200u);
    EXPECT_EQ(restored.faces[0].bounds, original.faces[0].bounds);
    EXPECT_EQ(restored.shells[0].role, ShellRole::inner);
    EXPECT_FALSE(restored.shells[0].outward);
    EXPECT_FALSE(restored.bodies[0].solid);
    EXPECT_EQ(restored.bodies[0].shells, original.bodies[0].shells);
}

TEST(BrepEncodingTest, PublishedFixturesRoundTripByteForByte) {
    const std::vector<std::shared_ptr<const Brep>> breps = {testing::makeBox(7, 2, 3, 4, true).brep,
                                                            testing::makeClosedCylinder().brep, testing::makeSphere()};
    for (const auto& brep : breps) {
        const Bytes bytes = encodeBrep(*brep, {});
        const BrepStorage restored = decode(bytes);
        EXPECT_EQ(restored.faces.size(), brep->storage.faces.size());
        EXPECT_EQ(encodeBrep(*makeBrep(restored), {}), bytes);
    }
}

TEST(BrepEncodingTest, FlagsInstancesAndRolesReadAsStoredAndWriteBackCanonical) {
    BrepStorage storage;
    storage.edgeUses.push_back({EdgeUseId(1, 2), EdgeId(1, 3), true, StepInstanceId(5)});
    Bytes bytes = encodeBrep(*makeBrep(storage), {});
    // edge use record after five counts: id 16, edge 16, flag, presence, number.
    const std::size_t record = 5 * 4;
    bytes[record + 32] = 7;
    bytes[record + 33] = 2;
    const BrepStorage restored = decode(bytes);
    EXPECT_TRUE(restored.edgeUses[0].orientation);
    EXPECT_EQ(restored.edgeUses[0].stepInstance, StepInstanceId(5));
    const Bytes rewritten = encodeBrep(*makeBrep(restored), {});
    EXPECT_EQ(rewritten[record + 32], 1);
    EXPECT_EQ(rewritten[record + 33], 1);

    for (int i = 0; i < 8; ++i) bytes[record + 34 + static_cast<std::size_t>(i)] = 0;
    EXPECT_EQ(decodeFailure(bytes), "STEP instance ID must be positive");
}

TEST(BrepEncodingTest, MalformedInputIsRefusedWithItsText) {
    const Bytes valid = encodeBrep(*makeBrep(everyKindStorage()), {});
    // Every proper prefix of a valid encoding ends inside some field; inside
    // the curve table the text carries the curve's index.
    const std::string truncated = "Truncated imported feature";
    for (std::size_t length = 0; length < valid.size(); ++length) {
        const Bytes prefix(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length));
        const std::string failure = decodeFailure(prefix);
        ASSERT_TRUE(failure == truncated || (failure.starts_with("Curve ") && failure.ends_with(": " + truncated)))
            << length << ": " << failure;
    }

    Bytes tooMany = tableCounts({4000001});
    tooMany.resize(tooMany.size() + 4096, 0);
    EXPECT_EQ(decodeFailure(tooMany), "B-rep count limit exceeded");
    ModelDocumentLimits small;
    small.maxTableRows = 1;
    EXPECT_EQ(decodeFailure(tableCounts({0, 0, 2}), small), "B-rep count limit exceeded");

    struct Case {
        const char* name;
        Bytes bytes;
        std::string expected;
    };
    auto curveTable = [](std::uint8_t kind, const Bytes& fields) {
        Bytes out;
        appendU32(out, 1);
        out.push_back(kind);
        appendU64(out, 1);
        appendU64(out, 2);
        out.insert(out.end(), fields.begin(), fields.end());
        return out;
    };
    Bytes lineFields;
    for (double v : {0.0, 0.0, 0.0}) appendDouble(lineFields, v);
    for (double v : {1.0, 0.0, 0.0}) appendDouble(lineFields, v);
    appendDouble(lineFields, 0.0);
    appendDouble(lineFields, 1.0);
    Bytes nanLine = lineFields;
    appendU64(nanLine, 0);
    for (int i = 0; i < 8; ++i) nanLine[static_cast<std::size_t>(i)] = 0xFF;
    Bytes rationalBasis;  // trimmed (5) over a complete rational B-spline (4)
    rationalBasis.push_back(4);
    appendU64(rationalBasis, 1);
    appendU64(rationalBasis, 9);
    appendU32(rationalBasis, 1);
    appendU32(rationalBasis, 2);
    for (double v : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) appendDouble(rationalBasis, v);
    appendU32(rationalBasis, 2);
    appendDouble(rationalBasis, 0.0);
    appendDouble(rationalBasis, 1.0);
    appendU32(rationalBasis, 2);
    appendU32(rationalBasis, 2);
    appendU32(rationalBasis, 2);
    appendU32(rationalBasis, 2);
    appendDouble(rationalBasis, 1.0);
    appendDouble(rationalBasis, 1.0);
    rationalBasis.push_back(0);
    rationalBasis.push_back(0);

    auto withRest = [&](Bytes head, std::size_t tablesBefore) {
        Bytes rest = tableCounts({});
        head.insert(head.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(4 * (11 - tablesBefore)));
        return head;
    };
    Bytes twoCurves = curveTable(0, lineFields);
    twoCurves[0] = 2;
    twoCurves.push_back(6);
    appendU64(twoCurves, 1);
    appendU64(twoCurves, 3);
    Bytes surfaceTable = tableCounts({0});
    surfaceTable.resize(4);
    appendU32(surfaceTable, 1);
    surfaceTable.push_back(8);
    appendU64(surfaceTable, 1);
    appendU64(surfaceTable, 2);
    Bytes pCurveZero = tableCounts({0, 0, 0, 0, 0, 1});
    pCurveZero.resize(24);
    for (int i = 0; i < 7; ++i) appendU64(pCurveZero, 1);
    pCurveZero.push_back(0);

    const std::vector<Case> cases = {
        {"non-finite double", withRest(curveTable(0, nanLine), 1),
         "Curve 0 could not be restored: Non-finite B-rep value"},
        {"unknown second curve kind after its identity", twoCurves,
         "Curve 1 could not be restored: Unknown curve kind"},
        {"trimmed over a rational basis", withRest(curveTable(5, rationalBasis), 1),
         "Curve 0 could not be restored: Invalid trim basis"},
        {"unknown surface kind", surfaceTable, "Unknown surface kind"},
        {"p-curve kind zero", pCurveZero, "Unknown p-curve kind"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeFailure(c.bytes), c.expected) << c.name;
}

TEST(BrepEncodingTest, CorruptCountsNeverReserveBeyondTheRemainingInput) {
    // A 20-byte record that claims the largest table the limits allow.
    Bytes bytes;
    appendU32(bytes, 4000000);
    bytes.resize(20, 0xAB);
    BrepByteReader in(bytes);
    EXPECT_EQ(in.affordable(4000000, 35), 0u);
    EXPECT_THROW((void)readBrepTables(in, {}), std::invalid_argument);

    Bytes list;
    appendU32(list, 16000000);
    appendDouble(list, 1.0);
    appendDouble(list, 2.0);
    BrepByteReader doubles(list);
    (void)doubles.readU32();
    EXPECT_EQ(doubles.affordable(16000000, 8), 2u);
    BrepByteReader again(list);
    EXPECT_THROW((void)again.readDoubles({}), std::invalid_argument);
}

TEST(BrepEncodingTest, StringsAreBoundedAndStrictUtf8) {
    const ModelDocumentLimits limits;
    auto stringBytes = [](const std::string& text) {
        Bytes out;
        appendU32(out, static_cast<std::uint32_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
        return out;
    };
    auto readFailure = [&](const Bytes& bytes) -> std::string {
        BrepByteReader in(bytes);
        try {
            (void)in.readString(limits);
        } catch (const std::invalid_argument& error) {
            return error.what();
        }
        return "read";
    };
    EXPECT_EQ(readFailure(stringBytes(std::string(65536, 'a'))), "read");
    EXPECT_EQ(readFailure(stringBytes(std::string(65537, 'a'))), "B-rep string limit exceeded");
    Bytes shortString = stringBytes("abc");
    shortString.pop_back();
    EXPECT_EQ(readFailure(shortString), "Truncated imported feature");
    const std::vector<std::string> invalid = {std::string("a\0b", 3), "\xC0\xAF", "\xED\xA0\x80",
                                              "\xF4\x90\x80\x80",     "\xE2\x82", "\x80",
                                              "\xF8\x88\x80\x80\x80"};
    for (const std::string& text : invalid) {
        EXPECT_EQ(readFailure(stringBytes(text)), "Invalid B-rep UTF-8 string") << text.size();
        BrepByteWriter out;
        EXPECT_THROW(out.putString(text, limits), std::invalid_argument);
    }
    EXPECT_EQ(readFailure(stringBytes("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")), "read");
    BrepByteWriter out;
    EXPECT_THROW(out.putString(std::string(65537, 'a'), limits), std::invalid_argument);
}

TEST(BrepEncodingTest, WriterRefusesNonFiniteValuesAndOverLongListsAndCollectsDoubleOffsets) {
    BrepByteWriter plain;
    EXPECT_THROW(plain.putDouble(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(plain.putDouble(-std::numeric_limits<double>::infinity()), std::invalid_argument);
    ModelDocumentLimits limits;
    limits.maxGeometryElements = 2;
    EXPECT_THROW(plain.putDoubles({1, 2, 3}, limits), std::invalid_argument);
    limits.maxTableElements = 1;
    EXPECT_THROW(plain.putIds(std::vector<FaceId>{FaceId(1, 1), FaceId(1, 2)}, limits), std::invalid_argument);

    std::vector<std::uint64_t> offsets;
    BrepByteWriter collecting(&offsets);
    collecting.putU8(9);
    collecting.putDouble(1.5);
    collecting.putU32(3);
    collecting.putPoint(Point3(1, 2, 3));
    EXPECT_EQ(offsets, (std::vector<std::uint64_t>{1, 13, 21, 29}));
}

TEST(BrepEncodingTest, StoredFramesReadBackBitForBitUnlessTheyLean) {
    const geometry::AxisPlacement3 frame(Point3(0.1, 0.2, 0.3), Direction3(0.3, 0.7, 1.1), Direction3(1.0, 0.1, 0.0));
    BrepByteWriter out;
    out.putPlacement(frame);
    BrepByteReader in(out.bytes());
    const geometry::AxisPlacement3 read = in.readPlacement();
    EXPECT_EQ(read.origin(), frame.origin());
    EXPECT_EQ(read.axis(), frame.axis());
    EXPECT_EQ(read.xDirection(), frame.xDirection());

    Bytes leaning;
    for (double v : {0.0, 0.0, 0.0, 0.0, 0.0, 1.0}) appendDouble(leaning, v);
    const double lean = 1e-9;
    const double x = std::sqrt(1.0 - lean * lean);
    for (double v : {x, 0.0, lean}) appendDouble(leaning, v);
    BrepByteReader leaningIn(leaning);
    const geometry::AxisPlacement3 fixed = leaningIn.readPlacement();
    EXPECT_EQ(fixed.xDirection().z(), 0.0);
    EXPECT_DOUBLE_EQ(fixed.xDirection().x(), 1.0);

    // A plane with a stored reference that is not orthogonal to its normal.
    Bytes plane;
    plane.push_back(0);
    appendU64(plane, 1);
    appendU64(plane, 5);
    for (double v : {0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 1.0}) appendDouble(plane, v);
    BrepByteReader planeIn(plane);
    const geometry::AnalyticSurface surface = readSurfaceRecord(planeIn, {});
    const auto& placement = std::get<geometry::PlanarSurface>(surface.value()).placement();
    EXPECT_EQ(placement.xDirection(), Direction3(1, 0, 0));
}

}  // namespace
}  // namespace morvi::topology
