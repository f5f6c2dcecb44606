#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "geometry/curves/analytic_curve.h"
#include "tests/topology/validation/validation_fixtures.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using namespace validation_testing;

// One defect planted at random: a reference redirected to another record of
// any kind or to nothing, a record dropped, a loop reversed or rotated, a
// flag flipped, a list entry repeated.
void plantDefect(BrepStorage& s, std::mt19937& random) {
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    std::vector<std::pair<std::uint64_t, std::uint64_t>> identities;
    for (const auto& c : s.curves) identities.emplace_back(c.id().namespaceWord(), c.id().value());
    for (const auto& v : s.vertices) identities.emplace_back(v.id.namespaceWord(), v.id.value());
    for (const auto& f : s.faces) identities.emplace_back(f.id.namespaceWord(), f.id.value());
    for (const auto& l : s.loops) identities.emplace_back(l.id.namespaceWord(), l.id.value());
    identities.emplace_back(21, 123456789);
    identities.emplace_back(0, 0);
    const auto [ns, value] = identities[pick(identities.size())];
    switch (pick(15)) {
        case 0:
            s.edges[pick(s.edges.size())].curve = CurveId(ns, value);
            break;
        case 1:
            s.edges[pick(s.edges.size())].end = VertexId(ns, value);
            break;
        case 2:
            s.edgeUses[pick(s.edgeUses.size())].edge = EdgeId(ns, value);
            break;
        case 3: {
            Loop& loop = s.loops[pick(s.loops.size())];
            if (!loop.edgeUses.empty()) loop.edgeUses[pick(loop.edgeUses.size())] = EdgeUseId(ns, value);
            break;
        }
        case 4:
            s.faceBounds[pick(s.faceBounds.size())].loop = LoopId(ns, value);
            break;
        case 5:
            s.faces[pick(s.faces.size())].surface = SurfaceId(ns, value);
            break;
        case 6: {
            Loop& loop = s.loops[pick(s.loops.size())];
            std::reverse(loop.edgeUses.begin(), loop.edgeUses.end());
            break;
        }
        case 7:
            s.edgeUses[pick(s.edgeUses.size())].orientation ^= true;
            break;
        case 8:
            s.faces[pick(s.faces.size())].sameSense ^= true;
            break;
        case 9:
            s.faceBounds[pick(s.faceBounds.size())].role = FaceBoundRole(static_cast<std::uint32_t>(pick(3)));
            break;
        case 10: {
            if (!s.pCurves.empty())
                s.pCurves.erase(s.pCurves.begin() + static_cast<std::ptrdiff_t>(pick(s.pCurves.size())));
            else
                s.edges.erase(s.edges.begin() + static_cast<std::ptrdiff_t>(pick(s.edges.size())));
            break;
        }
        case 11: {
            Vertex& vertex = s.vertices[pick(s.vertices.size())];
            const double size = std::pow(10.0, std::uniform_real_distribution<double>(-7, 1)(random));
            vertex.position = vertex.position + geometry::Vector3(size, -size / 2, size / 3);
            break;
        }
        case 12:
            s.faces[pick(s.faces.size())].surface = s.faces[pick(s.faces.size())].surface;
            break;
        case 13: {
            if (s.pCurves.empty()) break;
            PCurve& pcurve = s.pCurves[pick(s.pCurves.size())];
            const geometry::ParameterDomain domain = pcurve.curve.domain();
            std::uniform_real_distribution<double> any(-10, 10);
            pcurve.curve = geometry::ParameterLine(geometry::ParameterPoint2(any(random), any(random)),
                                                   {any(random), any(random)}, domain);
            break;
        }
        default: {
            Face& face = s.faces[pick(s.faces.size())];
            if (!face.bounds.empty()) face.bounds.push_back(face.bounds.front());
            break;
        }
    }
}

TEST(ValidationHostile, PlantedDefectsAreReportedNeverThrown) {
    const std::vector<std::function<BrepStorage()>> fixtures{
        [] { return boxStorage(); },
        [] { return closedCylinderStorage(2, 3, true); },
        [] { return closedCylinderStorage(2, 3, false); },
        [] { return frustumStorage(1, 2, 0.3); },
        [] { return sphereStorage(2); },
        [] { return torusStorage(4, 1); },
        [] { return splineTopBoxStorage(2, 3, 4, 1); },
        [] { return obliqueCylinderStorage(2, 3, 0.5); },
        [] { return boxWithVoidStorage(); },
        [] { return revolvedCylinderStorage(2, 3); },
    };
    std::mt19937 random(20261217);
    std::size_t refused = 0;
    for (int round = 0; round < 60; ++round) {
        for (std::size_t f = 0; f < fixtures.size(); ++f) {
            BrepStorage s = fixtures[f]();
            const int defects = 1 + static_cast<int>(random() % 3);
            for (int d = 0; d < defects; ++d) plantDefect(s, random);
            SCOPED_TRACE("fixture " + std::to_string(f) + ", round " + std::to_string(round));
            BrepValidationReport report;
            try {
                report = validateBrep(*publish(std::move(s)), BrepValidationPolicy{});
            } catch (const std::exception& error) {
                ADD_FAILURE() << "validation threw: " << error.what();
                continue;
            }
            EXPECT_EQ(report.valid, report.diagnostics.empty());
            if (!report.valid) ++refused;
            for (const BrepDiagnostic& d : report.diagnostics) EXPECT_EQ(d.stage, report.stage);
        }
    }
    // Most planted defects are real ones.
    EXPECT_GT(refused, 300u);
}

}  // namespace
}  // namespace morvi::topology
