#include "document/profiles/surface_chain.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_feature.h"
#include "geometry/ids/stable_id_text.h"

namespace morvi::document {

namespace {

using topology::SplineRecord;

[[noreturn]] void refuseSurfaceChain(const char* reason) {
    throw std::invalid_argument(std::string("surface_chain_invalid: ") + reason);
}

std::vector<std::string_view> keyMemberTexts(std::string_view rest) {
    std::vector<std::string_view> texts;
    for (;;) {
        const std::size_t slash = rest.find('/');
        texts.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) return texts;
        rest.remove_prefix(slash + 1);
    }
}

bool chainHoldsEveryText(const SketchChain& chain, const std::vector<std::string_view>& texts) {
    return std::all_of(texts.begin(), texts.end(), [&chain](std::string_view text) {
        return std::any_of(chain.members.begin(), chain.members.end(), [text](const SketchChainMember& member) {
            return geometry::stableIdText(member.entity) == text;
        });
    });
}

// The largest distance between the records' ends, as the chain analysis
// measures the extent of its curves.
double recordEndExtent(const std::vector<SplineRecord>& records) {
    double extent = 0.0;
    for (const SplineRecord& q : records)
        for (const SplineRecord& r : records)
            extent = std::max({extent, (q.controlPoints.front() - r.controlPoints.back()).length(),
                               (q.controlPoints.front() - r.controlPoints.front()).length()});
    return extent;
}

}  // namespace

SketchChain sketchSurfaceChain(const SketchFeature& sketch, std::string_view key, double tolerance) {
    const SketchChainResult chains = classifySketchChains(sketch, tolerance);
    for (const SketchChain& chain : chains.chains)
        if (chain.reference == key) return chain;

    std::string prefix = "chain-v1/";
    geometry::appendStableIdText(prefix, sketch.identifiers);
    prefix += '/';
    if (key.substr(0, prefix.size()) == prefix) {
        const std::vector<std::string_view> texts = keyMemberTexts(key.substr(prefix.size()));
        const SketchChain* found = nullptr;
        std::size_t matches = 0;
        for (const SketchChain& chain : chains.chains) {
            if (!chainHoldsEveryText(chain, texts)) continue;
            found = &chain;
            ++matches;
        }
        if (matches == 1) return *found;
    }
    refuseSurfaceChain("the profile chain is missing, branched or crosses itself");
}

ProfileSplineLoop resolveSurfaceChain(const SketchFeature& sketch, const SketchChain& chain, double tolerance) {
    ProfileSplineLoop loop;
    loop.open = !chain.closed;
    for (const SketchChainMember& member : chain.members) {
        const SketchEntity* entity = sketch.findEntity(member.entity);
        if (entity == nullptr) refuseSurfaceChain("a chain curve is missing");
        const double from = member.reversed ? member.last : member.first;
        const double to = member.reversed ? member.first : member.last;
        const std::uint64_t source = loop.sources.size();
        loop.sources.push_back({member.entity, static_cast<std::uint8_t>(member.reversed ? 2 : 1)});
        for (SplineRecord& record : profileModelCurves(*entity, sketchEntityModelFrame(sketch, *entity), from, to)) {
            loop.curves.push_back(std::move(record));
            loop.curveSource.push_back(source);
        }
    }
    if (loop.curves.empty()) refuseSurfaceChain("the chain is empty");
    if (chain.closed && loop.curves.size() == 1) {
        const SplineRecord whole = std::move(loop.curves.front());
        const double middle = (whole.knots.front() + whole.knots.back()) * 0.5;
        loop.curves = {topology::splineRecordSegment(whole, whole.knots.front(), middle),
                       topology::splineRecordSegment(whole, middle, whole.knots.back())};
        loop.curveSource = {0, 0};
    }
    const std::size_t n = loop.curves.size();
    const std::size_t joints = chain.closed ? n : n - 1;
    const double limit = endpointSnapLimit(std::max(1e-9 * recordEndExtent(loop.curves), tolerance));
    for (std::size_t i = 0; i < joints; ++i) {
        geometry::Point3& end = loop.curves[i].controlPoints.back();
        const geometry::Point3& next = loop.curves[(i + 1) % n].controlPoints.front();
        if (!((end - next).length() <= limit)) refuseSurfaceChain("chain curve ends lie too far apart to join");
        end = next;
    }
    return loop;
}

}  // namespace morvi::document
