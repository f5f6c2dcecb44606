// T-junctions left where two faces sample a shared border differently: an
// open edge A-B faced by a chain of shorter open edges B-c1-...-cm-A lying
// on segment AB. The triangle on A-B is split into a fan through the chain,
// so every piece shares an edge with a neighbour and no vertex moves.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "application/stl/stl_export_service.h"
#include "application/stl/stl_mesh.h"
#include "geometry/primitives/finite.h"
#include "geometry/primitives/point3.h"

namespace morvi::application {
namespace {

constexpr int kCrackPasses = 8;
constexpr std::size_t kCrackChainLimit = 256;

struct OpenEdgeRecord {
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t triangle;
    std::uint32_t slot;

    friend bool operator<(const OpenEdgeRecord& l, const OpenEdgeRecord& r) {
        return std::tie(l.from, l.to, l.triangle, l.slot) < std::tie(r.from, r.to, r.triangle, r.slot);
    }
};

std::uint32_t cornerOf(const StlTriangle& triangle, std::uint32_t slot) {
    switch (slot % 3) {
        case 0: return triangle.a;
        case 1: return triangle.b;
        default: return triangle.c;
    }
}

struct CrackVector {
    double x, y, z;
};

CrackVector crackDifference(const geometry::Point3& p, const geometry::Point3& q) {
    return {geometry::checkedValue(p.x() - q.x()), geometry::checkedValue(p.y() - q.y()),
            geometry::checkedValue(p.z() - q.z())};
}

double crackDot(const CrackVector& u, const CrackVector& v) {
    return geometry::checkedValue(u.x * v.x + u.y * v.y + u.z * v.z);
}

std::uint64_t closeCracksOnce(StlBodyMesh& mesh, double tolerance) {
    std::vector<StlTriangle>& triangles = mesh.triangles;
    std::unordered_map<std::uint64_t, std::uint32_t> uses;
    uses.reserve(3 * triangles.size());
    for (const StlTriangle& t : triangles) {
        ++uses[stlEdgeKey(t.a, t.b)];
        ++uses[stlEdgeKey(t.b, t.c)];
        ++uses[stlEdgeKey(t.c, t.a)];
    }

    std::vector<OpenEdgeRecord> open;
    for (std::uint32_t t = 0; t < triangles.size(); ++t) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t from = cornerOf(triangles[t], k), to = cornerOf(triangles[t], k + 1);
            if (uses[stlEdgeKey(from, to)] == 1) open.push_back({from, to, t, k});
        }
    }
    if (open.empty()) return 0;
    std::sort(open.begin(), open.end());

    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> starts;
    for (const OpenEdgeRecord& record : open) starts[record.from].push_back(record.to);

    std::unordered_set<std::uint64_t> consumed;
    std::vector<bool> touched(triangles.size(), false);
    std::uint64_t splits = 0;
    std::vector<std::uint32_t> chain;

    for (const OpenEdgeRecord& record : open) {
        const std::uint32_t a = record.from, b = record.to, t = record.triangle;
        if (touched[t] || consumed.contains(stlEdgeKey(a, b))) continue;
        const geometry::Point3& pa = mesh.vertices[a];
        const CrackVector d = crackDifference(mesh.vertices[b], pa);
        const double dd = crackDot(d, d);
        if (!(dd > 0.0)) continue;

        chain.clear();
        std::uint32_t current = b;
        double sMax = 1.0;
        bool closed = false;
        while (true) {
            const auto found = starts.find(current);
            if (found == starts.end()) break;
            bool choseAny = false;
            std::uint32_t chosen = 0;
            double chosenS = 0.0;
            for (const std::uint32_t candidate : found->second) {
                if (consumed.contains(stlEdgeKey(current, candidate))) continue;
                if (candidate == a) {
                    closed = true;
                    break;
                }
                if (candidate == b) continue;
                const CrackVector offset = crackDifference(mesh.vertices[candidate], pa);
                const double s = crackDot(offset, d) / dd;
                const CrackVector off{offset.x - s * d.x, offset.y - s * d.y, offset.z - s * d.z};
                const double distance = std::sqrt(geometry::checkedValue(crackDot(off, off)));
                if (!(s > 0.0 && s < sMax && distance <= tolerance)) continue;
                if (!choseAny || s > chosenS) {
                    choseAny = true;
                    chosen = candidate;
                    chosenS = s;
                }
            }
            if (closed || !choseAny) break;
            chain.push_back(chosen);
            if (chain.size() >= kCrackChainLimit) break;
            current = chosen;
            sMax = chosenS;
        }
        if (!closed || chain.empty()) continue;

        const std::uint32_t o = cornerOf(triangles[t], record.slot + 2);
        consumed.insert(stlEdgeKey(b, chain.front()));
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) consumed.insert(stlEdgeKey(chain[i], chain[i + 1]));
        consumed.insert(stlEdgeKey(chain.back(), a));
        consumed.insert(stlEdgeKey(a, b));
        triangles[t] = StlTriangle{a, chain.back(), o};
        for (std::size_t i = chain.size() - 1; i > 0; --i) triangles.push_back({chain[i], chain[i - 1], o});
        triangles.push_back({chain.front(), b, o});
        touched.resize(triangles.size(), true);
        touched[t] = true;
        ++splits;
    }
    return splits;
}

}  // namespace

std::uint64_t StlExportService::closeCracks(StlBodyMesh& mesh, double crackTolerance) {
    if (!(crackTolerance > 0.0)) return 0;
    std::uint64_t total = 0;
    for (int pass = 0; pass < kCrackPasses; ++pass) {
        const std::uint64_t splits = closeCracksOnce(mesh, crackTolerance);
        total += splits;
        if (splits == 0) break;
    }
    return total;
}

}  // namespace morvi::application
