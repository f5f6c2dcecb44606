#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "topology/brep/brep_storage.h"

namespace morvi::topology {

struct BrepValidationMemoEntry;

// One entry of a sorted identity index: the identity's two words and the
// record's position in its table.
struct BrepIndexEntry {
    std::uint64_t namespaceWord = 0;
    std::uint64_t value = 0;
    std::uint32_t position = 0;

    friend bool operator==(const BrepIndexEntry&, const BrepIndexEntry&) = default;
};

// One boundary-representation model. Entities refer to each other only by
// identity, resolved through the sorted indexes. A published Brep (held by a
// shared pointer to const) never changes again except for its validation
// memo, which lives under its own mutex.
class Brep {
public:
    Brep();
    Brep(const Brep& other);
    Brep(Brep&& other) noexcept;
    Brep& operator=(const Brep& other);
    Brep& operator=(Brep&& other) = delete;
    ~Brep();

    // The tables are the public reading interface; only a Brep that no other
    // thread can see (a builder's working Brep) is ever written through it.
    BrepStorage storage;

    [[nodiscard]] bool indexed() const noexcept { return indexed_; }
    [[nodiscard]] const std::vector<BrepIndexEntry>& index(BrepEntityKind kind) const;

    // Rebuilds all eleven indexes from the tables, sets `indexed` and empties
    // the memo.
    void rebuildIndexes();
    // Marks the indexes stale; lookups scan the tables from then on.
    void markUnindexed() noexcept { indexed_ = false; }

    [[nodiscard]] const geometry::AnalyticCurve* findCurve(const CurveId& id) const;
    [[nodiscard]] const geometry::AnalyticSurface* findSurface(const SurfaceId& id) const;
    [[nodiscard]] const Vertex* findVertex(const VertexId& id) const;
    [[nodiscard]] const Edge* findEdge(const EdgeId& id) const;
    [[nodiscard]] const EdgeUse* findEdgeUse(const EdgeUseId& id) const;
    [[nodiscard]] const PCurve* findPCurve(const PCurveId& id) const;
    [[nodiscard]] const Loop* findLoop(const LoopId& id) const;
    [[nodiscard]] const FaceBound* findFaceBound(const FaceBoundId& id) const;
    [[nodiscard]] const Face* findFace(const FaceId& id) const;
    [[nodiscard]] const Shell* findShell(const ShellId& id) const;
    [[nodiscard]] const Body* findBody(const BodyId& id) const;

    // The memo slot: read and replaced under the Brep's mutex only.
    [[nodiscard]] std::shared_ptr<const BrepValidationMemoEntry> memo() const;
    void replaceMemo(std::shared_ptr<const BrepValidationMemoEntry> entry) const;

private:
    bool indexed_ = false;
    std::array<std::vector<BrepIndexEntry>, brepEntityTableCount> indexes_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const BrepValidationMemoEntry> memo_;
};

// Publishes complete tables without validating them.
[[nodiscard]] std::shared_ptr<const Brep> makeBrep(BrepStorage storage);

}  // namespace morvi::topology
