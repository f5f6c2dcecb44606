#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/trims/trim_point_classification.h"
#include "tests/topology/trims/face_fixtures.h"
#include "topology/brep/brep_entities.h"
#include "topology/trims/face_trim_resolution.h"
#include "topology/trims/face_trim_retry.h"

namespace morvi::topology {
namespace {

using trimtest::FaceTrimBuilder;
using trimtest::pi;

constexpr double projection = 7.8125e-8;

NativeFaceTrims resolve(const Brep& brep, const FaceId& face, std::uint64_t occurrenceBudget = 100,
                        std::uint64_t workBudget = 100000, double gap = 0.0, double junctionTolerance = 0.0,
                        std::function<bool()> cancel = {}) {
    return resolveNativeFaceTrims(brep, face, occurrenceBudget, std::move(cancel), workBudget, projection, gap,
                                  junctionTolerance);
}

// A square [0, 4]^2 in the plane z = 0 with a circular hole of radius 1 at
// (2, 2); no stored p-curves.
struct PlanarFixture {
    FaceTrimBuilder builder;
    SurfaceId plane;
    FaceId face;
    std::vector<EdgeUseId> outerUses;
    EdgeUseId holeUse;
};

PlanarFixture planarFixture(bool holeOrientation = true) {
    PlanarFixture f;
    FaceTrimBuilder& b = f.builder;
    f.plane = b.addSurface(geometry::PlanarSurface(b.nextId<SurfaceId>(), geometry::Point3(0, 0, 0),
                                                   geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0)));
    const geometry::Point3 corners[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    std::vector<VertexId> vertices;
    for (const auto& c : corners) vertices.push_back(b.vertexAt(c));
    for (int i = 0; i < 4; ++i) f.outerUses.push_back(b.addUse(b.addEdge(vertices[i], vertices[(i + 1) % 4])));
    const CurveId circle = b.nextId<CurveId>();
    b.storage.curves.push_back(
        geometry::CircularCurve(circle,
                                geometry::AxisPlacement3(geometry::Point3(2, 2, 0), geometry::Direction3(0, 0, 1),
                                                         geometry::Direction3(1, 0, 0)),
                                1.0, {0.0, 2 * pi}));
    const VertexId holeVertex = b.vertexAt(geometry::Point3(3, 2, 0));
    f.holeUse = b.addUse(b.addEdgeWithCurve(circle, holeVertex, holeVertex), holeOrientation);
    f.face = b.addFace(f.plane,
                       {b.addBound(f.outerUses, FaceBoundRole::outer), b.addBound({f.holeUse}, FaceBoundRole::inner)});
    return f;
}

TEST(NativeFaceTrimResolution, PlanarFaceResolvesFromItsThreeDCurves) {
    PlanarFixture f = planarFixture();
    const auto brep = f.builder.build();
    const NativeFaceTrims trims = resolve(*brep, f.face);
    ASSERT_TRUE(trims.ready()) << trims.message;
    EXPECT_EQ(trims.code, "face_trims_ready");
    EXPECT_EQ(trims.message, "Resolved native face trim occurrences");
    ASSERT_EQ(trims.loops.size(), 2u);
    EXPECT_EQ(trims.bounds, brep->findFace(f.face)->bounds);
    EXPECT_FALSE(trims.loops[0].inner);
    EXPECT_TRUE(trims.loops[1].inner);
    ASSERT_EQ(trims.sources.size(), 5u);
    ASSERT_EQ(trims.junctions.size(), 5u);
    // Indexes are ranks of the edge-use identities, which were made in order.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(trims.loops[0].occurrences[i].index, i + 1);
        EXPECT_EQ(trims.sources[i].edgeUse, f.outerUses[i]);
        EXPECT_FALSE(trims.sources[i].pcurve.has_value());
        EXPECT_FALSE(trims.sources[i].branch.has_value());
        EXPECT_FALSE(trims.sources[i].vertex.has_value());
        EXPECT_EQ(trims.sources[i].startJunction, i + 1);
        EXPECT_EQ(trims.sources[i].endJunction, (i + 1) % 4 + 1);
        EXPECT_EQ(trims.junctions[i].incoming, (i + 3) % 4 + 1);
        EXPECT_EQ(trims.junctions[i].outgoing, i + 1);
    }
    // The derived p-curves follow the 3-D curves exactly: the square's sides
    // and the circle.
    const geometry::NativeTrimOccurrence& side = trims.loops[0].occurrences[1];
    const geometry::ParameterPoint2 end = side.curve.evaluate(side.endParameter()).point;
    EXPECT_NEAR(end.u, 4.0, 1e-15);
    EXPECT_NEAR(end.v, 4.0, 1e-15);
    const geometry::NativeTrimLoop& hole = trims.loops[1];
    ASSERT_EQ(hole.occurrences.size(), 1u);
    EXPECT_EQ(hole.occurrences[0].curve.kind(), 3u);
    EXPECT_EQ(trims.junctions[4].incoming, trims.junctions[4].outgoing) << "one closed edge";

    const geometry::TrimLimits limits;
    EXPECT_EQ(classifyNativeFacePoint(*brep, f.face, {1.0, 1.0}, 1e-7, limits, {}).location,
              geometry::TrimLocation::inside);
    EXPECT_EQ(classifyNativeFacePoint(*brep, f.face, {2.0, 2.5}, 1e-7, limits, {}).location,
              geometry::TrimLocation::outside);
    EXPECT_EQ(classifyNativeFacePoint(*brep, f.face, {5.0, 1.0}, 1e-7, limits, {}).location,
              geometry::TrimLocation::outside);
}

TEST(NativeFaceTrimResolution, ReversedBoundAndListingOrderKeepIndexes) {
    PlanarFixture f = planarFixture();
    // The outer loop listed from its third edge use, and bound reversed.
    Loop& loop = f.builder.storage.loops[0];
    std::rotate(loop.edgeUses.begin(), loop.edgeUses.begin() + 2, loop.edgeUses.end());
    f.builder.storage.faceBounds[0].orientation = false;
    const auto brep = f.builder.build();
    const NativeFaceTrims trims = resolve(*brep, f.face);
    ASSERT_TRUE(trims.ready()) << trims.message;
    const auto& occurrences = trims.loops[0].occurrences;
    std::vector<std::uint64_t> order;
    for (const auto& o : occurrences) {
        order.push_back(o.index);
        EXPECT_FALSE(o.sameSense);
    }
    EXPECT_EQ(order, (std::vector<std::uint64_t>{2, 1, 4, 3}));
    // Sources keep creation order (loop listing order) and their indexes.
    EXPECT_EQ(trims.sources[0].index, 3u);
    EXPECT_EQ(trims.sources[0].edgeUse, f.outerUses[2]);
    EXPECT_EQ(classifyNativeFacePoint(*brep, f.face, {1.0, 1.0}, 1e-7, {}, {}).location,
              geometry::TrimLocation::inside);
}

struct ResolutionFailure {
    const char* name;
    std::function<void(PlanarFixture&)> edit;
    std::uint64_t occurrenceBudget;
    std::uint64_t workBudget;
    double gap;
    double projectionBudget;
    std::string code;
    std::string message;
};

TEST(NativeFaceTrimResolution, FailuresComeBackAsCodesWithEmptyResults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto none = [](PlanarFixture&) {};
    const std::vector<ResolutionFailure> cases = {
        {"zero work before anything", [](PlanarFixture& f) { f.face = FaceId(); }, 0, 0, nan, nan, "trim_budget",
         "Native face trim preparation work budget exceeded"},
        {"work 1 passes one charge", none, 100, 1, 0.0, projection, "trim_budget",
         "Native face trim preparation work budget exceeded"},
        {"gap checked first", [](PlanarFixture& f) { f.face = FaceId(); }, 100, 1000, nan, nan, "face_trim_invalid",
         "Invalid native junction gap budget"},
        {"negative gap", none, 100, 1000, -1.0, projection, "face_trim_invalid", "Invalid native junction gap budget"},
        {"projection before face", [](PlanarFixture& f) { f.face = FaceId(); }, 100, 1000, 0.0, -1.0,
         "face_trim_invalid", "Invalid native projection error budget"},
        {"infinite projection", none, 100, 1000, 0.0, INFINITY, "face_trim_invalid",
         "Invalid native projection error budget"},
        {"missing face", [](PlanarFixture& f) { f.face = FaceId(31, 9999); }, 100, 1000, 0.0, projection,
         "face_trim_invalid", "Missing native face or invalid occurrence budget"},
        {"zero occurrence budget", none, 0, 1000, 0.0, projection, "face_trim_invalid",
         "Missing native face or invalid occurrence budget"},
        {"missing surface", [](PlanarFixture& f) { f.builder.storage.surfaces.clear(); }, 100, 1000, 0.0, projection,
         "face_trim_invalid", "Face references a missing supporting surface"},
        {"missing loop", [](PlanarFixture& f) { f.builder.storage.loops.pop_back(); }, 100, 1000, 0.0, projection,
         "face_trim_invalid", "Face references a missing native bound or loop"},
        {"repeated edge use", [](PlanarFixture& f) { f.builder.storage.loops[1].edgeUses.push_back(f.outerUses[0]); },
         100, 1000, 0.0, projection, "face_trim_invalid", "Repeated native edge-use identity"},
        {"one occurrence too many", none, 4, 1000, 0.0, projection, "trim_budget",
         "Native face trim occurrence budget exceeded"},
        {"missing edge", [](PlanarFixture& f) { f.builder.storage.edges.erase(f.builder.storage.edges.begin()); }, 100,
         1000, 0.0, projection, "face_trim_invalid", "Trim occurrence references missing native geometry"},
        {"missing curve", [](PlanarFixture& f) { f.builder.storage.curves.erase(f.builder.storage.curves.begin()); },
         100, 1000, 0.0, projection, "face_trim_invalid", "Trim occurrence references missing native geometry"},
        {"duplicate branch",
         [](PlanarFixture& f) {
             const EdgeId edge = f.builder.storage.edges[0].id;
             f.builder.addPCurve(edge, f.plane, 0, trimtest::uvSegment(0, 0, 4, 0).curve);
             f.builder.addPCurve(edge, f.plane, 0, trimtest::uvSegment(0, 0, 4, 0).curve);
         },
         100, 1000, 0.0, projection, "face_trim_invalid", "Duplicate native p-curve branch index"},
        {"edge used twice, one p-curve",
         [](PlanarFixture& f) {
             auto& b = f.builder;
             const EdgeId edge = b.storage.edges[0].id;
             b.addPCurve(edge, f.plane, 0, trimtest::uvSegment(0, 0, 4, 0).curve);
             b.storage.loops[0].edgeUses.push_back(b.addUse(edge, false));
         },
         100, 1000, 0.0, projection, "face_trim_branch", "Missing periodic p-curve occurrence"},
        {"ends do not share a vertex",
         [](PlanarFixture& f) { f.builder.storage.edges[1].start = f.builder.storage.edges[2].end; }, 100, 1000, 0.0,
         projection, "face_trim_junction",
         "Native face trim occurrences have incompatible physical endpoint identities"},
        {"junction vertex missing",
         [](PlanarFixture& f) {
             auto& vertices = f.builder.storage.vertices;
             vertices.erase(vertices.begin() + 1);
         },
         100, 1000, 0.0, projection, "face_trim_junction",
         "Native face trim occurrences have incompatible physical endpoint identities"},
    };
    for (const ResolutionFailure& c : cases) {
        PlanarFixture f = planarFixture();
        c.edit(f);
        const auto brep = f.builder.build();
        const NativeFaceTrims trims =
            resolveNativeFaceTrims(*brep, f.face, c.occurrenceBudget, {}, c.workBudget, c.projectionBudget, c.gap, 0.0);
        EXPECT_EQ(trims.code, c.code) << c.name;
        EXPECT_EQ(trims.message, c.message) << c.name;
        EXPECT_FALSE(trims.ready()) << c.name;
        EXPECT_TRUE(trims.loops.empty() && trims.bounds.empty() && trims.sources.empty() && trims.junctions.empty())
            << c.name;
    }
    PlanarFixture exact = planarFixture();
    const auto brep = exact.builder.build();
    EXPECT_TRUE(resolve(*brep, exact.face, 5).ready()) << "budget equal to the edge-use count";
    int polls = 0;
    const NativeFaceTrims cancelled =
        resolve(*brep, exact.face, 100, 100000, 0.0, 0.0, [&polls] { return ++polls == 3; });
    EXPECT_EQ(cancelled.code, "trim_cancelled");
    EXPECT_EQ(cancelled.message, "Native face trim preparation cancelled");
}

TEST(NativeFaceTrimResolution, SurfacesWithoutDerivationNeedStoredPCurves) {
    FaceTrimBuilder b;
    const geometry::SphericalSurface sphere(b.nextId<SurfaceId>(), trimtest::worldPlacement(), 2.0,
                                            {{0.0, 2 * pi}, {-pi / 2, pi / 2}});
    b.addSurface(sphere);
    const FaceBoundId bound = b.addUvBound(
        sphere, {trimtest::uvSegment(0, 0, 1, 0), trimtest::uvSegment(1, 0, 1, 1), trimtest::uvSegment(1, 1, 0, 0)},
        FaceBoundRole::outer);
    const FaceId face = b.addFace(sphere.id(), {bound});
    b.storage.pCurves.clear();
    const auto brep = b.build();
    const NativeFaceTrims trims = resolve(*brep, face);
    EXPECT_EQ(trims.code, "face_trim_missing");
    EXPECT_EQ(trims.message,
              "Face needs an authoritative p-curve for this native trim family (surface 3, curve 0, face " +
                  std::to_string(face.value()) + ")");
    const geometry::TrimPointClassification point = classifyNativeFacePoint(*brep, face, {0.5, 0.2}, 1e-7, {}, {});
    EXPECT_EQ(point.location, geometry::TrimLocation::unresolved);
    EXPECT_EQ(point.code, "face_trim_missing");
}

// A band on a full cylinder: bottom circle, seam up, top circle back, seam
// down; the seam edge has p-curves numbered 0 (u = 2 pi) and 1 (u = 0).
struct CylinderBand {
    FaceTrimBuilder builder;
    FaceId face;
    EdgeId seam;
    PCurveId seamFirst;
};

CylinderBand cylinderBand(bool bothSeamPCurves) {
    CylinderBand band;
    FaceTrimBuilder& b = band.builder;
    const geometry::AxisPlacement3 axis(geometry::Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                        geometry::Direction3(1, 0, 0));
    const geometry::CylindricalSurface cylinder(b.nextId<SurfaceId>(), axis, 1.0, {{0.0, 2 * pi}, {0.0, 2.0}});
    b.addSurface(cylinder);
    const VertexId low = b.vertexAt({1, 0, 0});
    const VertexId high = b.vertexAt({1, 0, 2});
    const auto circleAt = [&](double z) {
        const CurveId id = b.nextId<CurveId>();
        b.storage.curves.push_back(
            geometry::CircularCurve(id,
                                    geometry::AxisPlacement3(geometry::Point3(0, 0, z), geometry::Direction3(0, 0, 1),
                                                             geometry::Direction3(1, 0, 0)),
                                    1.0, {0.0, 2 * pi}));
        return id;
    };
    const EdgeId bottom = b.addEdgeWithCurve(circleAt(0.0), low, low);
    const EdgeId top = b.addEdgeWithCurve(circleAt(2.0), high, high);
    band.seam = b.addEdge(low, high);
    band.seamFirst = b.addPCurve(band.seam, cylinder.id(), 0, trimtest::uvSegment(2 * pi, 0, 2 * pi, 2).curve);
    if (bothSeamPCurves) b.addPCurve(band.seam, cylinder.id(), 1, trimtest::uvSegment(0, 0, 0, 2).curve);
    const FaceBoundId bound =
        b.addBound({b.addUse(bottom), b.addUse(band.seam), b.addUse(top, false), b.addUse(band.seam, false)},
                   FaceBoundRole::outer);
    band.face = b.addFace(cylinder.id(), {bound});
    return band;
}

TEST(NativeFaceTrimResolution, SeamTraversedTwiceTakesItsPCurvesInOrder) {
    CylinderBand band = cylinderBand(true);
    const auto brep = band.builder.build();
    const NativeFaceTrims trims = resolve(*brep, band.face);
    ASSERT_TRUE(trims.ready()) << trims.message;
    const auto& occurrences = trims.loops[0].occurrences;
    ASSERT_EQ(occurrences.size(), 4u);
    EXPECT_EQ(occurrences[1].curve.evaluate(0.5).point.u, 2 * pi);
    EXPECT_EQ(occurrences[3].curve.evaluate(0.5).point.u, 0.0);
    ASSERT_TRUE(trims.sources[1].pcurve.has_value());
    EXPECT_EQ(*trims.sources[1].pcurve, band.seamFirst);
    EXPECT_EQ(trims.sources[1].branch, std::optional<std::uint64_t>(0));
    EXPECT_EQ(trims.sources[3].branch, std::optional<std::uint64_t>(1));
    // The derived circles continue the loop: bottom runs 0 -> 2 pi, top back.
    const auto bottomEnd = occurrences[0].curve.evaluate(occurrences[0].endParameter()).point;
    const auto topEnd = occurrences[2].curve.evaluate(occurrences[2].endParameter()).point;
    EXPECT_NEAR(bottomEnd.u, 2 * pi, 1e-12);
    EXPECT_NEAR(topEnd.u, 0.0, 1e-12);
    EXPECT_EQ(classifyNativeFacePoint(*brep, band.face, {pi, 1.0}, 1e-7, {}, {}).location,
              geometry::TrimLocation::inside);
    EXPECT_EQ(classifyNativeFacePoint(*brep, band.face, {pi, 2.5}, 1e-7, {}, {}).location,
              geometry::TrimLocation::outside);

    CylinderBand single = cylinderBand(false);
    const auto singleBrep = single.builder.build();
    const NativeFaceTrims missing = resolve(*singleBrep, single.face);
    EXPECT_EQ(missing.code, "face_trim_branch");
    EXPECT_EQ(missing.message, "Missing periodic p-curve occurrence");
}

// A sphere face: an equator arc and two meridians meeting at the north pole.
struct PoleFace {
    FaceTrimBuilder builder;
    FaceId face;
};

PoleFace poleFace() {
    PoleFace p;
    FaceTrimBuilder& b = p.builder;
    const geometry::SphericalSurface sphere(b.nextId<SurfaceId>(), trimtest::worldPlacement(), 2.0,
                                            {{0.0, 2 * pi}, {-pi / 2, pi / 2}});
    b.addSurface(sphere);
    const FaceBoundId bound = b.addUvBound(
        sphere,
        {trimtest::uvSegment(0, 0, 1, 0), trimtest::uvSegment(1, 0, 1, pi / 2), trimtest::uvSegment(0, pi / 2, 0, 0)},
        FaceBoundRole::outer);
    p.face = b.addFace(sphere.id(), {bound});
    return p;
}

TEST(NativeFaceTrimResolution, PoleGapIsClosedByAConnectorWhileARevisionIsInForce) {
    PoleFace p = poleFace();
    const auto brep = p.builder.build();
    const NativeFaceTrims trims = resolve(*brep, p.face);
    ASSERT_TRUE(trims.ready()) << trims.message;
    const auto& occurrences = trims.loops[0].occurrences;
    ASSERT_EQ(occurrences.size(), 4u);
    const geometry::NativeTrimOccurrence& connector = occurrences[2];
    EXPECT_EQ(connector.index, 4u) << "after the three edge uses";
    EXPECT_EQ(connector.lower, 0.0);
    EXPECT_EQ(connector.upper, 1.0);
    EXPECT_EQ(connector.curve.evaluate(0.0).point, geometry::ParameterPoint2(1.0, pi / 2));
    EXPECT_EQ(connector.curve.evaluate(1.0).point.v, pi / 2);
    const NativeTrimOccurrenceSource& source = trims.sources[3];
    EXPECT_EQ(source.index, 4u);
    EXPECT_FALSE(source.edgeUse.isValid());
    EXPECT_FALSE(source.pcurve.has_value());
    ASSERT_TRUE(source.vertex.has_value());
    EXPECT_EQ(trims.junctions[2].vertex, *source.vertex);
    EXPECT_EQ(classifyNativeFacePoint(*brep, p.face, {0.5, 0.5}, 1e-7, {}, {}).location,
              geometry::TrimLocation::inside);
    EXPECT_EQ(classifyNativeFacePoint(*brep, p.face, {0.5, 1.58}, 1e-7, {}, {}).location,
              geometry::TrimLocation::outside);

    // With one connector allowed no more than the edge uses, the pass fails.
    const NativeFaceTrims tight = resolve(*brep, p.face, 3);
    EXPECT_EQ(tight.code, "trim_budget");
    EXPECT_EQ(tight.message, "Collapsed pole connector exceeds the occurrence budget");

    GeometryRevisionScope none(0);
    KernelFlagScope inactive(&KernelContext::revisionActive, false);
    const NativeFaceTrims open = resolve(*brep, p.face);
    ASSERT_TRUE(open.ready());
    EXPECT_EQ(open.loops[0].occurrences.size(), 3u);
    EXPECT_EQ(classifyNativeFacePoint(*brep, p.face, {0.5, 0.5}, 1e-7, {}, {}).code, "trim_open_loop");
}

// A planar square with stored p-curves whose second side starts `gap` to
// the right of where the first ends, at the same vertex.
struct GapFace {
    FaceTrimBuilder builder;
    FaceId face;
    double gap;
};

GapFace gapFace() {
    GapFace g;
    FaceTrimBuilder& b = g.builder;
    const SurfaceId plane =
        b.addSurface(geometry::PlanarSurface(b.nextId<SurfaceId>(), geometry::Point3(0, 0, 0),
                                             geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0)));
    const geometry::Point3 corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<VertexId> v;
    for (const auto& c : corners) v.push_back(b.vertexAt(c));
    const double shifted = 1.0 + 1e-6;
    const trimtest::UvPiece pieces[] = {trimtest::uvSegment(0, 0, 1, 0), trimtest::uvSegment(shifted, 0, 1, 1),
                                        trimtest::uvSegment(1, 1, 0, 1), trimtest::uvSegment(0, 1, 0, 0)};
    std::vector<EdgeUseId> uses;
    for (int i = 0; i < 4; ++i) {
        const EdgeId edge = b.addEdge(v[i], v[(i + 1) % 4]);
        b.addPCurve(edge, plane, 0, pieces[i].curve);
        uses.push_back(b.addUse(edge));
    }
    g.face = b.addFace(plane, {b.addBound(uses, FaceBoundRole::outer)});
    g.gap = std::fabs(1.0 - shifted);
    return g;
}

TEST(NativeFaceTrimRetry, SecondPassOnlyFromRevision14AndAboveHalfTheTolerance) {
    GapFace g = gapFace();
    const auto brep = g.builder.build();
    const auto retry = [&](double tolerance, std::uint64_t budget = 100) {
        NativeFaceTrims strict = resolve(*brep, g.face);
        return retryNativeFaceTrims(std::move(strict), *brep, g.face, tolerance, 1e-5, budget, {}, 100000, projection);
    };
    {
        GeometryRevisionScope scope(13);
        EXPECT_EQ(retry(1e-7).sources.size(), 4u) << "revision 13 keeps the strict result";
    }
    GeometryRevisionScope scope(14);
    EXPECT_EQ(retry(2 * g.gap).sources.size(), 4u) << "gap exactly half the tolerance";
    const NativeFaceTrims second = retry(std::nextafter(2 * g.gap, 0.0));
    ASSERT_TRUE(second.ready());
    EXPECT_EQ(second.sources.size(), 5u) << "a collapsed-junction connector";
    EXPECT_EQ(second.loops[0].occurrences[1].index, 5u);
    EXPECT_EQ(retry(std::nextafter(2 * g.gap, 0.0), 4).code, "trim_budget") << "the second pass's failure wins";

    NativeFaceTrims failed;
    failed.code = "face_trim_missing";
    failed.message = "kept";
    const NativeFaceTrims kept = retryNativeFaceTrims(failed, *brep, g.face, 1e-9, 1e-5, 100, {}, 100000, projection);
    EXPECT_EQ(kept.code, "face_trim_missing");
    EXPECT_EQ(kept.message, "kept");

    // The face classifies through the retry: its gap exceeds half of 1e-7.
    EXPECT_EQ(classifyNativeFacePoint(*brep, g.face, {0.5, 0.5}, 1e-7, {}, {}).location,
              geometry::TrimLocation::inside);
}

TEST(NativeFaceTrimResolution, CollapsedJunctionConnectorsNeedAGapAboveTheirThreshold) {
    GapFace g = gapFace();
    const auto brep = g.builder.build();
    const auto connectors = [&](double junctionGap, double junctionTolerance) {
        const NativeFaceTrims trims = resolve(*brep, g.face, 100, 100000, junctionGap, junctionTolerance);
        EXPECT_TRUE(trims.ready()) << trims.message;
        return trims.sources.size() - 4;
    };
    EXPECT_EQ(connectors(0.0, 1.0), 0u) << "a zero gap switches the test off";
    EXPECT_EQ(connectors(g.gap, 1.0), 0u) << "a gap equal to the threshold is not tested";
    EXPECT_EQ(connectors(std::nextafter(g.gap, 0.0), 1.0), 1u);
    EXPECT_EQ(connectors(std::nextafter(g.gap, 0.0), 1e-9), 0u) << "the junction does not collapse within 1e-9";
}

TEST(NativeFaceTrimResolution, PoleTestHoldsOnlyWhereADomainSideCollapses) {
    // Two pieces of a cylinder face ending on its u = 0 side at different v,
    // forced to share one vertex: the side does not collapse, so no
    // connector is made and the gap stays open.
    FaceTrimBuilder b;
    const geometry::CylindricalSurface cylinder(b.nextId<SurfaceId>(), trimtest::worldPlacement(), 1.0,
                                                {{0.0, pi}, {0.0, 2.0}});
    b.addSurface(cylinder);
    const VertexId shared = b.vertexAt(trimtest::surfacePoint(cylinder, 0.0, 0.5));
    const VertexId other = b.vertexAt(trimtest::surfacePoint(cylinder, 1.0, 1.0));
    const EdgeId first = b.addEdge(shared, other);
    const EdgeId second = b.addEdge(other, shared);
    b.addPCurve(first, cylinder.id(), 0, trimtest::uvSegment(0.0, 1.5, 1.0, 1.0).curve);
    b.addPCurve(second, cylinder.id(), 0, trimtest::uvSegment(1.0, 1.0, 0.0, 0.5).curve);
    const FaceId face =
        b.addFace(cylinder.id(), {b.addBound({b.addUse(first), b.addUse(second)}, FaceBoundRole::outer)});
    const auto brep = b.build();
    const NativeFaceTrims trims = resolve(*brep, face);
    ASSERT_TRUE(trims.ready()) << trims.message;
    EXPECT_EQ(trims.sources.size(), 2u);

    // On the sphere, one end off the latitude range: no connector either.
    PoleFace p = poleFace();
    p.builder.storage.pCurves[1].curve = trimtest::uvSegment(1, 0, 1, pi / 2 + 0.5).curve;
    const auto offRange = p.builder.build();
    const NativeFaceTrims open = resolve(*offRange, p.face);
    ASSERT_TRUE(open.ready()) << open.message;
    EXPECT_EQ(open.sources.size(), 3u);
}

TEST(NativeFaceTrimResolution, BodyIndexGivesTheSameResultsAndCharges) {
    PoleFace p = poleFace();
    // Unrelated p-curves elsewhere in the body cost one charge each.
    for (int i = 0; i < 50; ++i)
        p.builder.addPCurve(EdgeId(31, 5000 + i), SurfaceId(31, 7000), 0, trimtest::uvSegment(0, 0, 1, 1).curve);
    const auto brep = p.builder.build();
    const NativePCurveIndex index(*brep);
    const NativeFaceTrims plain = resolve(*brep, p.face);
    const NativeFaceTrims indexed =
        resolveNativeFaceTrims(*brep, p.face, 100, {}, 100000, projection, 0.0, 0.0, &index);
    ASSERT_TRUE(plain.ready());
    ASSERT_TRUE(indexed.ready());
    EXPECT_EQ(plain.loops.size(), indexed.loops.size());
    EXPECT_EQ(plain.sources.size(), indexed.sources.size());
    // Find the smallest passing budget both ways: the charges agree.
    const auto smallestBudget = [&](const NativePCurveIndex* idx) {
        std::uint64_t budget = 1;
        while (!resolveNativeFaceTrims(*brep, p.face, 100, {}, budget, projection, 0.0, 0.0, idx).ready()) ++budget;
        return budget;
    };
    const std::uint64_t plainBudget = smallestBudget(nullptr);
    EXPECT_EQ(plainBudget, smallestBudget(&index));
    EXPECT_GT(plainBudget, 53u) << "every p-curve record is charged";
    const auto other = poleFace().builder.build();
    EXPECT_EQ(resolveNativeFaceTrims(*other, p.face, 100, {}, 100000, projection, 0.0, 0.0, &index).code,
              "face_trim_invalid");
}

}  // namespace
}  // namespace morvi::topology
