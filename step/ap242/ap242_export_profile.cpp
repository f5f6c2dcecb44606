#include "step/ap242/ap242_export_profile.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "step/ap242/ap242_brep_writer.h"
#include "step/ap242/ap242_export_context.h"
#include "step/ap242/ap242_export_ordering.h"
#include "step/ap242/non_planar_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/seams/seam_free_faces.h"
#include "topology/validation/brep_validation.h"

namespace morvi::application {

namespace {

constexpr std::uint32_t profileCode(Ap242ExportCode code) { return static_cast<std::uint32_t>(code); }

void refuseProfile(PreparedAp242Export& prepared, Ap242ExportCode code, std::string message) {
    prepared.text.reset();
    ap242ProfileFailure(prepared.report, profileCode(code), std::move(message));
}

// The last matching row of the profile table wins.
std::string_view chooseExportProfile(const topology::Brep& brep, bool open, bool hasVoids) {
    const auto& curves = brep.storage.curves;
    const auto& surfaces = brep.storage.surfaces;
    const auto anyCurve = [&curves](geometry::CurveKind kind) {
        return std::any_of(curves.begin(), curves.end(), [kind](const auto& c) { return c.kind() == kind; });
    };
    const auto anySurface = [&surfaces](geometry::SurfaceKind kind) {
        return std::any_of(surfaces.begin(), surfaces.end(), [kind](const auto& s) { return s.kind() == kind; });
    };
    std::string_view profile = ap242AdvancedLineSolidProfile;
    if (open && std::any_of(curves.begin(), curves.end(),
                            [](const auto& c) { return c.kind() != geometry::CurveKind::straightLine; }))
        profile = "MORVICAD_AP242_ED4_M8_TRIMMED_PLANAR_SURFACE_V1";
    if (anySurface(geometry::SurfaceKind::cylindrical)) profile = "MORVICAD_AP242_ED4_M8_CYLINDRICAL_SOLID_V1";
    if (anySurface(geometry::SurfaceKind::conical)) profile = "MORVICAD_AP242_ED4_M8_CONICAL_SOLID_V1";
    if (anySurface(geometry::SurfaceKind::spherical)) profile = "MORVICAD_AP242_ED4_M8_SPHERICAL_SOLID_V1";
    if (anySurface(geometry::SurfaceKind::toroidal)) profile = "MORVICAD_AP242_ED4_M8_TOROIDAL_SOLID_V1";
    if (hasVoids) profile = "MORVICAD_AP242_ED4_M8_BREP_WITH_VOIDS_V1";
    if (anyCurve(geometry::CurveKind::bspline))
        profile = open ? "MORVICAD_AP242_ED4_M9_NON_RATIONAL_B_SPLINE_CURVE_V1"
                       : "MORVICAD_AP242_ED4_M9_NON_RATIONAL_B_SPLINE_CURVE_SOLID_V1";
    if (anyCurve(geometry::CurveKind::rationalBSpline))
        profile = open ? "MORVICAD_AP242_ED4_M9_RATIONAL_B_SPLINE_CURVE_V1"
                       : "MORVICAD_AP242_ED4_M9_RATIONAL_B_SPLINE_CURVE_SOLID_V1";
    if (anySurface(geometry::SurfaceKind::bspline))
        profile = open ? "MORVICAD_AP242_ED4_M9_NON_RATIONAL_B_SPLINE_SURFACE_V1"
                       : "MORVICAD_AP242_ED4_M9_NON_RATIONAL_B_SPLINE_SURFACE_SOLID_V1";
    if (anySurface(geometry::SurfaceKind::rationalBSpline))
        profile = open ? "MORVICAD_AP242_ED4_M9_RATIONAL_B_SPLINE_SURFACE_V1"
                       : "MORVICAD_AP242_ED4_M9_RATIONAL_B_SPLINE_SURFACE_SOLID_V1";
    if (!brep.storage.pCurves.empty())
        profile = open       ? "MORVICAD_AP242_ED4_M9_SURFACE_CURVE_PCURVE_V1"
                  : hasVoids ? "MORVICAD_AP242_ED4_SURFACE_CURVE_PCURVE_VOIDS_V1"
                             : "MORVICAD_AP242_ED4_SURFACE_CURVE_PCURVE_SOLID_V1";
    return profile;
}

// The identities the faces of the exported shells reach.
struct ReachedTopology {
    std::set<topology::FaceId> faces;
    std::set<topology::FaceBoundId> bounds;
    std::set<topology::LoopId> loops;
    std::set<topology::EdgeUseId> edgeUses;
    std::set<topology::EdgeId> edges;
    std::set<topology::VertexId> vertices;
    std::set<topology::SurfaceId> surfaces;
    std::set<topology::CurveId> curves;

    void add(const topology::Brep& brep, const Ap242ExportFace& face) {
        faces.insert(face.face->id);
        surfaces.insert(face.face->surface);
        for (const Ap242ExportLoop& loop : face.loops) {
            bounds.insert(loop.bound->id);
            loops.insert(loop.bound->loop);
            for (const topology::EdgeUse* use : loop.edgeUses) {
                edgeUses.insert(use->id);
                const topology::Edge* edge = brep.findEdge(use->edge);
                edges.insert(edge->id);
                curves.insert(edge->curve);
                vertices.insert(edge->start);
                vertices.insert(edge->end);
            }
        }
    }

    [[nodiscard]] bool coversAll(const topology::BrepStorage& storage) const {
        return faces.size() == storage.faces.size() && bounds.size() == storage.faceBounds.size() &&
               loops.size() == storage.loops.size() && edgeUses.size() == storage.edgeUses.size() &&
               edges.size() == storage.edges.size() && vertices.size() == storage.vertices.size() &&
               surfaces.size() == storage.surfaces.size() && curves.size() == storage.curves.size();
    }
};

void putInCanonicalOrder(Ap242ExportContext& context) {
    std::stable_sort(context.faces.begin(), context.faces.end(),
                     [](const Ap242ExportFace& a, const Ap242ExportFace& b) { return exportKeyLess(a.key, b.key); });
    Ap242FacePositions positions;
    for (std::size_t i = 0; i < context.faces.size(); ++i) positions.emplace(context.faces[i].face->id, i);
    for (auto& shells : context.bodyShells)
        std::stable_sort(shells.begin(), shells.end(), [&positions](const topology::Shell* a, const topology::Shell* b) {
            return shellPrecedes(*a, *b, positions);
        });
    std::stable_sort(context.bodyShells.begin(), context.bodyShells.end(),
                     [&positions](const auto& a, const auto& b) { return bodyPrecedes(a, b, positions); });
    context.shells.clear();
    for (const auto& shells : context.bodyShells) context.shells.insert(context.shells.end(), shells.begin(), shells.end());
}

}  // namespace

void checkAp242ExportProfile(Ap242ExportContext& context, PreparedAp242Export& prepared) {
    const topology::Brep& brep = *context.brep;
    if (!std::isfinite(context.uncertainty) || context.uncertainty < 0.0)
        return refuseProfile(prepared, Ap242ExportCode::validationFailed,
                             "Export uncertainty must be finite and non-negative");
    if (context.seamsPlaced == 0 && !topology::validateBrep(brep, context.policy).valid)
        return refuseProfile(prepared, Ap242ExportCode::validationFailed, "B-rep failed complete kernel validation");
    const auto& bodies = brep.storage.bodies;
    if (bodies.empty())
        return refuseProfile(prepared, Ap242ExportCode::unusableSelection,
                             "Export requires at least one analytic B-rep body");
    if (bodies.size() >= 2 && std::any_of(bodies.begin(), bodies.end(), [](const auto& b) { return !b.solid; }))
        return refuseProfile(prepared, Ap242ExportCode::unusableSelection, "An open surface body must be exported alone");

    for (const topology::Body& body : bodies) {
        if (body.shells.empty() || (!body.solid && body.shells.size() != 1))
            return refuseProfile(prepared, Ap242ExportCode::unsupportedShells,
                                 "Milestone 8 requires one open shell or one outer closed shell with optional voids");
        context.openBody = !body.solid;
        std::vector<const topology::Shell*> shells;
        std::size_t outerShells = 0;
        for (const auto& shellId : body.shells) {
            const topology::Shell* shell = brep.findShell(shellId);
            if (shell == nullptr || shell->faces.empty())
                return ap242TopologyFailure(prepared, "Export shell is missing or empty");
            context.shells.push_back(shell);
            shells.push_back(shell);
            if (shell->role == topology::ShellRole::outer) ++outerShells;
        }
        if (outerShells != 1)
            return refuseProfile(prepared, Ap242ExportCode::outsideProfile,
                                 "Export solid must contain exactly one outer shell");
        if (body.solid && shells.size() > 1) context.hasVoids = true;
        context.bodyShells.push_back(std::move(shells));
    }
    if (context.hasVoids && brep.storage.pCurves.empty() && hasNonPlanarSurface(brep.storage.surfaces))
        return refuseProfile(prepared, Ap242ExportCode::outsideProfile,
                             "The Milestone 8 BREP_WITH_VOIDS profile is planar and line-bounded");
    context.profile = chooseExportProfile(brep, context.openBody, context.hasVoids);

    ReachedTopology reached;
    for (const topology::Shell* shell : context.shells) {
        for (const auto& faceId : shell->faces) {
            const topology::Face* face = brep.findFace(faceId);
            if (face == nullptr) return ap242TopologyFailure(prepared, "Shell references a missing face");
            bool valid = false;
            Ap242ExportFace exported = makeExportFace(brep, *face, valid);
            if (!valid) return ap242TopologyFailure(prepared, "Face graph is incomplete");
            reached.add(brep, exported);
            context.faces.push_back(std::move(exported));
        }
    }
    if (!reached.coversAll(brep.storage))
        return refuseProfile(prepared, Ap242ExportCode::outsideProfile,
                             "B-rep contains topology outside its supported solids");

    putInCanonicalOrder(context);
    std::vector<const topology::Vertex*> vertices;
    vertices.reserve(reached.vertices.size());
    for (const auto& id : reached.vertices) vertices.push_back(brep.findVertex(id));
    std::sort(vertices.begin(), vertices.end(),
              [](const topology::Vertex* a, const topology::Vertex* b) { return compareExportVertices(*a, *b); });
    writeAp242AdvancedBrep(context, prepared, vertices);
}

PreparedAp242Export prepareAp242Export(const topology::Brep& brep, const Ap242ExportOptions& options,
                                       const Ap242ExportMetadata& metadata, step::Part21WriteObserver* observer) {
    PreparedAp242Export prepared;
    try {
        std::shared_ptr<const topology::Brep> seamed;
        if (metadata.placeSeams && topology::validateBrep(brep, options.policy).valid) {
            try {
                seamed = topology::unseamPeriodicFaces(brep);
            } catch (const std::exception&) {
                // A seam step that gives up leaves the B-rep as it was; the
                // export goes on with it.
                seamed.reset();
            }
        }
        const topology::Brep& exported = seamed ? *seamed : brep;
        Ap242ExportContext context(&exported, options.policy, metadata, observer, seamed ? 1 : 0);
        checkAp242ExportProfile(context, prepared);
    } catch (const std::exception& error) {
        prepared.text.reset();
        ap242ProfileFailure(prepared.report, profileCode(Ap242ExportCode::graphFailed), error.what());
    }
    return prepared;
}

}  // namespace morvi::application
