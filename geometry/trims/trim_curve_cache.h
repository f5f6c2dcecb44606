#pragma once

// Prepared trim curves kept across many trim calls on the same loops, so
// that a caller asking hundreds of questions of one large loop prepares each
// occurrence once instead of once per question.

#include <memory>
#include <unordered_map>

namespace morvi::geometry {

class Curve;
class ParametricCurve;
struct NativeTrimOccurrence;

class TrimCurveCache {
public:
    TrimCurveCache();
    TrimCurveCache(const TrimCurveCache&) = delete;
    TrimCurveCache& operator=(const TrimCurveCache&) = delete;
    ~TrimCurveCache();

    // The prepared curve of the occurrence over its range. Entries are found
    // by the occurrence curve's address: every occurrence handed in must stay
    // alive and unchanged while the cache is in use. Preparation failures are
    // not kept, so they are raised again on every request.
    std::shared_ptr<Curve> prepared(const NativeTrimOccurrence& occurrence);

private:
    std::unordered_map<const ParametricCurve*, std::shared_ptr<Curve>> curves_;
};

}  // namespace morvi::geometry
