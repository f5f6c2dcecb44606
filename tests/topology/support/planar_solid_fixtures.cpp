#include "tests/topology/support/planar_solid_fixtures.h"

#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <variant>

#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology::testing {

namespace {

using geometry::Direction3;
using geometry::Point3;
using geometry::Vector3;

class PrismBuilder {
public:
    explicit PrismBuilder(std::uint64_t idNamespace) : builder_(idNamespace, {}, standardBrepLimits()) {}

    std::size_t vertex(const Point3& p) {
        vertices_.push_back(builder_.addVertex(p));
        points_.push_back(p);
        return vertices_.size() - 1;
    }

    // A planar face over vertex cycles, each counter-clockwise about `normal`
    // for the outer one, clockwise for holes.
    FaceId face(const std::vector<std::vector<std::size_t>>& cycles, const Vector3& normal) {
        std::vector<FaceBoundId> bounds;
        for (std::size_t c = 0; c < cycles.size(); ++c) {
            std::vector<EdgeUseId> uses;
            const std::vector<std::size_t>& cycle = cycles[c];
            for (std::size_t k = 0; k < cycle.size(); ++k) {
                const std::size_t a = cycle[k];
                const std::size_t b = cycle[(k + 1) % cycle.size()];
                uses.push_back(builder_.addEdgeUse(edge(a, b), a < b));
            }
            bounds.push_back(builder_.addFaceBound(builder_.addLoop(std::move(uses)),
                                                   c == 0 ? FaceBoundRole::outer : FaceBoundRole::inner, true));
        }
        const Direction3 axis(normal);
        const Direction3 reference = std::abs(axis.x()) > 0.5 ? Direction3(0, 1, 0) : Direction3(1, 0, 0);
        const SurfaceId plane = builder_.addPlane(points_[cycles[0][0]], axis, reference);
        faces_.push_back(builder_.addFace(plane, std::move(bounds), true));
        return faces_.back();
    }

    PlanarSolid build() {
        const ShellId shell = builder_.addShell(faces_, std::nullopt, ShellRole::outer, true);
        const BodyId body = builder_.addBody({shell}, true);
        BrepBuildResult built = builder_.build();
        if (built.brep == nullptr) {
            throw std::runtime_error(
                "prism fixture failed to build: " +
                (built.report.diagnostics.empty() ? std::string("?") : built.report.diagnostics.front().detail));
        }
        return {std::move(built.brep), body};
    }

private:
    EdgeId edge(std::size_t a, std::size_t b) {
        const std::pair<std::size_t, std::size_t> key{std::min(a, b), std::max(a, b)};
        if (const auto found = edges_.find(key); found != edges_.end()) return found->second;
        const Vector3 span = points_[key.second] - points_[key.first];
        const CurveId line = builder_.addLine(points_[key.first], Direction3(span), {0.0, span.length()});
        return edges_.emplace(key, builder_.addEdge(line, vertices_[key.first], vertices_[key.second])).first->second;
    }

    BrepBuilder builder_;
    std::vector<VertexId> vertices_;
    std::vector<Point3> points_;
    std::map<std::pair<std::size_t, std::size_t>, EdgeId> edges_;
    std::vector<FaceId> faces_;
};

}  // namespace

PlanarSolid makePrism(std::uint64_t idNamespace, const std::vector<XY>& outline, double z0, double z1,
                      const std::vector<std::vector<XY>>& holes) {
    PrismBuilder prism(idNamespace);
    struct Ring {
        std::vector<std::size_t> bottom;
        std::vector<std::size_t> top;
        std::vector<XY> points;
    };
    std::vector<Ring> rings;
    for (std::size_t r = 0; r <= holes.size(); ++r) {
        Ring ring{{}, {}, r == 0 ? outline : holes[r - 1]};
        for (const XY& p : ring.points) ring.bottom.push_back(prism.vertex(Point3(p.x, p.y, z0)));
        for (const XY& p : ring.points) ring.top.push_back(prism.vertex(Point3(p.x, p.y, z1)));
        rings.push_back(std::move(ring));
    }
    std::vector<std::vector<std::size_t>> bottom;
    std::vector<std::vector<std::size_t>> top;
    for (const Ring& ring : rings) {
        bottom.emplace_back(ring.bottom.rbegin(), ring.bottom.rend());
        top.push_back(ring.top);
    }
    prism.face(bottom, Vector3(0, 0, -1));
    prism.face(top, Vector3(0, 0, 1));
    for (const Ring& ring : rings) {
        const std::size_t n = ring.points.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            const double dx = ring.points[j].x - ring.points[i].x;
            const double dy = ring.points[j].y - ring.points[i].y;
            prism.face({{ring.bottom[i], ring.bottom[j], ring.top[j], ring.top[i]}}, Vector3(dy, -dx, 0));
        }
    }
    return prism.build();
}

PlanarSolid makePolyhedron(std::uint64_t idNamespace, const std::vector<Point3>& corners,
                           const std::vector<std::vector<std::size_t>>& faces) {
    PrismBuilder polyhedron(idNamespace);
    for (const Point3& corner : corners) (void)polyhedron.vertex(corner);
    for (const std::vector<std::size_t>& face : faces) {
        const Point3& a = corners[face[0]];
        polyhedron.face({face}, cross(corners[face[1]] - a, corners[face[2]] - a));
    }
    return polyhedron.build();
}

PlanarSolid makeBlock(std::uint64_t idNamespace, double x0, double y0, double z0, double x1, double y1, double z1) {
    return makePrism(idNamespace, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, z0, z1);
}

std::vector<XY> regularPolygon(std::size_t n, double r, double cx, double cy) {
    std::vector<XY> polygon;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        polygon.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return polygon;
}

std::vector<XY> squareHole(double h, double cx, double cy) {
    return {{cx - h, cy - h}, {cx - h, cy + h}, {cx + h, cy + h}, {cx + h, cy - h}};
}

double polygonArea(const std::vector<XY>& polygon) {
    double sum = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const XY& a = polygon[i];
        const XY& b = polygon[(i + 1) % polygon.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return 0.5 * sum;
}

geometry::Transform3 translation(double x, double y, double z) {
    return geometry::Transform3::fromMatrix({1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1});
}

geometry::Transform3 rotationZ(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return geometry::Transform3::fromMatrix({c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

double planarBrepVolume(const Brep& brep) {
    double volume = 0.0;
    for (const Face& face : brep.storage.faces) {
        const auto& plane = std::get<geometry::PlanarSurface>(brep.findSurface(face.surface)->value());
        const Vector3 outward = plane.placement().axis().vector() * (face.sameSense ? 1.0 : -1.0);
        double area = 0.0;
        for (const FaceBoundId& boundId : face.bounds) {
            const FaceBound& bound = *brep.findFaceBound(boundId);
            Vector3 vectorArea(0, 0, 0);
            std::vector<Point3> corners;
            for (const EdgeUseId& useId : brep.findLoop(bound.loop)->edgeUses) {
                const EdgeUse& use = *brep.findEdgeUse(useId);
                const Edge& edge = *brep.findEdge(use.edge);
                corners.push_back(brep.findVertex(use.orientation ? edge.start : edge.end)->position);
            }
            for (std::size_t i = 0; i < corners.size(); ++i)
                vectorArea = vectorArea + cross(geometry::toVector(corners[i]),
                                                geometry::toVector(corners[(i + 1) % corners.size()]));
            const double loopArea = 0.5 * std::abs(dot(vectorArea, outward));
            area += bound.role == FaceBoundRole::outer ? loopArea : -loopArea;
        }
        volume += dot(outward, geometry::toVector(plane.placement().origin())) * area / 3.0;
    }
    return volume;
}

SolidUnionOperand operandOf(const PlanarSolid& solid, std::uint64_t identity, const geometry::Transform3& placement) {
    return SolidUnionOperand{{1, identity}, solid.brep, solid.body, placement};
}

}  // namespace morvi::topology::testing
