#include "topology/arrangement/retained_region_assembly.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "geometry/kernel/coded_failure.h"
#include "topology/arrangement/arranged_loops.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology {

namespace {

struct AssemblyFailure : geometry::CodedFailure {
    using CodedFailure::CodedFailure;
};

[[noreturn]] void failAssembly(const char* code, const char* message) { throw AssemblyFailure(code, message); }

// One end of an edge at a vertex: true for the edge's start.
using EdgeEnd = std::pair<EdgeId, bool>;

struct EdgeUseRecord {
    std::size_t region = 0;
    bool flag = false;
};

template <class Id, class Row>
void copyReferenced(const std::vector<Row>& table, const std::set<Id>& referenced, std::vector<Row>& into) {
    for (const Row& row : table)
        if (referenced.count(row.id) != 0) into.push_back(row);
}

class Assembly {
public:
    Assembly(const Brep& source, std::span<const RetainedFaceRegion> regions, BrepValidationPolicy policy,
             TrimAssemblyLimits limits, std::function<bool()> cancel, bool sheet)
        : source_(source),
          input_(regions),
          policy_(std::move(policy)),
          limits_(limits),
          cancel_(std::move(cancel)),
          sheet_(sheet) {}

    void run(TrimAssemblyResult& result) {
        checkCancel();
        if (input_.empty() || limits_.maxRegions == 0 || limits_.maxFragments == 0 || limits_.maxGeometry == 0)
            failAssembly("trim_invalid_request", "Trim assembly requires regions and positive resource limits");
        if (input_.size() > limits_.maxRegions) failAssembly("trim_budget", "Retained face region budget exceeded");
        checkSource();
        checkRegions();
        BrepStorage storage = referencedGeometry();
        numberOccurrences(storage);
        BrepBuilder builder = BrepBuilder::editBrep(*makeBrep(std::move(storage)), policy_, wholeBodyBrepLimits());
        addFaces(builder, result);
        checkEdges();
        checkVertices();
        addShellsAndBodies(builder, result);
        checkCancel();
        BrepBuildResult built = builder.build();
        result.report = std::move(built.report);
        checkCancel();
        if (!built.brep)
            failAssembly("trim_validation", "Reconstructed native trims or solid shells failed B-rep validation");
        result.brep = std::move(built.brep);
    }

private:
    void checkCancel() const {
        if (cancel_ && cancel_()) failAssembly("trim_cancelled", "Trim reconstruction cancelled");
    }

    void checkSource() const {
        const BrepStorage& s = source_.storage;
        if (!s.edgeUses.empty() || !s.loops.empty() || !s.faceBounds.empty() || !s.faces.empty() || !s.shells.empty() ||
            !s.bodies.empty())
            failAssembly("trim_invalid_geometry", "Trim assembly input must contain geometry and split edges only");
        std::uint64_t remaining = limits_.maxGeometry;
        for (std::size_t count :
             {s.curves.size(), s.surfaces.size(), s.vertices.size(), s.edges.size(), s.pCurves.size()}) {
            if (count > remaining) failAssembly("trim_budget", "Trim geometry entity budget exceeded");
            remaining -= count;
        }
    }

    void checkRegions() {
        std::uint64_t remaining = limits_.maxFragments;
        for (const RetainedFaceRegion& region : input_) {
            checkCancel();
            if (region.key == 0 || region.owner == 0 || source_.findSurface(region.surface) == nullptr)
                failAssembly("trim_invalid_region", "Retained face identity, body ownership or surface is missing");
            for (const FaceArrangementLoop& bound : region.bounds) {
                if (bound.edges.size() > remaining) failAssembly("trim_budget", "Trim fragment budget exceeded");
                remaining -= bound.edges.size();
            }
            regions_.push_back(&region);
        }
        std::stable_sort(regions_.begin(), regions_.end(),
                         [](const RetainedFaceRegion* a, const RetainedFaceRegion* b) { return a->key < b->key; });
        for (std::size_t i = 1; i < regions_.size(); ++i)
            if (regions_[i]->key == regions_[i - 1]->key)
                failAssembly("trim_duplicate_region", "Retained face region keys must be unique");
    }

    BrepStorage referencedGeometry() const {
        std::set<SurfaceId> surfaces;
        std::set<CurveId> curves;
        std::set<VertexId> vertices;
        std::set<EdgeId> edges;
        std::set<PCurveId> pcurves;
        for (const RetainedFaceRegion* region : regions_) {
            checkCancel();
            surfaces.insert(region->surface);
            for (const FaceArrangementLoop& bound : region->bounds) {
                for (const FaceArrangementLoopEdge& e : bound.edges) {
                    checkCancel();
                    const Edge* edge = source_.findEdge(arrangedEdge(e));
                    if (edge == nullptr) failAssembly("trim_missing_geometry", "Retained edge is missing");
                    edges.insert(edge->id);
                    pcurves.insert(arrangedPCurve(e));
                    curves.insert(edge->curve);
                    vertices.insert(edge->start);
                    vertices.insert(edge->end);
                }
            }
        }
        const BrepStorage& s = source_.storage;
        BrepStorage copy;
        for (const auto& surface : s.surfaces)
            if (surfaces.count(surface.id()) != 0) copy.surfaces.push_back(surface);
        for (const auto& curve : s.curves)
            if (curves.count(curve.id()) != 0) copy.curves.push_back(curve);
        copyReferenced(s.vertices, vertices, copy.vertices);
        copyReferenced(s.edges, edges, copy.edges);
        copyReferenced(s.pCurves, pcurves, copy.pCurves);
        return copy;
    }

    // The bound's edges in walk order, from the edge with the smallest
    // start occurrence, after checking that they form one closed cycle.
    std::vector<std::size_t> closeBound(const RetainedFaceRegion& region, const FaceArrangementLoop& bound) const {
        std::map<std::uint64_t, VertexId> bindings;
        std::map<std::uint64_t, std::size_t> byFrom;
        std::set<std::uint64_t> tos;
        auto bind = [&](std::uint64_t occurrence, const VertexId& vertex) {
            if (occurrence == 0) failAssembly("trim_invalid_junction", "Trim junction identity is missing");
            const auto [entry, inserted] = bindings.emplace(occurrence, vertex);
            if (!inserted && entry->second != vertex)
                failAssembly("trim_junction_conflict", "A trim junction refers to different native vertices");
        };
        for (std::size_t i = 0; i < bound.edges.size(); ++i) {
            checkCancel();
            const FaceArrangementLoopEdge& e = bound.edges[i];
            const Edge* edge = source_.findEdge(arrangedEdge(e));
            if (edge == nullptr || source_.findVertex(edge->start) == nullptr ||
                source_.findVertex(edge->end) == nullptr || source_.findCurve(edge->curve) == nullptr)
                failAssembly("trim_missing_geometry", "A trim edge has missing native geometry");
            const PCurve* pcurve = source_.findPCurve(arrangedPCurve(e));
            if (pcurve == nullptr || pcurve->edge != edge->id || pcurve->surface != region.surface)
                failAssembly("trim_missing_pcurve", "A trim occurrence must identify its matching native p-curve");
            bind(e.fromOccurrence, e.direction ? edge->start : edge->end);
            bind(e.toOccurrence, e.direction ? edge->end : edge->start);
            if (!byFrom.emplace(e.fromOccurrence, i).second || !tos.insert(e.toOccurrence).second)
                failAssembly("trim_ambiguous_branch", "A trim junction has more than one incoming or outgoing branch");
        }
        if (byFrom.empty()) failAssembly("trim_empty_boundary", "A retained trim boundary is empty");
        for (const auto& [from, index] : byFrom)
            if (tos.count(from) == 0)
                failAssembly("trim_open_boundary", "A retained trim boundary has an unmatched junction");

        std::vector<std::size_t> order;
        const std::size_t start = byFrom.begin()->second;
        std::size_t current = start;
        while (true) {
            order.push_back(current);
            const auto next = byFrom.find(bound.edges[current].toOccurrence);
            if (next == byFrom.end() || order.size() > bound.edges.size())
                failAssembly("trim_open_boundary", "A retained trim boundary does not close");
            if (next->second == start) break;
            current = next->second;
        }
        if (order.size() < bound.edges.size())
            failAssembly("trim_disconnected_boundary", "One face bound contains disconnected trim cycles");
        return order;
    }

    void numberOccurrences(BrepStorage& storage) const {
        std::map<PCurveId, std::uint64_t> occurrences;
        for (const RetainedFaceRegion* region : regions_) {
            for (const FaceArrangementLoop& bound : region->bounds) {
                std::map<EdgeId, std::uint64_t> usesInBound;
                for (std::size_t i : closeBound(*region, bound)) {
                    const FaceArrangementLoopEdge& e = bound.edges[i];
                    const std::uint64_t k = usesInBound[arrangedEdge(e)]++;
                    const auto [entry, inserted] = occurrences.emplace(arrangedPCurve(e), k);
                    if (!inserted && entry->second != k)
                        failAssembly("trim_ambiguous_branch", "Retained p-curve has conflicting occurrence orders");
                }
            }
        }
        for (PCurve& pcurve : storage.pCurves) {
            const auto found = occurrences.find(pcurve.id);
            if (found != occurrences.end()) pcurve.occurrence = found->second;
        }
    }

    void link(const VertexId& vertex, const EdgeEnd& a, const EdgeEnd& b) {
        links_[vertex][a].push_back(b);
        links_[vertex][b].push_back(a);
    }

    void addFaces(BrepBuilder& builder, TrimAssemblyResult& result) {
        for (std::size_t r = 0; r < regions_.size(); ++r) {
            checkCancel();
            const RetainedFaceRegion& region = *regions_[r];
            std::vector<const FaceArrangementLoop*> bounds;
            for (const FaceArrangementLoop& bound : region.bounds) bounds.push_back(&bound);
            auto smallestFrom = [](const FaceArrangementLoop* b) {
                std::uint64_t smallest = UINT64_MAX;
                for (const FaceArrangementLoopEdge& e : b->edges) smallest = std::min(smallest, e.fromOccurrence);
                return smallest;
            };
            std::stable_sort(bounds.begin(), bounds.end(),
                             [&](const FaceArrangementLoop* a, const FaceArrangementLoop* b) {
                                 if ((a->role == 0) != (b->role == 0)) return a->role == 0;
                                 return smallestFrom(a) < smallestFrom(b);
                             });
            const auto outerCount =
                std::count_if(bounds.begin(), bounds.end(), [](const FaceArrangementLoop* b) { return b->role == 0; });
            if (bounds.empty() || bounds.front()->role != 0 || outerCount != 1)
                failAssembly("trim_outer_bound", "A retained face region requires exactly one outer bound");

            std::vector<FaceBoundId> faceBounds;
            for (const FaceArrangementLoop* bound : bounds) {
                const std::vector<std::size_t> order = closeBound(region, *bound);
                std::vector<EdgeUseId> uses;
                const std::size_t n = order.size();
                for (std::size_t g = 0; g < n; ++g) {
                    const FaceArrangementLoopEdge& c = bound->edges[order[g]];
                    const FaceArrangementLoopEdge& p = bound->edges[order[(g + n - 1) % n]];
                    const EdgeId edge = arrangedEdge(c);
                    uses.push_back(builder.addEdgeUse(edge, c.direction));
                    edgeUses_[edge].push_back({r, bound->orientation == c.direction});
                    const Edge& stored = *source_.findEdge(edge);
                    link(c.direction ? stored.start : stored.end, {arrangedEdge(p), !p.direction}, {edge, c.direction});
                }
                const LoopId loop = builder.addLoop(std::move(uses));
                faceBounds.push_back(
                    builder.addFaceBound(loop, static_cast<FaceBoundRole>(bound->role), bound->orientation));
            }
            const FaceId face = builder.addFace(region.surface, std::move(faceBounds), region.sense);
            result.faces.push_back({region.key, face});
        }
    }

    std::size_t rootOf(std::size_t r) const {
        while (parent_[r] != r) r = parent_[r];
        return r;
    }

    void checkEdges() {
        parent_.resize(regions_.size());
        for (std::size_t r = 0; r < parent_.size(); ++r) parent_[r] = r;
        for (const auto& [edge, uses] : edgeUses_) {
            checkCancel();
            if (sheet_ && uses.size() == 1) continue;
            if (uses.size() != 2)
                failAssembly("trim_non_manifold", "Every solid boundary edge must have exactly two retained uses");
            if (uses[0].flag == uses[1].flag)
                failAssembly("trim_orientation",
                             "Retained faces traverse a shared edge in the same material direction");
            const RetainedFaceRegion& a = *regions_[uses[0].region];
            const RetainedFaceRegion& b = *regions_[uses[1].region];
            if (a.owner != b.owner || a.shellRole != b.shellRole)
                failAssembly("trim_shell_ownership",
                             "Connected retained faces disagree about shell role or body ownership");
            parent_[rootOf(uses[1].region)] = rootOf(uses[0].region);
        }
    }

    void checkVertices() const {
        const std::size_t allowed = sheet_ ? 1 : 2;
        for (const auto& [vertex, ends] : links_) {
            checkCancel();
            for (const auto& [end, linked] : ends)
                if (linked.size() != 2 && linked.size() != allowed)
                    failAssembly("trim_non_manifold_vertex", "A retained vertex link is not a cycle");
            std::set<EdgeEnd> reached{ends.begin()->first};
            std::vector<EdgeEnd> stack{ends.begin()->first};
            while (!stack.empty()) {
                checkCancel();
                const EdgeEnd end = stack.back();
                stack.pop_back();
                for (const EdgeEnd& next : ends.at(end))
                    if (reached.insert(next).second) stack.push_back(next);
            }
            if (reached.size() != ends.size())
                failAssembly("trim_non_manifold_vertex", "A retained vertex has disconnected corner fans");
        }
    }

    void addShellsAndBodies(BrepBuilder& builder, TrimAssemblyResult& result) {
        std::map<std::size_t, std::vector<FaceId>> groups;
        for (std::size_t r = 0; r < regions_.size(); ++r) groups[rootOf(r)].push_back(result.faces[r].face);
        struct OwnerShells {
            std::vector<ShellId> shells;
            int outerCount = 0;
        };
        std::map<std::uint64_t, OwnerShells> owners;
        for (auto& [root, faces] : groups) {
            checkCancel();
            const RetainedFaceRegion& region = *regions_[root];
            const ShellId shell =
                builder.addShell(std::move(faces), std::nullopt, static_cast<ShellRole>(region.shellRole), true);
            OwnerShells& owner = owners[region.owner];
            if (region.shellRole != 0) {
                owner.shells.push_back(shell);
                continue;
            }
            ++owner.outerCount;
            owner.shells.insert(owner.shells.begin(), shell);
        }
        for (auto& [owner, shells] : owners) {
            if (shells.outerCount != 1)
                failAssembly("trim_outer_shell",
                             "Each solid component requires one outer shell and explicitly assigned void shells");
            result.bodies.push_back({owner, builder.addBody(std::move(shells.shells), !sheet_)});
        }
    }

    const Brep& source_;
    std::span<const RetainedFaceRegion> input_;
    BrepValidationPolicy policy_;
    TrimAssemblyLimits limits_;
    std::function<bool()> cancel_;
    bool sheet_;
    std::vector<const RetainedFaceRegion*> regions_;
    std::map<EdgeId, std::vector<EdgeUseRecord>> edgeUses_;
    std::map<VertexId, std::map<EdgeEnd, std::vector<EdgeEnd>>> links_;
    std::vector<std::size_t> parent_;
};

}  // namespace

TrimAssemblyResult assembleRetainedFaceRegions(const Brep& source, std::span<const RetainedFaceRegion> regions,
                                               BrepValidationPolicy policy, TrimAssemblyLimits limits,
                                               std::function<bool()> cancel, bool sheet) {
    TrimAssemblyResult result;
    try {
        Assembly(source, regions, std::move(policy), limits, std::move(cancel), sheet).run(result);
        result.code = "trim_assembly_ready";
        result.message = "Validated reconstructed native solid shells";
    } catch (const AssemblyFailure& failure) {
        result.code = failure.code;
        result.message = failure.what();
    } catch (const std::exception& error) {
        result.code = "trim_invalid_geometry";
        result.message = error.what();
    }
    if (result.code != "trim_assembly_ready") result.brep = nullptr;
    if (!result.brep) {
        result.faces.clear();
        result.bodies.clear();
    }
    return result;
}

}  // namespace morvi::topology
