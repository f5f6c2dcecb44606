#include "document/regions/region_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "document/sketch/sketch_feature.h"
#include "geometry/ids/stable_id_text.h"

namespace morvi::document {

namespace {

// One curve end met at a vertex.
struct VertexIncidence {
    std::size_t curve = 0;
    char kind = 'i';  // 's' at the curve's start, 'e' at its end, 'i' elsewhere
    double parameter = 0.0;
};

using VertexIncidences = std::vector<std::vector<VertexIncidence>>;

VertexIncidences collectVertexIncidences(const SketchRegionResult& result,
                                         const std::vector<std::size_t>& pieceCurves) {
    VertexIncidences incidences(result.vertices.size());
    const auto add = [&incidences](std::uint64_t vertex, VertexIncidence record) {
        std::vector<VertexIncidence>& at = incidences[vertex];
        const bool held = std::any_of(at.begin(), at.end(), [&](const VertexIncidence& other) {
            return other.curve == record.curve && other.kind == record.kind;
        });
        if (!held) at.push_back(record);
    };
    for (std::size_t p = 0; p < result.pieces.size(); ++p) {
        const SketchRegionPiece& piece = result.pieces[p];
        add(piece.startVertex, {pieceCurves[p], piece.first == 0.0 ? 's' : 'i', piece.first});
        add(piece.endVertex,
            {pieceCurves[p], piece.last == 1.0 ? 'e' : 'i', piece.last > 1.0 ? piece.last - 1.0 : piece.last});
    }
    return incidences;
}

std::vector<std::string> plainVertexKeys(const VertexIncidences& incidences,
                                         const std::vector<SketchRegionCurve>& curves) {
    std::vector<std::string> keys;
    keys.reserve(incidences.size());
    for (const std::vector<VertexIncidence>& records : incidences) {
        std::vector<std::string> texts;
        for (const VertexIncidence& record : records)
            texts.push_back(geometry::stableIdText(curves[record.curve].id) + "." + record.kind);
        std::sort(texts.begin(), texts.end());
        std::string key;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i > 0) key += '+';
            key += texts[i];
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

// The turn from each curve to the next (by curve index) at the vertex.
std::string vertexTurnText(const std::vector<VertexIncidence>& records, const std::vector<SketchRegionCurve>& curves) {
    std::vector<VertexIncidence> byCurve = records;
    std::stable_sort(byCurve.begin(), byCurve.end(),
                     [](const VertexIncidence& a, const VertexIncidence& b) { return a.curve < b.curve; });
    byCurve.erase(std::unique(byCurve.begin(), byCurve.end(),
                              [](const VertexIncidence& a, const VertexIncidence& b) { return a.curve == b.curve; }),
                  byCurve.end());
    std::string text = "/";
    for (std::size_t i = 1; i < byCurve.size(); ++i) {
        const geometry::ParameterVector2 previous =
            curveTangent(curves[byCurve[i - 1].curve], byCurve[i - 1].parameter);
        const geometry::ParameterVector2 current = curveTangent(curves[byCurve[i].curve], byCurve[i].parameter);
        const double cross = previous.u * current.v - previous.v * current.u;
        const double scale = std::hypot(previous.u, previous.v) * std::hypot(current.u, current.v);
        text += cross > 1e-9 * scale ? '+' : (cross < -1e-9 * scale ? '-' : '0');
    }
    return text;
}

// Vertices still alike are ranked along a curve they share.
void rankAlikeVertices(const std::vector<std::size_t>& group, const VertexIncidences& incidences,
                       const std::vector<SketchRegionCurve>& curves, std::vector<std::string>& keys) {
    const std::vector<VertexIncidence>& firstRecords = incidences[group.front()];
    std::optional<std::size_t> reference;
    for (const VertexIncidence& record : firstRecords)
        if (!curves[record.curve].closed && (!reference || record.curve < *reference)) reference = record.curve;
    if (!reference) {
        for (const VertexIncidence& record : firstRecords)
            if (!reference || record.curve < *reference) reference = record.curve;
    }
    std::vector<std::pair<double, std::size_t>> ranked;
    for (const std::size_t vertex : group) {
        double parameter = 0.0;
        for (const VertexIncidence& record : incidences[vertex])
            if (reference && record.curve == *reference) parameter = record.parameter;
        ranked.emplace_back(parameter, vertex);
    }
    std::sort(ranked.begin(), ranked.end());
    for (std::size_t rank = 0; rank < ranked.size(); ++rank)
        keys[ranked[rank].second] += "#" + std::to_string(rank + 1);
}

std::vector<std::string> vertexKeys(const SketchRegionResult& result, const std::vector<SketchRegionCurve>& curves,
                                    const std::vector<std::size_t>& pieceCurves) {
    const VertexIncidences incidences = collectVertexIncidences(result, pieceCurves);
    std::vector<std::string> keys = plainVertexKeys(incidences, curves);
    for (const std::vector<std::size_t>& group : groupEqualKeys(keys))
        for (const std::size_t vertex : group) keys[vertex] += vertexTurnText(incidences[vertex], curves);
    for (const std::vector<std::size_t>& group : groupEqualKeys(keys))
        rankAlikeVertices(group, incidences, curves, keys);
    return keys;
}

void appendHex64(std::string& text, std::uint64_t value) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::vector<std::vector<std::size_t>> groupEqualKeys(const std::vector<std::string>& keys) {
    std::map<std::string_view, std::vector<std::size_t>> byKey;
    for (std::size_t i = 0; i < keys.size(); ++i) byKey[keys[i]].push_back(i);
    std::vector<std::vector<std::size_t>> groups;
    for (auto& [key, indexes] : byKey)
        if (indexes.size() >= 2) groups.push_back(std::move(indexes));
    return groups;
}

std::string regionKeyDigest(std::string_view text) {
    constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    std::uint64_t f = 0xcbf29ce484222325ULL;
    std::uint64_t g = 0x9e3779b97f4a7c15ULL;
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        f = (f ^ byte) * kPrime;
        g = (g ^ byte) * kPrime;
        g ^= g >> 29;
    }
    std::string digest;
    digest.reserve(32);
    appendHex64(digest, f);
    appendHex64(digest, g);
    return digest;
}

void assignRegionPieceReferences(SketchRegionResult& result, const std::vector<SketchRegionCurve>& curves,
                                 const std::vector<std::size_t>& pieceCurves) {
    const std::vector<std::string> keys = vertexKeys(result, curves, pieceCurves);
    std::vector<std::string> references;
    references.reserve(result.pieces.size());
    for (const SketchRegionPiece& piece : result.pieces)
        references.push_back(geometry::stableIdText(piece.entity) + "(" + keys[piece.startVertex] + ">" +
                             keys[piece.endVertex] + ")");
    const std::vector<std::vector<std::size_t>> alike = groupEqualKeys(references);
    for (const std::vector<std::size_t>& group : alike) {
        // Indexes come ascending, which is piece order.
        for (std::size_t rank = 0; rank < group.size(); ++rank)
            references[group[rank]] += "#" + std::to_string(rank + 1);
    }
    for (std::size_t p = 0; p < result.pieces.size(); ++p) result.pieces[p].reference = std::move(references[p]);
}

std::string regionKey(const SketchFeature& sketch, const SketchRegionResult& result, const SketchRegion& region) {
    std::vector<std::string_view> references;
    const auto collect = [&](const SketchRegionLoop& loop) {
        for (const SketchRegionUse& use : loop.uses) references.push_back(result.pieces.at(use.piece).reference);
    };
    collect(region.outer);
    for (const SketchRegionLoop& hole : region.holes) collect(hole);
    std::sort(references.begin(), references.end());
    std::string text;
    for (const std::string_view reference : references) {
        text += reference;
        text += ';';
    }
    std::string key = "region-v1/";
    geometry::appendStableIdText(key, sketch.identifiers);
    key += '/';
    key += regionKeyDigest(text);
    return key;
}

}  // namespace morvi::document
