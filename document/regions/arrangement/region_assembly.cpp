// The result of the arrangement: the active edges become pieces, the named
// vertices and their rings are renumbered, the faces of the last pass become
// loops, and the loops become regions with holes, keys and names.

#include <algorithm>
#include <map>
#include <optional>

#include "document/regions/arrangement/arrangement_work.h"
#include "document/regions/region_arrangement.h"
#include "document/regions/region_keys.h"
#include "document/regions/smallest_root_union.h"
#include "geometry/primitives/point_in_polygon.h"

namespace morvi::document::region_detail {

namespace {

constexpr std::uint64_t kUnnumbered = ~std::uint64_t{0};

class RegionAssembly {
public:
    explicit RegionAssembly(RegionArrangementWork& work) : work_(work) {}

    SketchRegionResult assemble() {
        numberPieces();
        numberRings();
        traceLoops();
        assignRegionPieceReferences(result_, work_.curves, pieceCurves_);
        buildCrossings();
        buildRegions();
        std::sort(work_.diagnostics.begin(), work_.diagnostics.end());
        result_.diagnostics = std::move(work_.diagnostics);
        return std::move(result_);
    }

private:
    void numberPieces() {
        pieceOfEdge_.assign(work_.edges.size(), kUnnumbered);
        outputVertex_.assign(work_.vertices.size(), kUnnumbered);
        const auto vertexNumber = [this](std::uint64_t v) {
            if (outputVertex_[v] == kUnnumbered) {
                outputVertex_[v] = result_.vertices.size();
                result_.vertices.push_back(work_.vertices[v]);
                workingVertex_.push_back(v);
            }
            return outputVertex_[v];
        };
        for (std::size_t e = 0; e < work_.edges.size(); ++e) {
            const RegionWorkingEdge& edge = work_.edges[e];
            if (!edge.active) continue;
            pieceOfEdge_[e] = result_.pieces.size();
            const SketchRegionCurve& curve = work_.curves[edge.curve];
            SketchRegionPiece piece;
            piece.entity = curve.id;
            piece.first = edge.from;
            piece.last = edge.to;
            piece.startVertex = vertexNumber(edge.startVertex);
            piece.endVertex = vertexNumber(edge.endVertex);
            piece.samples = samplePiece(curve, edge.from, edge.to);
            piece.areaTerm = pieceAreaTerm(curve, edge.from, edge.to);
            result_.pieces.push_back(std::move(piece));
            pieceCurves_.push_back(edge.curve);
        }
    }

    std::uint64_t renumbered(std::uint64_t h) const { return 2 * pieceOfEdge_[h / 2] + (h & 1); }

    void numberRings() {
        for (const std::uint64_t v : workingVertex_) {
            std::vector<std::uint64_t> ring;
            if (v < work_.rings.size()) {
                for (const std::uint64_t h : work_.rings[v])
                    if (pieceOfEdge_[h / 2] != kUnnumbered) ring.push_back(renumbered(h));
            }
            result_.vertexRings.push_back(std::move(ring));
        }
    }

    void traceLoops() {
        for (const std::vector<std::uint64_t>& face : work_.faces) {
            if (std::any_of(face.begin(), face.end(),
                            [this](std::uint64_t h) { return pieceOfEdge_[h / 2] == kUnnumbered; }))
                continue;
            std::vector<std::uint64_t> halfEdges;
            halfEdges.reserve(face.size());
            for (const std::uint64_t h : face) halfEdges.push_back(renumbered(h));
            loops_.push_back(loopFromHalfEdges(result_, halfEdges));
        }
    }

    std::uint64_t useStart(const SketchRegionUse& use) const {
        const SketchRegionPiece& piece = result_.pieces[use.piece];
        return use.forward ? piece.startVertex : piece.endVertex;
    }

    void buildCrossings() {
        std::vector<std::vector<SketchEntityId>> meeting(result_.vertices.size());
        for (const SketchRegionPiece& piece : result_.pieces) {
            meeting[piece.startVertex].push_back(piece.entity);
            meeting[piece.endVertex].push_back(piece.entity);
        }
        crossingVertex_.assign(result_.vertices.size(), 0);
        // Crossings come in the order of the vertices as the nodes made
        // them, which is not the order in which pieces name them.
        std::vector<std::uint64_t> byWorkingVertex(result_.vertices.size());
        for (std::size_t v = 0; v < byWorkingVertex.size(); ++v) byWorkingVertex[v] = v;
        std::sort(byWorkingVertex.begin(), byWorkingVertex.end(),
                  [this](std::uint64_t a, std::uint64_t b) { return workingVertex_[a] < workingVertex_[b]; });
        for (const std::uint64_t v : byWorkingVertex) {
            if (work_.markedVertices[workingVertex_[v]]) continue;
            std::vector<SketchEntityId>& entities = meeting[v];
            std::sort(entities.begin(), entities.end());
            entities.erase(std::unique(entities.begin(), entities.end()), entities.end());
            if (entities.size() < 2) continue;
            crossingVertex_[v] = 1;
            result_.crossings.push_back({result_.vertices[v], std::move(entities)});
        }
    }

    // Which connected part of the arrangement each vertex belongs to (its
    // smallest vertex).
    std::vector<std::uint64_t> vertexParts() const {
        SmallestRootUnion parts(result_.vertices.size());
        for (const SketchRegionPiece& piece : result_.pieces) parts.unite(piece.startVertex, piece.endVertex);
        std::vector<std::uint64_t> partOf(result_.vertices.size());
        for (std::size_t v = 0; v < partOf.size(); ++v) partOf[v] = parts.find(v);
        return partOf;
    }

    bool touchesCrossing(const SketchRegionLoop& loop) const {
        return std::any_of(loop.uses.begin(), loop.uses.end(), [this](const SketchRegionUse& use) {
            const SketchRegionPiece& piece = result_.pieces[use.piece];
            return crossingVertex_[piece.startVertex] || crossingVertex_[piece.endVertex];
        });
    }

    void buildRegions() {
        const std::vector<std::uint64_t> parts = vertexParts();
        const double smallest = 4.0 * work_.eps * work_.eps;
        std::vector<std::size_t> candidates;
        for (std::size_t l = 0; l < loops_.size(); ++l)
            if (!loops_[l].uses.empty() && loops_[l].area > smallest) candidates.push_back(l);
        const auto partOf = [&](const SketchRegionLoop& loop) { return parts[useStart(loop.uses.front())]; };

        std::map<std::size_t, std::vector<std::size_t>> holesOf;
        for (std::size_t l = 0; l < loops_.size(); ++l) {
            const SketchRegionLoop& loop = loops_[l];
            if (loop.uses.empty() || loop.area > 0.0) continue;
            const geometry::ParameterPoint2& probe = result_.vertices[useStart(loop.uses.front())];
            std::optional<std::size_t> owner;
            for (const std::size_t c : candidates) {
                if (partOf(loops_[c]) == partOf(loop) || !geometry::pointInPolygon(probe, loops_[c].polygon)) continue;
                if (!owner || loops_[c].area < loops_[*owner].area) owner = c;
            }
            if (owner) holesOf[*owner].push_back(l);
        }

        std::vector<SketchRegion> regions;
        for (const std::size_t c : candidates) {
            SketchRegion region;
            region.outer = loops_[c];
            region.area = region.outer.area;
            for (const std::size_t h : holesOf[c]) {
                region.holes.push_back(loops_[h]);
                region.area += loops_[h].area;
            }
            const std::vector<const SketchRegionLoop*> loops = regionLoops(region);
            if (std::any_of(loops.begin(), loops.end(),
                            [this](const SketchRegionLoop* loop) { return touchesCrossing(*loop); }))
                continue;
            region.key = regionKey(*work_.sketch, result_, region);
            regions.push_back(std::move(region));
        }
        orderAndNameRegions(regions);

        std::vector<std::vector<std::uint64_t>> usersOfPiece(result_.pieces.size());
        for (std::size_t r = 0; r < regions.size(); ++r)
            for (const SketchRegionLoop* loop : regionLoops(regions[r]))
                for (const SketchRegionUse& use : loop->uses) usersOfPiece[use.piece].push_back(r);
        for (const std::vector<std::uint64_t>& users : usersOfPiece)
            for (const std::uint64_t a : users)
                for (const std::uint64_t b : users)
                    if (a != b) regions[a].neighbours.push_back(b);
        for (SketchRegion& region : regions) {
            std::sort(region.neighbours.begin(), region.neighbours.end());
            region.neighbours.erase(std::unique(region.neighbours.begin(), region.neighbours.end()),
                                    region.neighbours.end());
        }
        result_.regions = std::move(regions);
    }

    RegionArrangementWork& work_;
    SketchRegionResult result_;
    std::vector<std::uint64_t> pieceOfEdge_;
    std::vector<std::uint64_t> outputVertex_;
    std::vector<std::uint64_t> workingVertex_;  // per output vertex
    std::vector<std::size_t> pieceCurves_;
    std::vector<SketchRegionLoop> loops_;
    std::vector<char> crossingVertex_;
};

}  // namespace

SketchRegionResult assembleRegionResult(RegionArrangementWork& work) { return RegionAssembly(work).assemble(); }

}  // namespace morvi::document::region_detail
