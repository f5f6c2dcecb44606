#include "topology/brep/brep.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "topology/brep/brep_entities.h"

namespace morvi::topology {

StepInstanceId::StepInstanceId(std::uint64_t value) : value_(value) {
    if (value == 0) throw std::invalid_argument("STEP instance ID must be positive");
}

namespace {

template <class Record>
auto recordIdentity(const Record& record) {
    if constexpr (requires { record.id(); }) {
        return record.id();
    } else {
        return record.id;
    }
}

template <class Record>
void buildIndex(std::vector<BrepIndexEntry>& index, const std::vector<Record>& table) {
    index.clear();
    index.reserve(table.size());
    for (std::size_t position = 0; position < table.size(); ++position) {
        const auto id = recordIdentity(table[position]);
        index.push_back({id.namespaceWord(), id.value(), static_cast<std::uint32_t>(position)});
    }
    std::stable_sort(index.begin(), index.end(), [](const BrepIndexEntry& a, const BrepIndexEntry& b) {
        if (a.namespaceWord != b.namespaceWord) return a.namespaceWord < b.namespaceWord;
        return a.value < b.value;
    });
}

template <class Record, class Id>
const Record* lookup(bool indexed, const std::vector<BrepIndexEntry>& index, const std::vector<Record>& table,
                     const Id& id) {
    if (!indexed) {
        for (const Record& record : table) {
            if (recordIdentity(record) == id) return &record;
        }
        return nullptr;
    }
    const auto found =
        std::lower_bound(index.begin(), index.end(), id, [](const BrepIndexEntry& entry, const Id& sought) {
            if (entry.namespaceWord != sought.namespaceWord()) return entry.namespaceWord < sought.namespaceWord();
            return entry.value < sought.value();
        });
    if (found == index.end() || found->namespaceWord != id.namespaceWord() || found->value != id.value())
        return nullptr;
    return &table[found->position];
}

constexpr std::size_t slot(BrepEntityKind kind) { return static_cast<std::size_t>(kind) - 1; }

}  // namespace

Brep::Brep() = default;
Brep::~Brep() = default;

Brep::Brep(const Brep& other) : storage(other.storage), indexed_(other.indexed_), indexes_(other.indexes_) {}

Brep::Brep(Brep&& other) noexcept
    : storage(std::move(other.storage)), indexed_(other.indexed_), indexes_(std::move(other.indexes_)) {
    std::lock_guard lock(other.mutex_);
    memo_ = std::move(other.memo_);
    other.storage = BrepStorage{};
    for (auto& index : other.indexes_) index.clear();
    other.indexed_ = false;
}

Brep& Brep::operator=(const Brep& other) {
    if (this == &other) return *this;
    indexed_ = other.indexed_;
    indexes_ = other.indexes_;
    storage = other.storage;
    replaceMemo(nullptr);
    return *this;
}

const std::vector<BrepIndexEntry>& Brep::index(BrepEntityKind kind) const {
    if (kind == BrepEntityKind::none || static_cast<std::size_t>(kind) > brepEntityTableCount)
        throw std::out_of_range("B-rep entity kind has no index");
    return indexes_[slot(kind)];
}

void Brep::rebuildIndexes() {
    buildIndex(indexes_[slot(BrepEntityKind::curve)], storage.curves);
    buildIndex(indexes_[slot(BrepEntityKind::surface)], storage.surfaces);
    buildIndex(indexes_[slot(BrepEntityKind::vertex)], storage.vertices);
    buildIndex(indexes_[slot(BrepEntityKind::edge)], storage.edges);
    buildIndex(indexes_[slot(BrepEntityKind::edgeUse)], storage.edgeUses);
    buildIndex(indexes_[slot(BrepEntityKind::pCurve)], storage.pCurves);
    buildIndex(indexes_[slot(BrepEntityKind::loop)], storage.loops);
    buildIndex(indexes_[slot(BrepEntityKind::faceBound)], storage.faceBounds);
    buildIndex(indexes_[slot(BrepEntityKind::face)], storage.faces);
    buildIndex(indexes_[slot(BrepEntityKind::shell)], storage.shells);
    buildIndex(indexes_[slot(BrepEntityKind::body)], storage.bodies);
    indexed_ = true;
    replaceMemo(nullptr);
}

const geometry::AnalyticCurve* Brep::findCurve(const CurveId& id) const {
    return lookup(indexed_, indexes_[slot(BrepEntityKind::curve)], storage.curves, id);
}
const geometry::AnalyticSurface* Brep::findSurface(const SurfaceId& id) const {
    return lookup(indexed_, indexes_[slot(BrepEntityKind::surface)], storage.surfaces, id);
}
const Vertex* Brep::findVertex(const VertexId& id) const {
    return lookup(indexed_, indexes_[slot(BrepEntityKind::vertex)], storage.vertices, id);
}
const Edge* Brep::findEdge(const EdgeId& id) const {
    return lookup(indexed_, indexes_[slot(BrepEntityKind::edge)], storage.edges, id);
}
const EdgeUse* Brep::findEdgeUse(const EdgeUseId& id) const {
    return lookup(indexed_, indexes_[slot(BrepEntityKind::edgeUse)], storage.edgeUses, id);
}
const PCurve* Brep::findPCurve(const PCurveId& id) const {
    return lookup(indexed_, indexes_[slot(BrepEntityKind::pCurve)], storage.pCurves, id);
}
const Loop* Brep::findLoop(const LoopId& id) const {
    return lookup(indexed_, indexes_[slot(BrepEntityKind::loop)], storage.loops, id);
}
const FaceBound* Brep::findFaceBound(const FaceBoundId& id) const {
    return lookup(indexed_, indexes_[slot(BrepEntityKind::faceBound)], storage.faceBounds, id);
}
const Face* Brep::findFace(const FaceId& id) const {
    return lookup(indexed_, indexes_[slot(BrepEntityKind::face)], storage.faces, id);
}
const Shell* Brep::findShell(const ShellId& id) const {
    return lookup(indexed_, indexes_[slot(BrepEntityKind::shell)], storage.shells, id);
}
const Body* Brep::findBody(const BodyId& id) const {
    return lookup(indexed_, indexes_[slot(BrepEntityKind::body)], storage.bodies, id);
}

std::shared_ptr<const BrepValidationMemoEntry> Brep::memo() const {
    std::lock_guard lock(mutex_);
    return memo_;
}

void Brep::replaceMemo(std::shared_ptr<const BrepValidationMemoEntry> entry) const {
    std::shared_ptr<const BrepValidationMemoEntry> released;
    {
        std::lock_guard lock(mutex_);
        released = std::exchange(memo_, std::move(entry));
    }
}

std::shared_ptr<const Brep> makeBrep(BrepStorage storage) {
    auto brep = std::make_shared<Brep>();
    brep->storage = std::move(storage);
    brep->rebuildIndexes();
    return brep;
}

}  // namespace morvi::topology
