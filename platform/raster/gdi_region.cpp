#include "platform/raster/gdi_region.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace morvi::win32 {
namespace {

const std::vector<Span> kNoSpans;
constexpr int kMaxCurvedExtent = 1 << 16;
// Region coordinates stay well inside int so that offsets cannot overflow.
constexpr long long kRegionCoordinateLimit = 1LL << 30;

int clampedAdd(int v, int d) {
    return static_cast<int>(std::clamp(static_cast<long long>(v) + d, -kRegionCoordinateLimit, kRegionCoordinateLimit));
}

std::vector<Span> combineSpans(const std::vector<Span>& a, const std::vector<Span>& b, RegionOp op) {
    // Sweep the sorted end points of both lists, tracking whether each side is
    // inside, and emit the stretches where the operation holds.
    std::vector<std::pair<int, int>> events;  // (x, which side toggles)
    events.reserve((a.size() + b.size()) * 2);
    for (const Span& s : a) {
        events.push_back({s.x0, 0});
        events.push_back({s.x1, 0});
    }
    for (const Span& s : b) {
        events.push_back({s.x0, 1});
        events.push_back({s.x1, 1});
    }
    std::sort(events.begin(), events.end());
    bool inA = false;
    bool inB = false;
    std::vector<Span> out;
    auto holds = [op](bool p, bool q) {
        switch (op) {
            case RegionOp::And:
                return p && q;
            case RegionOp::Or:
                return p || q;
            case RegionOp::Xor:
                return p != q;
            case RegionOp::Diff:
                return p && !q;
        }
        return false;
    };
    bool inside = false;
    int start = 0;
    std::size_t i = 0;
    while (i < events.size()) {
        const int x = events[i].first;
        while (i < events.size() && events[i].first == x) {
            if (events[i].second == 0)
                inA = !inA;
            else
                inB = !inB;
            ++i;
        }
        const bool now = holds(inA, inB);
        if (now && !inside) {
            start = x;
        } else if (!now && inside && x > start) {
            if (!out.empty() && out.back().x1 == start)
                out.back().x1 = x;
            else
                out.push_back({start, x});
        }
        inside = now;
    }
    return out;
}

void appendBand(std::vector<RegionBand>& bands, int top, int bottom, std::vector<Span> spans) {
    if (spans.empty() || bottom <= top) return;
    if (!bands.empty() && bands.back().bottom == top && bands.back().spans == spans) {
        bands.back().bottom = bottom;
        return;
    }
    bands.push_back({top, bottom, std::move(spans)});
}

// Half-width of the ellipse row through y (pixel centre), or < 0 outside.
double ellipseHalfWidth(double cy, double ry, double rx, double y) {
    const double t = (y - cy) / ry;
    if (t * t >= 1.0) return -1.0;
    return rx * std::sqrt(1.0 - t * t);
}

}  // namespace

Region Region::fromRect(int left, int top, int right, int bottom) {
    Region r;
    if (right > left && bottom > top) r.bands_.push_back({top, bottom, {{left, right}}});
    return r;
}

Region Region::fromRows(int top, const std::vector<std::vector<Span>>& rows) {
    Region r;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int y = top + static_cast<int>(i);
        appendBand(r.bands_, y, y + 1, combineSpans(rows[i], {}, RegionOp::Or));
    }
    return r;
}

Region Region::ellipse(int left, int top, int right, int bottom) {
    return roundRect(left, top, right, bottom, extentOf(left, right), extentOf(top, bottom));
}

Region Region::roundRect(int left, int top, int right, int bottom, int w, int h) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const long long width = static_cast<long long>(right) - left;
    const long long height = static_cast<long long>(bottom) - top;
    if (width <= 0 || height <= 0) return {};
    const long long cornerW = std::min(std::llabs(static_cast<long long>(w)), width);
    const long long cornerH = std::min(std::llabs(static_cast<long long>(h)), height);
    if (cornerW < 2 || cornerH < 2) return fromRect(left, top, right, bottom);
    // Curved shapes are built row by row; absurd sizes are refused rather
    // than allocated.
    if (width > kMaxCurvedExtent || height > kMaxCurvedExtent) return {};
    w = static_cast<int>(cornerW);
    h = static_cast<int>(cornerH);
    const double rx = w / 2.0;
    const double ry = h / 2.0;
    // Corner ellipse centres; rows between them are full width.
    const double cyTop = top + ry;
    const double cyBottom = bottom - ry;
    const double cxLeft = left + rx;
    const double cxRight = right - rx;
    std::vector<std::vector<Span>> rows(static_cast<std::size_t>(bottom - top));
    for (int y = top; y < bottom; ++y) {
        const double py = y + 0.5;
        double inset = 0.0;
        if (py < cyTop || py > cyBottom) {
            const double cy = py < cyTop ? cyTop : cyBottom;
            const double hw = ellipseHalfWidth(cy, ry, rx, py);
            if (hw < 0) continue;
            inset = rx - hw;
        }
        // Pixel x is inside when its centre x + 0.5 lies in [l, r).
        const double l = cxLeft - rx + inset;
        const double r = cxRight + rx - inset;
        const int x0 = static_cast<int>(std::ceil(l - 0.5));
        const int x1 = static_cast<int>(std::ceil(r - 0.5));
        if (x1 > x0) rows[static_cast<std::size_t>(y - top)].push_back({x0, x1});
    }
    return fromRows(top, rows);
}

const std::vector<Span>* Region::rowSpans(int y) const {
    auto it =
        std::upper_bound(bands_.begin(), bands_.end(), y, [](int v, const RegionBand& b) { return v < b.bottom; });
    if (it == bands_.end() || y < it->top) return &kNoSpans;
    return &it->spans;
}

bool Region::contains(int x, int y) const {
    for (const Span& s : *rowSpans(y)) {
        if (x >= s.x0 && x < s.x1) return true;
    }
    return false;
}

RECT Region::bounds() const {
    if (bands_.empty()) return {};
    RECT r{INT_MAX, bands_.front().top, INT_MIN, bands_.back().bottom};
    for (const RegionBand& b : bands_) {
        r.left = std::min(r.left, b.spans.front().x0);
        r.right = std::max(r.right, b.spans.back().x1);
    }
    return r;
}

bool Region::isSingleRect() const { return bands_.size() == 1 && bands_.front().spans.size() == 1; }

Region Region::combined(const Region& other, RegionOp op) const {
    std::vector<int> ys;
    ys.reserve((bands_.size() + other.bands_.size()) * 2);
    for (const RegionBand& b : bands_) {
        ys.push_back(b.top);
        ys.push_back(b.bottom);
    }
    for (const RegionBand& b : other.bands_) {
        ys.push_back(b.top);
        ys.push_back(b.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        appendBand(out.bands_, ys[i], ys[i + 1], combineSpans(*rowSpans(ys[i]), *other.rowSpans(ys[i]), op));
    }
    return out;
}

void Region::offset(int dx, int dy) {
    for (RegionBand& b : bands_) {
        b.top = clampedAdd(b.top, dy);
        b.bottom = clampedAdd(b.bottom, dy);
        for (Span& s : b.spans) {
            s.x0 = clampedAdd(s.x0, dx);
            s.x1 = clampedAdd(s.x1, dx);
        }
    }
}

}  // namespace morvi::win32
