// Graphics: state, clipping and the drawing of shapes, paths and images.

#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/gdiplus_target.h"
#include "platform/raster/raster_stroke.h"

namespace morvi::win32::Gdiplus {
namespace {

using morvi::win32::CoverageRasterizer;
using morvi::win32::RasterPoint;
using RegionOp = morvi::win32::RegionOp;

bool finite(double v) { return std::isfinite(v); }

StrokeCap capOf(LineCap c) {
    switch (c) {
        case LineCapSquare:
            return StrokeCap::Square;
        case LineCapRound:
            return StrokeCap::Round;
        case LineCapTriangle:
            return StrokeCap::Triangle;
        default:
            return StrokeCap::Flat;
    }
}

StrokeJoin joinOf(LineJoin j) {
    switch (j) {
        case LineJoinBevel:
            return StrokeJoin::Bevel;
        case LineJoinRound:
            return StrokeJoin::Round;
        default:
            return StrokeJoin::Miter;
    }
}

// Device pixel box of a rectangle in device coordinates: pixels whose
// centres lie inside.
RECT pixelBoxOf(double x0, double y0, double x1, double y1) {
    auto lo = [](double v) { return static_cast<LONG>(std::clamp(std::ceil(v - 0.5), -1e9, 1e9)); };
    return RECT{lo(x0), lo(y0), lo(x1), lo(y1)};
}

}  // namespace

Graphics::Graphics(HDC dc) : target_(std::make_unique<Target>()) {
    if (!gdiplusRunning()) {
        status_ = GdiplusNotInitialized;
        return;
    }
    morvi::win32::DcObject* object = morvi::win32::findDc(dc);
    if (object == nullptr) {
        status_ = InvalidParameter;
        return;
    }
    const morvi::win32::DrawTarget t = morvi::win32::drawTargetOf(*object);
    if (t.surface == nullptr) {
        status_ = InvalidParameter;
        return;
    }
    target_->surface = t.surface;
    target_->kind = TargetKind::Opaque;
    target_->baseClip = t.clip;
    target_->originX = t.origin.x;
    target_->originY = t.origin.y;
}

Graphics::Graphics(Image* image) : target_(std::make_unique<Target>()) {
    if (!gdiplusRunning()) {
        status_ = GdiplusNotInitialized;
        return;
    }
    if (image == nullptr || image->GetLastStatus() != Ok || image->surface().empty()) {
        status_ = InvalidParameter;
        return;
    }
    target_->surface = &image->surface();
    target_->kind = targetKindOf(image->GetPixelFormat());
    target_->baseClip = morvi::win32::Region::fromRect(0, 0, image->surface().width(), image->surface().height());
}

Graphics::~Graphics() = default;

Status Graphics::check(bool ok, Status failure) {
    if (status_ == GdiplusNotInitialized || target_->surface == nullptr)
        return status_ == Ok ? InvalidParameter : status_;
    return ok ? Ok : failure;
}

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
    if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias8x8) return InvalidParameter;
    smoothing_ = mode;
    return Ok;
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode) {
    if (mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf) return InvalidParameter;
    pixelOffset_ = mode;
    return Ok;
}

Status Graphics::TranslateTransform(REAL dx, REAL dy) {
    if (!finite(dx) || !finite(dy)) return InvalidParameter;
    dx_ += dx * m11_;
    dy_ += dy * m22_;
    return Ok;
}

Status Graphics::ScaleTransform(REAL sx, REAL sy) {
    if (!finite(sx) || !finite(sy) || sx == 0 || sy == 0) return InvalidParameter;
    m11_ *= sx;
    m22_ *= sy;
    return Ok;
}

Status Graphics::ResetTransform() {
    m11_ = m22_ = 1;
    dx_ = dy_ = 0;
    return Ok;
}

Status Graphics::SetClip(const Rect& r, CombineMode mode) {
    return SetClip(
        RectF(static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width), static_cast<REAL>(r.Height)),
        mode);
}

Status Graphics::SetClip(const RectF& r, CombineMode mode) {
    if (Status s = check(true); s != Ok) return s;
    if (!finite(r.X) || !finite(r.Y) || !finite(r.Width) || !finite(r.Height)) return InvalidParameter;
    // Clip rectangles snap to the pixels whose centres they contain; their
    // edges are pixel edges, so the half-pixel offset does not apply.
    const double off = pixelOffset();
    const double x0 = deviceX(r.X) - off, x1 = deviceX(r.X + r.Width) - off;
    const double y0 = deviceY(r.Y) - off, y1 = deviceY(r.Y + r.Height) - off;
    const RECT box = pixelBoxOf(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    const morvi::win32::Region rect = morvi::win32::Region::fromRect(box.left, box.top, box.right, box.bottom);
    const morvi::win32::Region current = target_->clip();
    switch (mode) {
        case CombineModeReplace:
            target_->userClip = rect;
            break;
        case CombineModeIntersect:
            target_->userClip = current.combined(rect, RegionOp::And);
            break;
        case CombineModeUnion:
            target_->userClip =
                (target_->userClip ? *target_->userClip : target_->baseClip).combined(rect, RegionOp::Or);
            break;
        case CombineModeXor:
            target_->userClip = current.combined(rect, RegionOp::Xor);
            break;
        case CombineModeExclude:
            target_->userClip = current.combined(rect, RegionOp::Diff);
            break;
        case CombineModeComplement:
            target_->userClip = rect.combined(current, RegionOp::Diff);
            break;
        default:
            return InvalidParameter;
    }
    return Ok;
}

Status Graphics::ResetClip() {
    if (Status s = check(true); s != Ok) return s;
    target_->userClip.reset();
    return Ok;
}

Status Graphics::Clear(const Color& colour) {
    if (Status s = check(true); s != Ok) return s;
    std::uint32_t value = premultiply(colour.GetValue());
    if (target_->kind == TargetKind::Straight) value = colour.GetA() == 0 ? 0 : colour.GetValue();
    if (target_->kind == TargetKind::Opaque) value &= 0x00FFFFFFu;
    const morvi::win32::Region clip = target_->clip();
    for (const morvi::win32::RegionBand& band : clip.bands()) {
        for (int y = band.top; y < band.bottom; ++y) {
            std::uint32_t* row = target_->surface->row(y);
            for (const morvi::win32::Span& sp : band.spans) std::fill(row + sp.x0, row + sp.x1, value);
        }
    }
    return Ok;
}

double Graphics::pixelOffset() const {
    // Unless the offset is Half, integer coordinates are pixel centres.
    return pixelOffset_ == PixelOffsetModeHalf || pixelOffset_ == PixelOffsetModeHighQuality ? 0.0 : 0.5;
}
double Graphics::deviceX(double x) const { return x * m11_ + dx_ + target_->originX + pixelOffset(); }
double Graphics::deviceY(double y) const { return y * m22_ + dy_ + target_->originY + pixelOffset(); }
bool Graphics::antialiased() const {
    return smoothing_ == SmoothingModeAntiAlias || smoothing_ == SmoothingModeAntiAlias8x8 ||
           smoothing_ == SmoothingModeHighQuality;
}

Status Graphics::paintRaster(const Brush& brush, const CoverageRasterizer& raster, bool nonZero) {
    if (brush.GetLastStatus() != Ok) return brush.GetLastStatus();
    const morvi::win32::Region clip = target_->clip();
    const bool solid = brush.isSolid();
    const std::uint32_t solidColour = premultiply(brush.colourAt(0, 0));
    const bool copy = compositing_ == CompositingModeSourceCopy;
    const TargetKind kind = target_->kind;
    const double ox = deviceX(0), oy = deviceY(0);
    raster.render(nonZero ? morvi::win32::FillRule::NonZero : morvi::win32::FillRule::EvenOdd, antialiased(),
                  clip.bounds(), [&](int y, int x0, int x1, const float* cov) {
                      std::uint32_t* row = target_->surface->row(y);
                      morvi::win32::forEachClippedSpan(clip, y, x0, x1, [&](int a, int b) {
                          for (int x = a; x < b; ++x) {
                              const unsigned c = static_cast<unsigned>(std::lround(cov[x - x0] * 255.0f));
                              if (c == 0) continue;
                              std::uint32_t colour = solidColour;
                              if (!solid) {
                                  // Brushes live in world space; sample at the pixel centre.
                                  colour = premultiply(brush.colourAt((x + 0.5 - ox) / m11_, (y + 0.5 - oy) / m22_));
                              }
                              compositePixel(kind, row[x], colour, c, copy);
                          }
                      });
                  });
    return Ok;
}

Status Graphics::fillFigures(const Brush* brush, const std::vector<GraphicsPath::Figure>& figures, FillMode mode) {
    if (Status s = check(brush != nullptr); s != Ok) return s;
    CoverageRasterizer raster;
    std::vector<RasterPoint> device;
    for (const GraphicsPath::Figure& f : figures) {
        device.clear();
        for (const PointF& p : f.points) device.push_back({deviceX(p.X), deviceY(p.Y)});
        raster.addContour(device);  // every figure is closed for filling
    }
    return paintRaster(*brush, raster, mode == FillModeWinding);
}

Status Graphics::strokeFigures(const Pen* pen, const std::vector<GraphicsPath::Figure>& figures) {
    if (Status s = check(pen != nullptr); s != Ok) return s;
    if (pen->GetLastStatus() != Ok) return pen->GetLastStatus();
    // The outline is built in device pixels so that the width follows the
    // transform; a width of 0 draws the thinnest visible line.
    const double scale = (std::abs(m11_) + std::abs(m22_)) / 2;
    double width = pen->GetWidth() * scale;
    if (!(width > 0)) width = 1;
    StrokeStyle style;
    style.width = std::min(width, 1e6);
    style.startCap = capOf(pen->GetStartCap());
    style.endCap = capOf(pen->GetEndCap());
    style.join = joinOf(pen->GetLineJoin());
    style.miterLimit = std::max(1.0, static_cast<double>(pen->miterLimit()));
    CoverageRasterizer raster;
    std::vector<RasterPoint> line;
    for (const GraphicsPath::Figure& f : figures) {
        line.clear();
        for (const PointF& p : f.points) line.push_back({deviceX(p.X), deviceY(p.Y)});
        strokePolyline(line, f.closed, style, raster);
    }
    return paintRaster(pen->brush(), raster, true);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
    if (path == nullptr) return InvalidParameter;
    return fillFigures(brush, path->figures(), path->GetFillMode());
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
    if (path == nullptr) return InvalidParameter;
    return strokeFigures(pen, path->figures());
}

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height) {
    GraphicsPath path;
    if (Status s = path.AddRectangle(RectF(x, y, width, height)); s != Ok) return s;
    return FillPath(brush, &path);
}

Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height) {
    return FillRectangle(brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                         static_cast<REAL>(height));
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height) {
    GraphicsPath path;
    if (Status s = path.AddRectangle(RectF(x, y, width, height)); s != Ok) return s;
    return DrawPath(pen, &path);
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height) {
    GraphicsPath path;
    if (Status s = path.AddEllipse(x, y, width, height); s != Ok) return s;
    return FillPath(brush, &path);
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height) {
    GraphicsPath path;
    if (Status s = path.AddEllipse(x, y, width, height); s != Ok) return s;
    return DrawPath(pen, &path);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode mode) {
    GraphicsPath path(mode);
    if (Status s = path.AddPolygon(points, count); s != Ok) return s;
    return FillPath(brush, &path);
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count) {
    GraphicsPath path;
    if (Status s = path.AddPolygon(points, count); s != Ok) return s;
    return DrawPath(pen, &path);
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
    GraphicsPath path;
    if (Status s = path.AddLine(x1, y1, x2, y2); s != Ok) return s;
    return DrawPath(pen, &path);
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count) {
    if (count < 2) return InvalidParameter;
    GraphicsPath path;
    if (Status s = path.AddLines(points, count); s != Ok) return s;
    return DrawPath(pen, &path);
}

Status Graphics::DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep) {
    GraphicsPath path;
    if (Status s = path.AddArc(x, y, width, height, start, sweep); s != Ok) return s;
    return DrawPath(pen, &path);
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4) {
    GraphicsPath path;
    if (Status s = path.AddBezier(p1, p2, p3, p4); s != Ok) return s;
    return DrawPath(pen, &path);
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y) {
    if (image == nullptr) return InvalidParameter;
    return DrawImage(image, x, y, static_cast<REAL>(image->GetWidth()), static_cast<REAL>(image->GetHeight()));
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height) {
    if (image == nullptr) return InvalidParameter;
    return DrawImage(image, RectF(x, y, width, height), 0, 0, static_cast<REAL>(image->GetWidth()),
                     static_cast<REAL>(image->GetHeight()), UnitPixel);
}

Status Graphics::DrawImage(Image* image, const RectF& dst, REAL sx, REAL sy, REAL sw, REAL sh, Unit unit) {
    if (Status s = check(image != nullptr); s != Ok) return s;
    if (image->GetLastStatus() != Ok || (unit != UnitPixel && unit != UnitWorld)) return InvalidParameter;
    for (double v : {static_cast<double>(dst.X), static_cast<double>(dst.Y), static_cast<double>(dst.Width),
                     static_cast<double>(dst.Height), static_cast<double>(sx), static_cast<double>(sy),
                     static_cast<double>(sw), static_cast<double>(sh)}) {
        if (!finite(v)) return InvalidParameter;
    }
    if (dst.Width == 0 || dst.Height == 0 || sw == 0 || sh == 0) return Ok;
    const GdiSurface& src = image->surface();
    const TargetKind srcKind = targetKindOf(image->GetPixelFormat());
    // Device rectangle of the destination: pixel edges map onto world
    // coordinates, so the half-pixel offset does not apply to images.
    const double off = pixelOffset();
    const double x0 = deviceX(dst.X) - off, x1 = deviceX(dst.X + dst.Width) - off;
    const double y0 = deviceY(dst.Y) - off, y1 = deviceY(dst.Y + dst.Height) - off;
    const RECT box = pixelBoxOf(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    const morvi::win32::Region visible = morvi::win32::Region::fromRect(box.left, box.top, box.right, box.bottom)
                                             .combined(target_->clip(), RegionOp::And);
    const bool nearest = interpolation_ == InterpolationModeNearestNeighbor;
    // Unscaled, on whole pixels: every pixel centre falls on a source pixel
    // centre, where any interpolation gives that pixel.
    const bool whole = x1 - x0 == sw && y1 - y0 == sh && x0 == std::floor(x0) && y0 == std::floor(y0) &&
                       sx == std::floor(sx) && sy == std::floor(sy) && std::abs(x0) < 1e9 && std::abs(y0) < 1e9;
    const long long shiftX = whole ? static_cast<long long>(sx) - static_cast<long long>(x0) : 0;
    const long long shiftY = whole ? static_cast<long long>(sy) - static_cast<long long>(y0) : 0;
    auto fetch = [&](int px, int py) -> std::uint32_t {
        px = std::clamp(px, 0, src.width() - 1);
        py = std::clamp(py, 0, src.height() - 1);
        const std::uint32_t v = src.pixel(px, py);
        if (srcKind == TargetKind::Premultiplied) return v;
        if (srcKind == TargetKind::Opaque) return v | 0xFF000000u;
        return premultiply(v);
    };
    const bool copy = compositing_ == CompositingModeSourceCopy;
    for (const morvi::win32::RegionBand& band : visible.bands()) {
        for (int y = band.top; y < band.bottom; ++y) {
            std::uint32_t* row = target_->surface->row(y);
            const double v = sy + (y + 0.5 - y0) / (y1 - y0) * sh;  // source y of the pixel centre
            for (const morvi::win32::Span& span : band.spans) {
                for (int x = span.x0; x < span.x1; ++x) {
                    const double u = sx + (x + 0.5 - x0) / (x1 - x0) * sw;
                    std::uint32_t s;
                    if (whole) {
                        s = fetch(static_cast<int>(std::clamp<long long>(x + shiftX, -1, src.width())),
                                  static_cast<int>(std::clamp<long long>(y + shiftY, -1, src.height())));
                    } else if (nearest) {
                        s = fetch(static_cast<int>(std::floor(u)), static_cast<int>(std::floor(v)));
                    } else {
                        const double fu = u - 0.5, fv = v - 0.5;
                        const int iu = static_cast<int>(std::floor(fu)), iv = static_cast<int>(std::floor(fv));
                        const double tu = fu - iu, tv = fv - iv;
                        const std::uint32_t p00 = fetch(iu, iv), p10 = fetch(iu + 1, iv), p01 = fetch(iu, iv + 1),
                                            p11 = fetch(iu + 1, iv + 1);
                        s = 0;
                        for (int c = 0; c < 4; ++c) {
                            auto ch = [c](std::uint32_t p) { return static_cast<double>((p >> (8 * c)) & 0xFF); };
                            const double value = (ch(p00) * (1 - tu) + ch(p10) * tu) * (1 - tv) +
                                                 (ch(p01) * (1 - tu) + ch(p11) * tu) * tv;
                            s |= static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L)) << (8 * c);
                        }
                    }
                    compositePixel(target_->kind, row[x], s, 255, copy);
                }
            }
        }
    }
    return Ok;
}

}  // namespace morvi::win32::Gdiplus
