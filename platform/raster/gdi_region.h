#pragma once
// Pixel regions as y-banded lists of half-open x intervals: the shape behind
// HRGN, clip regions and the aliased GDI shapes.

#include <cstdint>
#include <vector>

#include "platform/win32_base/types.h"

namespace morvi::win32 {

struct Span {
    int x0 = 0;  // inclusive
    int x1 = 0;  // exclusive
    bool operator==(const Span&) const = default;
};

struct RegionBand {
    int top = 0;              // inclusive
    int bottom = 0;           // exclusive
    std::vector<Span> spans;  // sorted, disjoint, not touching
    bool operator==(const RegionBand&) const = default;
};

enum class RegionOp { And, Or, Xor, Diff };

// |b - a| without overflow, at most INT_MAX.
constexpr int extentOf(int a, int b) {
    const long long d = static_cast<long long>(b) - a;
    const long long m = d < 0 ? -d : d;
    return m > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(m);
}

class Region {
public:
    Region() = default;
    static Region fromRect(int left, int top, int right, int bottom);
    // One span list per row starting at `top`; empty rows allowed.
    static Region fromRows(int top, const std::vector<std::vector<Span>>& rows);
    // The pixels whose centres lie inside the ellipse inscribed in the box,
    // as CreateEllipticRgn makes them.
    static Region ellipse(int left, int top, int right, int bottom);
    // A rectangle whose corners are quarter ellipses of width w and height h.
    // Curved shapes wider or taller than 65536 pixels give an empty region.
    static Region roundRect(int left, int top, int right, int bottom, int w, int h);

    bool empty() const { return bands_.empty(); }
    bool contains(int x, int y) const;
    RECT bounds() const;  // all zero when empty
    bool isSingleRect() const;
    const std::vector<RegionBand>& bands() const { return bands_; }
    // The spans of row y (empty when the row is outside the region).
    const std::vector<Span>* rowSpans(int y) const;

    Region combined(const Region& other, RegionOp op) const;
    Region intersectedWith(const RECT& r) const {
        return combined(fromRect(r.left, r.top, r.right, r.bottom), RegionOp::And);
    }
    void offset(int dx, int dy);
    bool operator==(const Region&) const = default;

private:
    std::vector<RegionBand> bands_;
};

// Calls f(a, b) for each part [a, b) of [x0, x1) on row y inside the clip.
template <typename F>
void forEachClippedSpan(const Region& clip, int y, int x0, int x1, F&& f) {
    for (const Span& s : *clip.rowSpans(y)) {
        const int a = s.x0 > x0 ? s.x0 : x0;
        const int b = s.x1 < x1 ? s.x1 : x1;
        if (a < b) f(a, b);
    }
}

}  // namespace morvi::win32
