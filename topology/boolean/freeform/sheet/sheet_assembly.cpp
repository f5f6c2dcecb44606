#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/arrangement/arranged_loops.h"
#include "topology/arrangement/retained_region_assembly.h"
#include "topology/boolean/freeform/assembly/assembly_steps.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/boolean/surface_cut.h"
#include "topology/boolean/union_status_codes.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"
#include "topology/classification/solid_classification.h"
#include "topology/copy/native_body_copy.h"

namespace morvi::topology::freeform_detail {

namespace {

using SheetRegion = Engine::ArrangedRegion;

geometry::SurfaceEvaluation sheetSurfaceFrameAt(const geometry::AnalyticSurface& surface, double u, double v) {
    return std::visit([&](const auto& kind) { return kind.evaluate(u, v); }, surface.value());
}

struct EdgeUseOfRegion {
    std::size_t region = 0;
    const FaceArrangementLoopEdge* trim = nullptr;
};

struct ToolPCurve {
    std::size_t face = 0;
    const PCurve* pcurve = nullptr;
};

struct SheetSideResult {
    std::shared_ptr<const Brep> brep;
    // Keyed by arrangement region number.
    std::vector<AssembledFace> faces;
};

// The tables the side decisions share, built once from the arrangement.
class SheetSides {
public:
    SheetSides(Engine& engine, const Engine::Arrangement& arrangement, bool split)
        : engine_(engine), arrangement_(arrangement), split_(split) {
        target_ = engine.operands.at(0).identity;
        const std::vector<SheetRegion>& regions = arrangement.regions;
        tool_.resize(regions.size());
        sides_.assign(regions.size(), 0);
        for (std::size_t i = 0; i < regions.size(); ++i) {
            tool_[i] = engine.faces.at(regions[i].face).operand != target_;
            for (const FaceArrangementLoop& boundary : regions[i].boundaries)
                for (const FaceArrangementLoopEdge& trim : boundary.edges)
                    edgeUses_[arrangedEdge(trim)].push_back({i, &trim});
        }
        std::map<SurfaceId, std::size_t> toolSurfaces;
        for (std::size_t f = 0; f < engine.faces.size(); ++f)
            if (engine.faces[f].operand != target_) toolSurfaces.emplace(engine.faces[f].surface, f);
        for (const PCurve& pcurve : arrangement.brep->storage.pCurves) {
            const auto tool = toolSurfaces.find(pcurve.surface);
            if (tool != toolSurfaces.end()) cutEdges_[pcurve.edge].push_back({tool->second, &pcurve});
        }
    }

    [[nodiscard]] bool toolRegion(std::size_t region) const { return tool_.at(region); }
    [[nodiscard]] int side(std::size_t region) const { return sides_.at(region); }

    // Every target region gets +1 (side A) or -1 (side B); throws Failure.
    void decide() {
        seedAtCutEdges();
        propagate();
        const bool any = std::any_of(sides_.begin(), sides_.end(), [](int s) { return s != 0; });
        // A part of the target that no cut reaches (a void of the body, a
        // surface piece apart from the cut ones) lies wholly on one side: it
        // is placed there, never dropped.
        while (any) {
            const std::size_t open = firstUndecidedTargetRegion();
            if (open == sides_.size()) break;
            sides_[open] = untouchedRegionSide(open);
            propagate();
        }
        bool sideA = false;
        bool sideB = false;
        for (std::size_t i = 0; i < sides_.size(); ++i) {
            if (tool_[i]) continue;
            sideA = sideA || sides_[i] > 0;
            sideB = sideB || sides_[i] < 0;
        }
        if (!sideA || !sideB) throw Failure(divisionCode(), divisionMessage(false));
    }

    [[nodiscard]] const char* divisionCode() const { return split_ ? "split_no_division" : "trim_no_intersection"; }
    // `closing`: the sides were found but do not close up.
    [[nodiscard]] const char* divisionMessage(bool closing) const {
        if (!split_) return "the tool does not divide the surface";
        return closing ? "the surface does not cut through the body" : "the surface does not divide the body";
    }

    // The limits of every point classification of the step.
    [[nodiscard]] SolidClassificationLimits classificationLimits() const {
        SolidClassificationLimits limits;
        limits.maxFaces = std::max<std::uint64_t>(arrangement_.regions.size(), engine_.limits.maxFaces);
        const std::uint64_t work = std::min<std::uint64_t>(engine_.remainingWork(), 200000);
        limits.rayWorkBudget = work;
        limits.trimWorkBudget = work;
        return limits;
    }

    // The tool regions whose witness lies in the target's material: the caps
    // of a split. The whole target body is asked, not one shell of it, so
    // that a cap piece inside a void of the target is no cap.
    [[nodiscard]] std::vector<bool> toolRegionsInsideTarget() {
        std::vector<bool> inside(tool_.size(), false);
        // The merged B-rep was validated when preparation built it.
        const PreparedNativeSolid target(engine_.brep, engine_.operands.at(0).body, engine_.policy,
                                         classificationLimits(), engine_.stopCallback(), true, true);
        for (std::size_t i = 0; i < tool_.size(); ++i) {
            if (!tool_[i]) continue;
            const NativeSolidClassification c =
                target.classify(regionPoint(arrangement_.regions[i]), target.stickyCancel());
            if (!c.isResolved()) throw Failure(c.code, c.message);
            inside[i] = c.location == SolidPointLocation::inside;
        }
        return inside;
    }

private:
    void seedAtCutEdges() {
        for (const auto& [edge, uses] : edgeUses_) {
            const auto cut = cutEdges_.find(edge);
            if (cut == cutEdges_.end()) continue;
            for (const EdgeUseOfRegion& use : uses) {
                if (tool_[use.region]) continue;
                for (const ToolPCurve& tool : cut->second) {
                    const int r = cutEdgeSide(edge, use, tool);
                    if (r == 0) continue;
                    if (sides_[use.region] != 0 && sides_[use.region] != r)
                        throw Failure("sheet_side_ambiguous", "a target face region lies on both sides of the tool");
                    sides_[use.region] = r;
                }
            }
        }
    }

    void propagate() {
        bool changed = true;
        while (changed) {
            changed = false;
            for (const auto& [edge, uses] : edgeUses_) {
                engine_.throwIfStopped();
                if (cutEdges_.contains(edge)) continue;
                for (const EdgeUseOfRegion& a : uses) {
                    for (const EdgeUseOfRegion& b : uses) {
                        if (&a == &b || tool_[a.region] || tool_[b.region]) continue;
                        const int sa = sides_[a.region];
                        if (sa == 0 || sa == sides_[b.region]) continue;
                        if (sides_[b.region] != 0)
                            throw Failure("sheet_side_ambiguous",
                                          "target face regions disagree about their side of the tool");
                        sides_[b.region] = sa;
                        changed = true;
                    }
                }
            }
        }
    }

    // +1 when the region lies where the tool's normals point along the cut
    // edge, -1 on the other side, 0 without a clear vote: three samples of
    // the edge, each the side of the tool surface that the region's inward
    // direction across the edge leads to.
    int cutEdgeSide(const EdgeId& edgeId, const EdgeUseOfRegion& use, const ToolPCurve& tool) {
        const Brep& arranged = *arrangement_.brep;
        const Edge* edge = arranged.findEdge(edgeId);
        if (edge == nullptr) throw std::out_of_range("Missing cut edge");
        const geometry::AnalyticCurve* curve = arranged.findCurve(edge->curve);
        if (curve == nullptr) throw std::out_of_range("Missing cut edge curve");
        const SheetRegion& region = arrangement_.regions[use.region];
        const geometry::AnalyticSurface* regionSurface = arranged.findSurface(region.surface);
        const geometry::AnalyticSurface* toolSurface = engine_.brep->findSurface(engine_.faces.at(tool.face).surface);
        if (regionSurface == nullptr || toolSurface == nullptr) throw std::out_of_range("Missing cut surface");
        const PCurve* regionPCurve = arranged.findPCurve(arrangedPCurve(*use.trim));
        // Without the region's p-curve the edge gives no vote.
        if (regionPCurve == nullptr) return 0;
        const double toolSense = engine_.faces.at(tool.face).sameSense ? 1.0 : -1.0;
        const geometry::ParameterDomain domain = curve->domain();
        int votes = 0;
        for (const double f : {0.25, 0.5, 0.75}) {
            engine_.throwIfStopped();
            const double t = std::lerp(domain.lower, domain.upper, f);
            geometry::Vector3 tangent = curve->evaluate(t).derivative;
            if (!edge->sameSense) tangent = -tangent;
            if (!use.trim->direction) tangent = -tangent;
            const geometry::ParameterPoint2 uv = regionPCurve->curve.evaluate(t).point;
            const geometry::SurfaceEvaluation frame = sheetSurfaceFrameAt(*regionSurface, uv.u, uv.v);
            const geometry::Vector3 across =
                geometry::cross(geometry::cross(frame.derivativeU, frame.derivativeV), tangent);
            const geometry::ParameterPoint2 toolUv = tool.pcurve->curve.evaluate(t).point;
            const geometry::Vector3 toolNormal =
                toolSense * geometry::Vector3(sheetSurfaceFrameAt(*toolSurface, toolUv.u, toolUv.v).normal);
            const double h = geometry::dot(toolNormal, across);
            const double margin = 1e-9 * across.length();
            if (h > margin) ++votes;
            if (h < -margin) --votes;
        }
        if (votes >= 1) return 1;
        if (votes <= -1) return -1;
        return 0;
    }

    [[nodiscard]] std::size_t firstUndecidedTargetRegion() const {
        for (std::size_t i = 0; i < sides_.size(); ++i)
            if (!tool_[i] && sides_[i] == 0) return i;
        return sides_.size();
    }

    [[nodiscard]] geometry::Point3 regionPoint(const SheetRegion& region) const {
        const geometry::AnalyticSurface* surface = arrangement_.brep->findSurface(region.surface);
        if (surface == nullptr) throw std::out_of_range("Missing region surface");
        return sheetSurfaceFrameAt(*surface, region.witness.u, region.witness.v).point;
    }

    // The side of the tool a region no cut reaches lies on: the sign of its
    // witness point over the nearest point of the tool's faces (a grid over
    // each face's parameter window, then Gauss-Newton steps kept inside the
    // window). A witness on the tool's surface decides nothing and throws.
    int untouchedRegionSide(std::size_t region) {
        const geometry::Point3 p = regionPoint(arrangement_.regions[region]);
        double best = std::numeric_limits<double>::infinity();
        double signedHeight = 0.0;
        for (std::size_t f = 0; f < engine_.faces.size(); ++f) {
            const FaceData& face = engine_.faces[f];
            if (face.operand == target_) continue;
            engine_.throwIfStopped();
            const geometry::AnalyticSurface* surface = engine_.brep->findSurface(face.surface);
            if (surface == nullptr) throw std::out_of_range("Missing tool surface");
            const geometry::SurfaceParameterDomain& w = face.window;
            constexpr int grid = 16;
            double u = w.u.lower;
            double v = w.v.lower;
            double nearest = std::numeric_limits<double>::infinity();
            for (int i = 0; i <= grid; ++i) {
                for (int j = 0; j <= grid; ++j) {
                    const double su = std::lerp(w.u.lower, w.u.upper, static_cast<double>(i) / grid);
                    const double sv = std::lerp(w.v.lower, w.v.upper, static_cast<double>(j) / grid);
                    const double d = (sheetSurfaceFrameAt(*surface, su, sv).point - p).length();
                    if (d < nearest) {
                        nearest = d;
                        u = su;
                        v = sv;
                    }
                }
            }
            for (int step = 0; step < 30; ++step) {
                const geometry::SurfaceEvaluation e = sheetSurfaceFrameAt(*surface, u, v);
                const geometry::Vector3 r = p - e.point;
                const double a = geometry::dot(e.derivativeU, e.derivativeU);
                const double b = geometry::dot(e.derivativeU, e.derivativeV);
                const double c = geometry::dot(e.derivativeV, e.derivativeV);
                const double det = a * c - b * b;
                if (!(std::abs(det) > 0.0)) break;
                const double gu = geometry::dot(e.derivativeU, r);
                const double gv = geometry::dot(e.derivativeV, r);
                u = std::clamp(u + (c * gu - b * gv) / det, w.u.lower, w.u.upper);
                v = std::clamp(v + (a * gv - b * gu) / det, w.v.lower, w.v.upper);
            }
            const geometry::SurfaceEvaluation e = sheetSurfaceFrameAt(*surface, u, v);
            const double d = (p - e.point).length();
            if (!(d < best)) continue;
            best = d;
            signedHeight = (face.sameSense ? 1.0 : -1.0) * geometry::dot(geometry::Vector3(e.normal), p - e.point);
        }
        if (signedHeight > engine_.tolerance) return 1;
        if (signedHeight < -engine_.tolerance) return -1;
        throw Failure("sheet_side_ambiguous", "a part of the target that the tool does not cut touches the tool");
    }

    Engine& engine_;
    const Engine::Arrangement& arrangement_;
    bool split_;
    IdentityWords target_;
    std::vector<bool> tool_;
    std::vector<int> sides_;
    std::map<EdgeId, std::vector<EdgeUseOfRegion>> edgeUses_;
    std::map<EdgeId, std::vector<ToolPCurve>> cutEdges_;
};

}  // namespace

SurfaceOperationResult Engine::assembleSheet(bool split, SheetKeep keep) {
    const IdentityWords target = operands.at(0).identity;
    if (!split)
        for (std::size_t f = 0; f < faces.size(); ++f)
            if (faces[f].operand != target) entryContactDroppedFaces.insert(f);
    const Arrangement arrangement = arrange();
    if (!arrangement.contactDecisions.empty() || !entryContactFaces.empty())
        throw Failure("sheet_contact_unsupported", "the tool lies on a face of the target; move it off the face");

    SheetSides sides(*this, arrangement, split);
    sides.decide();
    const std::vector<bool> inside = split ? sides.toolRegionsInsideTarget() : std::vector<bool>();
    const std::shared_ptr<const Brep> geometry = makeBrep(BrepStorage(storage));

    if (!split && keep != SheetKeep::sideA && keep != SheetKeep::sideB)
        throw Failure("trim_keep_invalid", "keep Side A or Side B");

    // One kept side: its target regions and, in a split, the caps, turned to
    // face out of the side. A region's key is its arrangement number, so the
    // shell nesting finds its witness; the pieces of the side become bodies,
    // and pieces inside others their voids.
    const SolidClassificationLimits limits = sides.classificationLimits();
    auto assembleSide = [&](int side) {
        SheetSideResult result;
        std::vector<RetainedFaceRegion> retained;
        for (std::size_t i = 0; i < arrangement.regions.size(); ++i) {
            const bool tool = sides.toolRegion(i);
            if (tool ? !(split && inside[i]) : sides.side(i) != side) continue;
            const SheetRegion& region = arrangement.regions[i];
            const bool flip = tool && side > 0;
            RetainedFaceRegion r;
            r.key = region.region;
            r.surface = region.surface;
            r.sense = region.sameSense != flip;
            r.shellRole = 0;
            r.bounds = region.boundaries;
            if (!r.sense)
                for (FaceArrangementLoop& boundary : r.bounds) reverseArrangedLoop(boundary);
            retained.push_back(std::move(r));
        }
        RetainedRegionForest forest(retained.size());
        for (const auto& [edge, uses] : retainedEdgeUses(retained))
            for (std::size_t k = 1; k < uses.size(); ++k) forest.join(uses[0], uses[k]);
        const std::vector<RetainedComponent> components = groupRetainedComponents(forest, retained);
        if (split && components.size() > 1) nestRetainedShells(*this, arrangement, retained, components, limits);

        TrimAssemblyResult assembly = assembleRetainedFaceRegions(
            *geometry, retained, policy, TrimAssemblyLimits{itemLimit, 4 * itemLimit, 1000000}, stopCallback(), !split);
        if (!assembly.brep) {
            if (assembly.code == "trim_non_manifold" || assembly.code == "trim_non_manifold_vertex")
                throw Failure(sides.divisionCode(), sides.divisionMessage(true));
            throw Failure(assembly.code, assembly.report.diagnostics.empty()
                                             ? assembly.message
                                             : assembly.report.diagnostics.front().detail);
        }
        result.brep = std::move(assembly.brep);
        result.faces = std::move(assembly.faces);
        return result;
    };
    std::vector<SheetSideResult> kept;
    if (keep != SheetKeep::sideB) kept.push_back(assembleSide(1));
    if (keep != SheetKeep::sideA) kept.push_back(assembleSide(-1));

    BrepBuilder builder(identities.namespaceWord(), policy, wholeBodyBrepLimits());
    SurfaceOperationResult result;
    for (const SheetSideResult& side : kept) {
        std::map<FaceId, std::size_t> regionOfFace;
        for (const AssembledFace& face : side.faces) regionOfFace.emplace(face.face, face.key - 1);
        for (const Body& body : side.brep->storage.bodies) {
            throwIfStopped();
            NativeBodyCopy copy;
            try {
                copy = appendNativeBody(builder,
                                        SolidUnionOperand{target, side.brep, body.id, geometry::Transform3::identity()},
                                        false, remainingWork(), stopCallback());
            } catch (const NativeBodyCopyError& error) {
                // The copy ran on the engine's remaining work: spending it
                // spends the engine's budget.
                if (error.code == unionBudgetCode) budgetExceeded.store(true);
                throwIfServiceStopped();
                throw;
            }
            builder.addBody(copy.shells, body.solid);
            for (const NativeFaceCopy& face : copy.faces) {
                const FaceData& origin = faces.at(arrangement.regions.at(regionOfFace.at(face.source)).face);
                result.faceOrigins.push_back({face.face, origin.operand, origin.sourceFace});
            }
        }
    }
    BrepBuildResult built = builder.build();
    if (!built.brep)
        throw Failure(split ? "split_invalid" : "trim_invalid", built.report.diagnostics.empty()
                                                                    ? std::string("the result is not valid")
                                                                    : built.report.diagnostics.front().detail);
    result.brep = std::move(built.brep);
    result.code = split ? "split_ready" : "trim_ready";
    result.message = split ? "Split by a surface" : "Trimmed by a surface";
    return result;
}

}  // namespace morvi::topology::freeform_detail
