#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/pcurves/parametric_curve.h"
#include "topology/arrangement/face_arrangement.h"
#include "topology/arrangement/retained_region_assembly.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using geometry::Direction3;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

// Planar faces over shared straight split edges: each edge is stored from
// its lower vertex index to its higher one; every face gets its own plane
// and a p-curve of each of its edges.
class PolyhedronSource {
public:
    explicit PolyhedronSource(std::vector<Point3> points) : builder_(21, {}, standardBrepLimits()), points_(points) {
        for (const Point3& p : points_) vertices_.push_back(builder_.addVertex(p));
    }

    struct Plane {
        SurfaceId id;
        Point3 origin;
        Vector3 x;
        Vector3 y;

        ParameterPoint2 uv(const Point3& q) const {
            return {geometry::dot(q - origin, x), geometry::dot(q - origin, y)};
        }
    };

    Plane addPlane(int originIndex, const Vector3& normal) {
        const Vector3 x = std::abs(normal.x()) > 0.5 ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
        const Vector3 y(normal.y() * x.z() - normal.z() * x.y(), normal.z() * x.x() - normal.x() * x.z(),
                        normal.x() * x.y() - normal.y() * x.x());
        const Point3& o = points_[originIndex];
        return {builder_.addPlane(o, Direction3(normal), Direction3(x)), o, x, y};
    }

    // The fragment from a to b on the plane: identity, p-curve and sense.
    NativeFaceArrangementFragment fragment(const Plane& plane, int a, int b, bool boundary) {
        const bool forward = a < b;
        const int s = forward ? a : b;
        const int e = forward ? b : a;
        const EdgeId edge = edgeBetween(s, e);
        const double length = (points_[e] - points_[s]).length();
        const ParameterPoint2 us = plane.uv(points_[s]);
        const ParameterPoint2 ue = plane.uv(points_[e]);
        const geometry::ParameterLine line(us, {(ue.u - us.u) / length, (ue.v - us.v) / length}, {0.0, length});
        const PCurveId pc = builder_.addPCurve(edge, plane.id, line);
        return {{edge.namespaceWord(), edge.value(), pc.namespaceWord(), pc.value()},
                forward,
                vertices_[a].value(),
                vertices_[b].value(),
                line,
                0.0,
                length,
                forward,
                boundary};
    }

    // A whole face as a retained region with one outer loop.
    RetainedFaceRegion face(std::uint64_t key, const std::vector<int>& polygon, const Vector3& normal) {
        const Plane plane = addPlane(polygon[0], normal);
        FaceArrangementLoop loop;
        for (std::size_t k = 0; k < polygon.size(); ++k) {
            const int a = polygon[k];
            const int b = polygon[(k + 1) % polygon.size()];
            const NativeFaceArrangementFragment f = fragment(plane, a, b, true);
            loop.edges.push_back({f.identity, f.direction, f.startJunction, f.endJunction});
        }
        return {key, 1, plane.id, true, 0, {loop}};
    }

    std::shared_ptr<const Brep> source() const { return makeBrep(builder_.brep().storage); }

private:
    EdgeId edgeBetween(int s, int e) {
        const auto found = edges_.find({s, e});
        if (found != edges_.end()) return found->second;
        const Point3& a = points_[s];
        const Point3& b = points_[e];
        const CurveId line = builder_.addLine(a, Direction3(b - a), {0.0, (b - a).length()});
        return edges_[{s, e}] = builder_.addEdge(line, vertices_[s], vertices_[e]);
    }

    BrepBuilder builder_;
    std::vector<Point3> points_;
    std::vector<VertexId> vertices_;
    std::map<std::pair<int, int>, EdgeId> edges_;
};

// The top face of the cube [0, 2]^3 is cut by a straight line at x = 1 and
// rebuilt by the arrangement; its two split faces and the five other faces
// are assembled into a solid that must validate with the cube's volume.
TEST(ArrangementPipelineTest, CutTopFaceReassemblesIntoAValidatedCube) {
    const GeometryRevisionScope revision(21);
    // Corners 0-7 (bit 1: x, bit 2: y, bit 4: z), then the cut's ends 8 and 9.
    std::vector<Point3> points;
    for (int i = 0; i < 8; ++i) points.emplace_back((i & 1) ? 2 : 0, (i & 2) ? 2 : 0, (i & 4) ? 2 : 0);
    points.emplace_back(1, 0, 2);
    points.emplace_back(1, 2, 2);
    PolyhedronSource source(points);

    std::vector<RetainedFaceRegion> regions = {
        source.face(1, {0, 2, 3, 1}, Vector3(0, 0, -1)),   source.face(2, {0, 1, 5, 8, 4}, Vector3(0, -1, 0)),
        source.face(3, {2, 6, 9, 7, 3}, Vector3(0, 1, 0)), source.face(4, {0, 4, 6, 2}, Vector3(-1, 0, 0)),
        source.face(5, {1, 3, 7, 5}, Vector3(1, 0, 0)),
    };

    const PolyhedronSource::Plane top = source.addPlane(4, Vector3(0, 0, 1));
    const std::vector<NativeFaceArrangementFragment> fragments = {
        source.fragment(top, 4, 8, true),  source.fragment(top, 8, 5, true), source.fragment(top, 5, 7, true),
        source.fragment(top, 7, 9, true),  source.fragment(top, 9, 6, true), source.fragment(top, 6, 4, true),
        source.fragment(top, 8, 9, false),
    };
    geometry::NativeTrimLoop uncut;
    const int corners[] = {4, 5, 7, 6};
    for (int k = 0; k < 4; ++k) {
        const ParameterPoint2 a = top.uv(points[corners[k]]);
        const ParameterPoint2 b = top.uv(points[corners[(k + 1) % 4]]);
        uncut.occurrences.push_back({static_cast<std::uint64_t>(k + 1),
                                     geometry::ParameterLine(a, {b.u - a.u, b.v - a.v}, {0, 1}), 0, 1, true});
    }
    const NativeFaceArrangement arranged = reconstructNativeFaceArrangement(
        fragments, std::vector<geometry::NativeTrimLoop>{uncut}, 1e-7, {100, 10, 100000, {}}, {});
    ASSERT_EQ(arranged.code, "face_arrangement_ready") << arranged.message;
    ASSERT_EQ(arranged.regions.size(), 2u);
    for (std::size_t r = 0; r < arranged.regions.size(); ++r)
        regions.push_back({10 + r, 1, top.id, true, 0, arranged.regions[r].loops});

    const auto brep = source.source();
    const TrimAssemblyResult assembled =
        assembleRetainedFaceRegions(*brep, regions, BrepValidationPolicy{}, {100, 1000, 10000}, {}, false);
    ASSERT_EQ(assembled.code, "trim_assembly_ready") << assembled.message;
    EXPECT_EQ(assembled.faces.size(), 7u);
    ASSERT_EQ(assembled.report.bodyVolumes.size(), 1u);
    EXPECT_NEAR(assembled.report.bodyVolumes[0].volume, 8.0, 1e-9);
    EXPECT_TRUE(validateBrep(*assembled.brep, BrepValidationPolicy{}).valid);

    // Without one of the split faces the shell is open.
    regions.pop_back();
    const TrimAssemblyResult open =
        assembleRetainedFaceRegions(*brep, regions, BrepValidationPolicy{}, {100, 1000, 10000}, {}, false);
    EXPECT_EQ(open.code, "trim_non_manifold");
}

}  // namespace
}  // namespace morvi::topology
