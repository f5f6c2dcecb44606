// Start-up, brushes, pens, paths, bitmaps and pixel compositing of the path API.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>

#include "platform/gdi/gdiplus_target.h"
#include "platform/raster/raster_stroke.h"

namespace morvi::win32::Gdiplus {
namespace {

struct Startups {
    std::mutex mutex;
    std::set<ULONG_PTR> tokens;
    ULONG_PTR next = 1;
};
Startups& startups() {
    static Startups s;
    return s;
}
std::atomic<int> running{0};

bool finite(REAL v) { return std::isfinite(v); }

}  // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
    if (token == nullptr || input == nullptr) return InvalidParameter;
    *token = 0;
    if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
    // A background thread is never used, so asking to suppress it needs the
    // hooks, which do nothing here.
    if (input->SuppressBackgroundThread && output == nullptr) return InvalidParameter;
    if (output != nullptr) *output = GdiplusStartupOutput{};
    Startups& s = startups();
    std::lock_guard lock(s.mutex);
    *token = s.next++;
    s.tokens.insert(*token);
    running.store(static_cast<int>(s.tokens.size()));
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
    Startups& s = startups();
    std::lock_guard lock(s.mutex);
    s.tokens.erase(token);
    running.store(static_cast<int>(s.tokens.size()));
}

bool gdiplusRunning() { return running.load() > 0; }

// ---- Pixels --------------------------------------------------------------------

std::uint32_t premultiply(ARGB c) {
    const unsigned a = c >> 24;
    if (a == 255) return c;
    if (a == 0) return 0;
    return (a << 24) | (mul255((c >> 16) & 0xFF, a) << 16) | (mul255((c >> 8) & 0xFF, a) << 8) | mul255(c & 0xFF, a);
}

ARGB unpremultiply(std::uint32_t p) {
    const unsigned a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    auto un = [a](unsigned c) { return std::min(255u, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

ARGB storedToStraight(TargetKind kind, std::uint32_t stored) {
    switch (kind) {
        case TargetKind::Premultiplied:
            return unpremultiply(stored);
        case TargetKind::Straight:
            return stored;
        case TargetKind::Opaque:
            return stored | 0xFF000000u;
    }
    return stored;
}

void compositePixel(TargetKind kind, std::uint32_t& dst, std::uint32_t src, unsigned coverage, bool sourceCopy) {
    if (coverage == 0) return;
    if (coverage < 255) {
        src = (mul255(src >> 24, coverage) << 24) | (mul255((src >> 16) & 0xFF, coverage) << 16) |
              (mul255((src >> 8) & 0xFF, coverage) << 8) | mul255(src & 0xFF, coverage);
    }
    if ((src >> 24) == 255) {
        // Opaque after coverage (so fully covered): it hides the pixel below in
        // either mode, and is its own straight colour.
        dst = kind == TargetKind::Opaque ? (src & 0x00FFFFFFu) : src;
        return;
    }
    std::uint32_t d = kind == TargetKind::Straight ? premultiply(dst)
                      : kind == TargetKind::Opaque ? (dst | 0xFF000000u)
                                                   : dst;
    // Source copy replaces the covered part of the pixel; source over keeps
    // what the source lets through.
    const unsigned keep = sourceCopy ? 255 - coverage : 255 - (src >> 24);
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const unsigned s = (src >> (8 * c)) & 0xFF;
        const unsigned v = (d >> (8 * c)) & 0xFF;
        out |= std::min(255u, s + mul255(v, keep)) << (8 * c);
    }
    switch (kind) {
        case TargetKind::Premultiplied:
            dst = out;
            break;
        case TargetKind::Straight:
            dst = unpremultiply(out);
            break;
        case TargetKind::Opaque:
            dst = out & 0x00FFFFFFu;
            break;
    }
}

// ---- Brushes and pens -------------------------------------------------------------

Brush::Brush() {
    if (!gdiplusRunning()) status_ = GdiplusNotInitialized;
}

Status SolidBrush::GetColor(Color* colour) const {
    if (colour == nullptr) return InvalidParameter;
    *colour = colour_;
    return Ok;
}

LinearGradientBrush::LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2)
    : c1_(c1), c2_(c2) {
    const double dx = static_cast<double>(p2.X) - p1.X, dy = static_cast<double>(p2.Y) - p1.Y;
    const double len2 = dx * dx + dy * dy;
    if (!(len2 > 0) || !std::isfinite(len2)) {
        status_ = status_ == Ok ? OutOfMemory : status_;  // what GDI+ reports for coincident points
        return;
    }
    ox_ = p1.X;
    oy_ = p1.Y;
    ax_ = dx / len2;
    ay_ = dy / len2;
}

LinearGradientBrush::LinearGradientBrush(const RectF& r, const Color& c1, const Color& c2, LinearGradientMode mode)
    : c1_(c1), c2_(c2) {
    if (!(r.Width > 0) || !(r.Height > 0) || !finite(r.X) || !finite(r.Y)) {
        status_ = status_ == Ok ? OutOfMemory : status_;
        return;
    }
    const double w = r.Width, h = r.Height;
    switch (mode) {
        case LinearGradientModeHorizontal:
            ox_ = r.X;
            oy_ = r.Y;
            ax_ = 1 / w;
            ay_ = 0;
            break;
        case LinearGradientModeVertical:
            ox_ = r.X;
            oy_ = r.Y;
            ax_ = 0;
            ay_ = 1 / h;
            break;
        // Diagonals: the colour is constant along lines parallel to the other
        // diagonal, so opposite corners get the end colours.
        case LinearGradientModeForwardDiagonal:
            ox_ = r.X;
            oy_ = r.Y;
            ax_ = 0.5 / w;
            ay_ = 0.5 / h;
            break;
        case LinearGradientModeBackwardDiagonal:
            ox_ = r.X + w;
            oy_ = r.Y;
            ax_ = -0.5 / w;
            ay_ = 0.5 / h;
            break;
        default:
            status_ = InvalidParameter;
            break;
    }
}

Status LinearGradientBrush::SetWrapMode(WrapMode mode) {
    if (mode < WrapModeTile || mode > WrapModeTileFlipXY) return InvalidParameter;
    wrap_ = mode;
    return Ok;
}

ARGB LinearGradientBrush::colourAt(double x, double y) const {
    double t = (x - ox_) * ax_ + (y - oy_) * ay_;
    if (!std::isfinite(t)) t = 0;
    if (wrap_ == WrapModeTile) {
        t -= std::floor(t);
    } else {
        // Flipped tiles run forwards and backwards in turn.
        const double period = t - 2 * std::floor(t / 2);
        t = period <= 1 ? period : 2 - period;
    }
    const ARGB a = c1_.GetValue(), b = c2_.GetValue();
    ARGB out = 0;
    for (int c = 0; c < 4; ++c) {
        const double ca = (a >> (8 * c)) & 0xFF, cb = (b >> (8 * c)) & 0xFF;
        out |= static_cast<ARGB>(std::lround(ca + (cb - ca) * t)) << (8 * c);
    }
    return out;
}

Pen::Pen(const Color& colour, REAL width) : brush_(std::make_unique<SolidBrush>(colour)), width_(width) {
    status_ = brush_->GetLastStatus();
    if (status_ == Ok && !finite(width)) status_ = InvalidParameter;
}

Pen::Pen(const Brush* brush, REAL width) : width_(width) {
    if (brush == nullptr) {
        brush_ = std::make_unique<SolidBrush>(Color());
        status_ = InvalidParameter;
        return;
    }
    brush_ = brush->Clone();
    status_ = brush->GetLastStatus();
}

Pen::Pen(const Pen& o)
    : brush_(o.brush_->Clone()),
      width_(o.width_),
      startCap_(o.startCap_),
      endCap_(o.endCap_),
      join_(o.join_),
      miterLimit_(o.miterLimit_),
      status_(o.status_) {}

Pen& Pen::operator=(const Pen& o) {
    if (this != &o) {
        Pen copy(o);
        std::swap(brush_, copy.brush_);
        width_ = o.width_;
        startCap_ = o.startCap_;
        endCap_ = o.endCap_;
        join_ = o.join_;
        miterLimit_ = o.miterLimit_;
        status_ = o.status_;
    }
    return *this;
}

Pen::~Pen() = default;

Status Pen::SetWidth(REAL width) {
    if (!finite(width)) return InvalidParameter;
    width_ = width;
    return Ok;
}

Status Pen::SetColor(const Color& colour) {
    brush_ = std::make_unique<SolidBrush>(colour);
    return Ok;
}

// ---- Paths -------------------------------------------------------------------------

GraphicsPath::Figure& GraphicsPath::openFigure() {
    if (startNew_ || figures_.empty() || figures_.back().closed) {
        figures_.push_back({});
        startNew_ = false;
    }
    return figures_.back();
}

namespace {
void appendPoint(std::vector<PointF>& pts, double x, double y) {
    const PointF p{static_cast<REAL>(x), static_cast<REAL>(y)};
    if (!pts.empty() && pts.back().X == p.X && pts.back().Y == p.Y) return;
    pts.push_back(p);
}
void appendRaster(std::vector<PointF>& pts, const std::vector<RasterPoint>& flat) {
    for (const RasterPoint& p : flat) appendPoint(pts, p.x, p.y);
}
}  // namespace

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) {
    if (!finite(x1) || !finite(y1) || !finite(x2) || !finite(y2)) return InvalidParameter;
    Figure& f = openFigure();
    appendPoint(f.points, x1, y1);
    f.points.push_back({x2, y2});
    return Ok;
}

Status GraphicsPath::AddLines(const PointF* points, INT count) {
    if (points == nullptr || count < 1) return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        if (!finite(points[i].X) || !finite(points[i].Y)) return InvalidParameter;
    }
    Figure& f = openFigure();
    for (INT i = 0; i < count; ++i) appendPoint(f.points, points[i].X, points[i].Y);
    return Ok;
}

Status GraphicsPath::AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4) {
    for (const PointF& p : {p1, p2, p3, p4}) {
        if (!finite(p.X) || !finite(p.Y)) return InvalidParameter;
    }
    std::vector<RasterPoint> flat;
    appendBezier(flat, {p1.X, p1.Y}, {p2.X, p2.Y}, {p3.X, p3.Y}, {p4.X, p4.Y});
    appendRaster(openFigure().points, flat);
    return Ok;
}

Status GraphicsPath::AddArc(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
    if (!finite(x) || !finite(y) || !finite(w) || !finite(h) || !finite(start) || !finite(sweep)) {
        return InvalidParameter;
    }
    if (!(w > 0) || !(h > 0)) return InvalidParameter;
    std::vector<RasterPoint> flat;
    appendArc(flat, x, y, w, h, start, sweep);
    appendRaster(openFigure().points, flat);
    return Ok;
}

Status GraphicsPath::AddRectangle(const RectF& r) {
    if (!finite(r.X) || !finite(r.Y) || !finite(r.Width) || !finite(r.Height)) return InvalidParameter;
    if (r.Width == 0 || r.Height == 0) return Ok;  // nothing to add
    Figure f;
    f.points = {{r.X, r.Y}, {r.X + r.Width, r.Y}, {r.X + r.Width, r.Y + r.Height}, {r.X, r.Y + r.Height}};
    f.closed = true;
    figures_.push_back(std::move(f));
    startNew_ = true;
    return Ok;
}

Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL w, REAL h) {
    if (!finite(x) || !finite(y) || !finite(w) || !finite(h) || !(w > 0) || !(h > 0)) return InvalidParameter;
    std::vector<RasterPoint> flat;
    appendArc(flat, x, y, w, h, 0, 360);
    Figure f;
    appendRaster(f.points, flat);
    f.closed = true;
    figures_.push_back(std::move(f));
    startNew_ = true;
    return Ok;
}

Status GraphicsPath::AddPolygon(const PointF* points, INT count) {
    if (points == nullptr || count < 3) return InvalidParameter;
    Figure f;
    for (INT i = 0; i < count; ++i) {
        if (!finite(points[i].X) || !finite(points[i].Y)) return InvalidParameter;
        appendPoint(f.points, points[i].X, points[i].Y);
    }
    f.closed = true;
    figures_.push_back(std::move(f));
    startNew_ = true;
    return Ok;
}

Status GraphicsPath::StartFigure() {
    startNew_ = true;
    return Ok;
}

Status GraphicsPath::CloseFigure() {
    if (!figures_.empty()) figures_.back().closed = true;
    startNew_ = true;
    return Ok;
}

Status GraphicsPath::CloseAllFigures() {
    for (Figure& f : figures_) f.closed = true;
    startNew_ = true;
    return Ok;
}

Status GraphicsPath::Reset() {
    figures_.clear();
    startNew_ = true;
    fillMode_ = FillModeAlternate;
    return Ok;
}

INT GraphicsPath::GetPointCount() const {
    std::size_t n = 0;
    for (const Figure& f : figures_) n += f.points.size();
    return static_cast<INT>(n);
}

Status GraphicsPath::GetBounds(RectF* bounds) const {
    if (bounds == nullptr) return InvalidParameter;
    bool any = false;
    REAL x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const Figure& f : figures_) {
        for (const PointF& p : f.points) {
            if (!any) {
                x0 = x1 = p.X;
                y0 = y1 = p.Y;
                any = true;
            }
            x0 = std::min(x0, p.X);
            x1 = std::max(x1, p.X);
            y0 = std::min(y0, p.Y);
            y1 = std::max(y1, p.Y);
        }
    }
    *bounds = RectF(x0, y0, x1 - x0, y1 - y0);
    return Ok;
}

// ---- Images -------------------------------------------------------------------------

UINT Image::GetWidth() const { return static_cast<UINT>(std::max(0, surface_.width())); }
UINT Image::GetHeight() const { return static_cast<UINT>(std::max(0, surface_.height())); }

namespace {
bool knownFormat(PixelFormat f) {
    return f == PixelFormat32bppARGB || f == PixelFormat32bppPARGB || f == PixelFormat32bppRGB;
}
}  // namespace

Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) {
    format_ = format;
    if (!gdiplusRunning()) {
        status_ = GdiplusNotInitialized;
        return;
    }
    if (scan0 == nullptr || !knownFormat(format) || width <= 0 || height <= 0 ||
        std::abs(static_cast<long long>(stride)) < static_cast<long long>(width) * 4 || stride % 4 != 0) {
        status_ = InvalidParameter;
        return;
    }
    surface_ = GdiSurface::borrow(reinterpret_cast<std::uint32_t*>(scan0), width, height, stride);
    if (surface_.empty()) status_ = InvalidParameter;
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
    format_ = format;
    if (!gdiplusRunning()) {
        status_ = GdiplusNotInitialized;
        return;
    }
    if (!knownFormat(format) || width <= 0 || height <= 0) {
        status_ = InvalidParameter;
        return;
    }
    surface_ = GdiSurface::allocate(width, height);
    if (surface_.empty()) status_ = OutOfMemory;
}

TargetKind targetKindOf(PixelFormat f) {
    if (f == PixelFormat32bppPARGB) return TargetKind::Premultiplied;
    if (f == PixelFormat32bppARGB) return TargetKind::Straight;
    return TargetKind::Opaque;
}

Status Bitmap::GetPixel(INT x, INT y, Color* colour) const {
    if (colour == nullptr || status_ != Ok) return InvalidParameter;
    if (x < 0 || y < 0 || x >= surface_.width() || y >= surface_.height()) return InvalidParameter;
    const ARGB v = storedToStraight(targetKindOf(format_), surface_.pixel(x, y));
    *colour = Color(format_ == PixelFormat32bppRGB ? (v | 0xFF000000u) : v);
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& colour) {
    if (status_ != Ok || x < 0 || y < 0 || x >= surface_.width() || y >= surface_.height()) return InvalidParameter;
    const ARGB v = colour.GetValue();
    surface_.setPixel(x, y, format_ == PixelFormat32bppPARGB ? premultiply(v) : v);
    return Ok;
}

std::unique_ptr<Bitmap> Bitmap::Clone(const Rect& area, PixelFormat format) const {
    if (status_ != Ok || !knownFormat(format) || area.Width <= 0 || area.Height <= 0 || area.X < 0 || area.Y < 0 ||
        static_cast<long long>(area.X) + area.Width > surface_.width() ||
        static_cast<long long>(area.Y) + area.Height > surface_.height()) {
        return nullptr;
    }
    auto copy = std::make_unique<Bitmap>(area.Width, area.Height, format);
    if (copy->GetLastStatus() != Ok) return nullptr;
    const TargetKind from = targetKindOf(format_);
    for (INT y = 0; y < area.Height; ++y) {
        for (INT x = 0; x < area.Width; ++x) {
            const ARGB straight = storedToStraight(from, surface_.pixel(area.X + x, area.Y + y));
            std::uint32_t stored = straight;
            if (format == PixelFormat32bppPARGB)
                stored = premultiply(straight);
            else if (format == PixelFormat32bppRGB)
                stored = straight | 0xFF000000u;
            copy->surface_.setPixel(x, y, stored);
        }
    }
    return copy;
}

Status Region::GetBounds(RectF* rect, const Graphics*) const {
    if (rect == nullptr) return InvalidParameter;
    if (rects_.empty()) {
        *rect = RectF();
        return Ok;
    }
    REAL x0 = rects_[0].X, y0 = rects_[0].Y, x1 = rects_[0].GetRight(), y1 = rects_[0].GetBottom();
    for (const RectF& r : rects_) {
        x0 = std::min(x0, r.X);
        y0 = std::min(y0, r.Y);
        x1 = std::max(x1, r.GetRight());
        y1 = std::max(y1, r.GetBottom());
    }
    *rect = RectF(x0, y0, x1 - x0, y1 - y0);
    return Ok;
}

}  // namespace morvi::win32::Gdiplus
