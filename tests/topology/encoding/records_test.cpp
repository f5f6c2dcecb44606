#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/encoding/brep_encoding.h"
#include "topology/encoding/geometry_records.h"

namespace morvi::topology {
namespace {

using Bytes = std::vector<std::uint8_t>;
using geometry::Direction3;
using geometry::ParameterPoint2;
using geometry::Point3;

// Expected records assembled field by field in the documented order, apart
// from the writer's code.
class Expect {
public:
    Expect& u8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Expect& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Expect& u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Expect& id(std::uint64_t ns, std::uint64_t value) { return u64(ns).u64(value); }
    Expect& f64(std::initializer_list<double> values) {
        for (double v : values) u64(std::bit_cast<std::uint64_t>(v));
        return *this;
    }
    Bytes bytes;
};

template <class Write>
Bytes written(Write write) {
    BrepByteWriter out;
    write(out);
    return out.takeBytes();
}

const ModelDocumentLimits limits;
using std::numbers::pi;

TEST(BrepRecordLayoutTest, TopologyRecordsFollowTheirFieldOrder) {
    BrepStorage s;
    s.edges.push_back({EdgeId(1, 2), CurveId(1, 3), VertexId(1, 4), VertexId(1, 5), false, StepInstanceId(6)});
    s.faceBounds.push_back({FaceBoundId(1, 7), LoopId(1, 8), FaceBoundRole::inner, true, std::nullopt});
    s.shells.push_back({ShellId(1, 9), {FaceId(1, 10), FaceId(1, 11)}, ShellRole::inner, false, std::nullopt});
    s.bodies.push_back({BodyId(1, 12), {ShellId(1, 9)}, true, StepInstanceId(13)});
    Expect e;
    e.u32(0).u32(0).u32(0);  // curves, surfaces, vertices
    e.u32(1).id(1, 2).id(1, 3).id(1, 4).id(1, 5).u8(0).u8(1).u64(6);
    e.u32(0).u32(0).u32(0);  // edge uses, p-curves, loops
    e.u32(1).id(1, 7).id(1, 8).u8(1).u8(1).u8(0);
    e.u32(0);  // faces
    e.u32(1).id(1, 9).u32(2).id(1, 10).id(1, 11).u8(1).u8(0).u8(0);
    e.u32(1).id(1, 12).u32(1).id(1, 9).u8(1).u8(1).u64(13);
    EXPECT_EQ(encodeBrep(*makeBrep(s), limits), e.bytes);
    EXPECT_EQ(e.bytes.size(), 44u + 66 + 8 + 35 + (16 + 4 + 32 + 3) + (16 + 4 + 16 + 2 + 8));
}

TEST(BrepRecordLayoutTest, GeometryRecordsFollowTheirFieldOrder) {
    const geometry::AxisPlacement3 frame(Point3(1, 2, 3), Direction3(0, 0, 1), Direction3(1, 0, 0));
    struct Case {
        const char* name;
        Bytes actual;
        Bytes expected;
    };
    const geometry::BSplineCurve basis(CurveId(2, 1), 1, {Point3(0, 0, 0), Point3(1, 1, 1)}, {0, 1}, {2, 2}, false,
                                       false);
    const std::vector<Case> cases = {
        {"circle", written([&](BrepByteWriter& o) {
             writeCurveRecord(o, geometry::CircularCurve(CurveId(2, 5), frame, 2.5, {0, pi}), limits);
         }),
         Expect().u8(1).id(2, 5).f64({1, 2, 3, 0, 0, 1, 1, 0, 0, 2.5, 0, pi}).bytes},
        {"rational curve: weights before flags", written([&](BrepByteWriter& o) {
             writeCurveRecord(o,
                              geometry::RationalBSplineCurve(CurveId(2, 6), 1, {Point3(0, 0, 0), Point3(1, 1, 1)},
                                                             {0, 1}, {2, 2}, {1, 3}, false, false),
                              limits);
         }),
         Expect()
             .u8(4)
             .id(2, 6)
             .u32(1)
             .u32(2)
             .f64({0, 0, 0, 1, 1, 1})
             .u32(2)
             .f64({0, 1})
             .u32(2)
             .u32(2)
             .u32(2)
             .u32(2)
             .f64({1, 3})
             .u8(0)
             .u8(0)
             .bytes},
        {"trimmed B-spline with its nested basis", written([&](BrepByteWriter& o) {
             writeCurveRecord(o, geometry::TrimmedCurve(CurveId(2, 7), basis, {0.25, 0.5}, false), limits);
         }),
         Expect()
             .u8(5)
             .id(2, 7)
             .u8(3)
             .id(2, 1)
             .u32(1)
             .u32(2)
             .f64({0, 0, 0, 1, 1, 1})
             .u32(2)
             .f64({0, 1})
             .u32(2)
             .u32(2)
             .u32(2)
             .u8(0)
             .u8(0)
             .f64({0.25, 0.5})
             .u8(0)
             .bytes},
        {"plane: origin, normal, x direction", written([&](BrepByteWriter& o) {
             writeSurfaceRecord(
                 o, geometry::PlanarSurface(SurfaceId(2, 8), Point3(1, 2, 3), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                 limits);
         }),
         Expect().u8(0).id(2, 8).f64({1, 2, 3, 0, 0, 1, 1, 0, 0}).bytes},
        {"torus", written([&](BrepByteWriter& o) {
             writeSurfaceRecord(o, geometry::ToroidalSurface(SurfaceId(2, 9), frame, 5, 1, {{0, pi}, {0, 2 * pi}}),
                                limits);
         }),
         Expect().u8(4).id(2, 9).f64({1, 2, 3, 0, 0, 1, 1, 0, 0, 5, 1, 0, pi, 0, 2 * pi}).bytes},
        {"rational p-curve: weights after flags", written([&](BrepByteWriter& o) {
             writePCurveRecord(
                 o,
                 geometry::ParameterRationalBSplineCurve(1, {ParameterPoint2(0, 0), ParameterPoint2(1, 2)}, {0, 1},
                                                         {2, 2}, {1, 4}, false, false),
                 limits);
         }),
         Expect()
             .u8(3)
             .u32(1)
             .u32(2)
             .f64({0, 0, 1, 2})
             .u32(2)
             .f64({0, 1})
             .u32(2)
             .u32(2)
             .u32(2)
             .u8(0)
             .u8(0)
             .u32(2)
             .f64({1, 4})
             .bytes},
        {"p-line without identity", written([&](BrepByteWriter& o) {
             writePCurveRecord(o, geometry::ParameterLine(ParameterPoint2(1, 2), {3, 4}, {0, 5}), limits);
         }),
         Expect().u8(1).f64({1, 2, 3, 4, 0, 5}).bytes},
        {"revolution: profile record inside", written([&](BrepByteWriter& o) {
             writeSurfaceRecord(
                 o,
                 geometry::RevolutionSurface(SurfaceId(2, 10), frame,
                                             geometry::ParameterLine(ParameterPoint2(2, 0), {0, 1}, {0, 3}),
                                             {{0, 2 * pi}, {0, 3}}),
                 limits);
         }),
         Expect()
             .u8(7)
             .id(2, 10)
             .f64({1, 2, 3, 0, 0, 1, 1, 0, 0})
             .u8(1)
             .f64({2, 0, 0, 1, 0, 3})
             .f64({0, 2 * pi, 0, 3})
             .bytes},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;

    const geometry::ControlNet net = {
        {Point3(0, 0, 0), Point3(0, 1, 0), Point3(0, 2, 0), Point3(0, 3, 0), Point3(0, 4, 0)},
        {Point3(1, 0, 0), Point3(1, 1, 0), Point3(1, 2, 0), Point3(1, 3, 0), Point3(1, 4, 0)},
        {Point3(2, 0, 0), Point3(2, 1, 1), Point3(2, 2, 0), Point3(2, 3, 0), Point3(2, 4, 0)},
        {Point3(3, 0, 0), Point3(3, 1, 0), Point3(3, 2, 0), Point3(3, 3, 0), Point3(3, 4, 0)}};
    const Bytes spline = written([&](BrepByteWriter& o) {
        writeSurfaceRecord(o,
                           geometry::BSplineSurface(SurfaceId(2, 11), 3, 4, net, {0, 1}, {4, 4}, {0, 1}, {5, 5}, false,
                                                    false, false, false),
                           limits);
    });
    ASSERT_GE(spline.size(), 29u);
    EXPECT_EQ(Expect().u8(5).id(2, 11).u32(3).u32(4).u32(4).u32(5).bytes, Bytes(spline.begin(), spline.begin() + 33))
        << "four rows of five points";
    EXPECT_EQ(spline.size(), 1 + 16 + 4 + 4 + 4 + 4 * (4 + 5 * 24) + (4 + 16) + (4 + 8) + (4 + 16) + (4 + 8) + 4u);
}

TEST(BrepRecordLayoutTest, ChainsOfTrimmedCurvesAreRefusedWithoutDeepRecursion) {
    // A curve table of one trimmed curve whose basis is trimmed, whose basis
    // is trimmed, and so on for far more levels than a stack could take.
    Expect chain;
    chain.u32(1);
    for (int level = 0; level < 2000000; ++level) chain.u8(5).id(1, 1);
    std::string failure;
    try {
        BrepByteReader in(chain.bytes);
        (void)readBrepTables(in, limits);
    } catch (const std::invalid_argument& error) {
        failure = error.what();
    }
    EXPECT_EQ(failure, "Curve 0 could not be restored: Invalid trim basis");

    // One trimmed level inside a basis is still read completely before it is refused.
    Expect nested;
    nested.u8(5).id(1, 1).u8(5).id(1, 2).u8(0).id(1, 3).f64({0, 0, 0, 1, 0, 0, 0, 1}).f64({0, 1}).u8(1);
    BrepByteReader in(nested.bytes);
    EXPECT_THROW((void)readCurveRecord(in, limits), std::invalid_argument);
    EXPECT_EQ(in.remaining(), 0u) << "the nested trimmed basis was read to its end";
}

}  // namespace
}  // namespace morvi::topology
