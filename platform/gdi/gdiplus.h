#pragma once
// The anti-aliased path API (the GDI+ stand-in): graphics over a DC or a
// bitmap, paths of lines, curves, arcs and shapes, solid and linear gradient
// brushes, pens with caps and joins, bitmaps, and strings laid out on the
// same measuring path as GDI text. Names and values follow GDI+; text is
// UTF-8. Everything is drawn by the layer's coverage rasteriser into
// premultiplied ARGB with source-over compositing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/raster/gdi_surface.h"
#include "platform/win32_base/types.h"

namespace morvi::win32 {
class Region;
class FontInstance;
class CoverageRasterizer;
}  // namespace morvi::win32

namespace morvi::win32::Gdiplus {

using REAL = float;
using ARGB = std::uint32_t;
using PixelFormat = INT;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
};

struct GdiplusStartupInput {
    std::uint32_t GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = 0;
    BOOL SuppressExternalCodecs = 0;
};
struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};
// Every object made while no start-up is active reports GdiplusNotInitialized
// and draws nothing. Only version 1 is known.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

enum SmoothingMode {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
    SmoothingModeAntiAlias8x8 = 5,
};
enum PixelOffsetMode {
    PixelOffsetModeInvalid = -1,
    PixelOffsetModeDefault = 0,
    PixelOffsetModeHighSpeed = 1,
    PixelOffsetModeHighQuality = 2,
    PixelOffsetModeNone = 3,
    PixelOffsetModeHalf = 4,
};
enum TextRenderingHint {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5,
};
enum CompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };
enum InterpolationMode {
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};
enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };
enum LineCap { LineCapFlat = 0, LineCapSquare = 1, LineCapRound = 2, LineCapTriangle = 3 };
enum DashCap { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };
enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
enum LinearGradientMode {
    LinearGradientModeHorizontal = 0,
    LinearGradientModeVertical = 1,
    LinearGradientModeForwardDiagonal = 2,
    LinearGradientModeBackwardDiagonal = 3,
};
enum WrapMode {
    WrapModeTile = 0,
    WrapModeTileFlipX = 1,
    WrapModeTileFlipY = 2,
    WrapModeTileFlipXY = 3,
    WrapModeClamp = 4
};
enum Unit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6
};
enum FontStyle {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};
enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };
enum StringFormatFlags {
    StringFormatFlagsDirectionRightToLeft = 0x0001,
    StringFormatFlagsDirectionVertical = 0x0002,
    StringFormatFlagsNoFitBlackBox = 0x0004,
    StringFormatFlagsDisplayFormatControl = 0x0020,
    StringFormatFlagsNoFontFallback = 0x0400,
    StringFormatFlagsMeasureTrailingSpaces = 0x0800,
    StringFormatFlagsNoWrap = 0x1000,
    StringFormatFlagsLineLimit = 0x2000,
    StringFormatFlagsNoClip = 0x4000,
};
enum StringTrimming {
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5,
};
enum FlushIntention { FlushIntentionFlush = 0, FlushIntentionSync = 1 };
enum CombineMode {
    CombineModeReplace = 0,
    CombineModeIntersect = 1,
    CombineModeUnion = 2,
    CombineModeXor = 3,
    CombineModeExclude = 4,
    CombineModeComplement = 5,
};
inline constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
inline constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
inline constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

class Color {
public:
    Color() = default;
    Color(BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(255, r, g, b)) {}
    Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(a, r, g, b)) {}
    explicit Color(ARGB argb) : argb_(argb) {}
    ARGB GetValue() const { return argb_; }
    void SetValue(ARGB argb) { argb_ = argb; }
    BYTE GetA() const { return static_cast<BYTE>(argb_ >> 24); }
    BYTE GetR() const { return static_cast<BYTE>(argb_ >> 16); }
    BYTE GetG() const { return static_cast<BYTE>(argb_ >> 8); }
    BYTE GetB() const { return static_cast<BYTE>(argb_); }
    static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
        return (ARGB{a} << 24) | (ARGB{r} << 16) | (ARGB{g} << 8) | ARGB{b};
    }

private:
    ARGB argb_ = 0xFF000000;  // opaque black
};

struct PointF {
    REAL X = 0;
    REAL Y = 0;
};
struct SizeF {
    REAL Width = 0;
    REAL Height = 0;
};
struct RectF {
    RectF() = default;
    RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
    REAL X = 0;
    REAL Y = 0;
    REAL Width = 0;
    REAL Height = 0;
    REAL GetLeft() const { return X; }
    REAL GetTop() const { return Y; }
    REAL GetRight() const { return X + Width; }
    REAL GetBottom() const { return Y + Height; }
};
struct Rect {
    Rect() = default;
    Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
    INT X = 0;
    INT Y = 0;
    INT Width = 0;
    INT Height = 0;
};
struct CharacterRange {
    INT First = 0;  // UTF-16 units from the start of the string, as GDI+ counts
    INT Length = 0;
};

// ---- Brushes and pens ------------------------------------------------------
class Brush {
public:
    virtual ~Brush() = default;
    Status GetLastStatus() const { return status_; }
    // The straight (not premultiplied) colour at a point in device pixels.
    virtual ARGB colourAt(double x, double y) const = 0;
    virtual bool isSolid() const { return false; }
    virtual std::unique_ptr<Brush> Clone() const = 0;

protected:
    Brush();
    mutable Status status_ = Ok;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& colour) : colour_(colour) {}
    Status SetColor(const Color& colour) {
        colour_ = colour;
        return Ok;
    }
    Status GetColor(Color* colour) const;
    ARGB colourAt(double, double) const override { return colour_.GetValue(); }
    bool isSolid() const override { return true; }
    std::unique_ptr<Brush> Clone() const override { return std::make_unique<SolidBrush>(*this); }

private:
    Color colour_;
};

class LinearGradientBrush : public Brush {
public:
    LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2);
    LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, LinearGradientMode mode);
    Status SetWrapMode(WrapMode mode);  // Clamp is refused, as for GDI+ gradients
    ARGB colourAt(double x, double y) const override;
    std::unique_ptr<Brush> Clone() const override { return std::make_unique<LinearGradientBrush>(*this); }

private:
    double ox_ = 0, oy_ = 0;  // where t = 0
    double ax_ = 1, ay_ = 0;  // t = dot(p - o, a)
    Color c1_, c2_;
    WrapMode wrap_ = WrapModeTile;
};

class Pen {
public:
    explicit Pen(const Color& colour, REAL width = 1.0f);
    explicit Pen(const Brush* brush, REAL width = 1.0f);
    Pen(const Pen& other);
    Pen& operator=(const Pen& other);
    ~Pen();
    Status GetLastStatus() const { return status_; }
    Status SetWidth(REAL width);
    REAL GetWidth() const { return width_; }
    Status SetColor(const Color& colour);
    Status SetStartCap(LineCap cap) {
        startCap_ = cap;
        return Ok;
    }
    Status SetEndCap(LineCap cap) {
        endCap_ = cap;
        return Ok;
    }
    Status SetLineCap(LineCap start, LineCap end, DashCap) {
        startCap_ = start;
        endCap_ = end;
        return Ok;
    }
    Status SetLineJoin(LineJoin join) {
        join_ = join;
        return Ok;
    }
    Status SetMiterLimit(REAL limit) {
        miterLimit_ = limit;
        return Ok;
    }
    LineCap GetStartCap() const { return startCap_; }
    LineCap GetEndCap() const { return endCap_; }
    LineJoin GetLineJoin() const { return join_; }
    const Brush& brush() const { return *brush_; }
    REAL miterLimit() const { return miterLimit_; }

private:
    std::unique_ptr<Brush> brush_;
    REAL width_ = 1.0f;
    LineCap startCap_ = LineCapFlat;
    LineCap endCap_ = LineCapFlat;
    LineJoin join_ = LineJoinMiter;
    REAL miterLimit_ = 10.0f;
    Status status_ = Ok;
};

// ---- Paths -------------------------------------------------------------------
class GraphicsPath {
public:
    struct Figure {
        std::vector<PointF> points;  // curves are stored flattened
        bool closed = false;
    };

    explicit GraphicsPath(FillMode mode = FillModeAlternate) : fillMode_(mode) {}
    Status GetLastStatus() const { return status_; }
    Status SetFillMode(FillMode mode) {
        fillMode_ = mode;
        return Ok;
    }
    FillMode GetFillMode() const { return fillMode_; }

    // These continue the current figure, joining it with a straight line.
    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
    Status AddLine(const PointF& a, const PointF& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
    Status AddLines(const PointF* points, INT count);
    Status AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4);
    Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status AddArc(const RectF& r, REAL startAngle, REAL sweepAngle) {
        return AddArc(r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
    }
    // These add closed figures of their own.
    Status AddRectangle(const RectF& rect);
    Status AddEllipse(REAL x, REAL y, REAL width, REAL height);
    Status AddEllipse(const RectF& r) { return AddEllipse(r.X, r.Y, r.Width, r.Height); }
    Status AddPolygon(const PointF* points, INT count);
    Status StartFigure();
    Status CloseFigure();
    Status CloseAllFigures();
    Status Reset();
    Status GetBounds(RectF* bounds) const;
    INT GetPointCount() const;
    const std::vector<Figure>& figures() const { return figures_; }

private:
    Figure& openFigure();
    bool fail(Status s) const {
        status_ = s;
        return false;
    }
    std::vector<Figure> figures_;
    bool startNew_ = true;
    FillMode fillMode_;
    mutable Status status_ = Ok;
};

// ---- Images ------------------------------------------------------------------
class Image {
public:
    virtual ~Image() = default;
    Status GetLastStatus() const { return status_; }
    UINT GetWidth() const;
    UINT GetHeight() const;
    PixelFormat GetPixelFormat() const { return format_; }
    GdiSurface& surface() { return surface_; }
    const GdiSurface& surface() const { return surface_; }

protected:
    Image() = default;
    GdiSurface surface_;
    PixelFormat format_ = PixelFormat32bppARGB;
    Status status_ = Ok;
};

class Bitmap : public Image {
public:
    // Wraps caller memory (rows `stride` bytes apart, top row first).
    Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0);
    // Owns zeroed pixels.
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    Status GetPixel(INT x, INT y, Color* colour) const;  // straight colour
    Status SetPixel(INT x, INT y, const Color& colour);
    // A new bitmap owning a copy of `area` converted to `format`; null when
    // the area is not inside this bitmap or the format is unknown.
    std::unique_ptr<Bitmap> Clone(const Rect& area, PixelFormat format) const;
};

// ---- Text --------------------------------------------------------------------
class FontFamily {
public:
    FontFamily() = default;
    explicit FontFamily(std::string_view name);
    Status GetLastStatus() const { return status_; }
    bool IsAvailable() const { return status_ == Ok; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    Status status_ = FontFamilyNotFound;
};

class Font {
public:
    Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
    Font(std::string_view familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
    Status GetLastStatus() const { return status_; }
    REAL GetSize() const { return size_; }
    INT GetStyle() const { return style_; }
    Unit GetUnit() const { return unit_; }
    // The font's line spacing in pixels.
    REAL GetHeight(REAL dpi = 96.0f) const;
    const FontInstance* instance() const { return instance_.get(); }

private:
    void open(std::string_view family);
    std::shared_ptr<const FontInstance> instance_;
    REAL size_ = 0;
    INT style_ = FontStyleRegular;
    Unit unit_ = UnitPoint;
    Status status_ = Ok;
};

class StringFormat {
public:
    explicit StringFormat(INT flags = 0) : flags_(flags) {}
    Status GetLastStatus() const { return Ok; }
    Status SetFormatFlags(INT flags) {
        flags_ = flags;
        return Ok;
    }
    INT GetFormatFlags() const { return flags_; }
    Status SetAlignment(StringAlignment a) {
        align_ = a;
        return Ok;
    }
    Status SetLineAlignment(StringAlignment a) {
        lineAlign_ = a;
        return Ok;
    }
    StringAlignment GetAlignment() const { return align_; }
    StringAlignment GetLineAlignment() const { return lineAlign_; }
    Status SetTrimming(StringTrimming t) {
        trimming_ = t;
        return Ok;
    }
    StringTrimming GetTrimming() const { return trimming_; }
    // At most 32 ranges, as GDI+ allows.
    Status SetMeasurableCharacterRanges(INT count, const CharacterRange* ranges);
    INT GetMeasurableCharacterRangeCount() const { return static_cast<INT>(ranges_.size()); }
    const std::vector<CharacterRange>& ranges() const { return ranges_; }
    StringFormat* Clone() const { return new StringFormat(*this); }
    static const StringFormat* GenericDefault();
    static const StringFormat* GenericTypographic();

private:
    INT flags_ = 0;
    StringAlignment align_ = StringAlignmentNear;
    StringAlignment lineAlign_ = StringAlignmentNear;
    StringTrimming trimming_ = StringTrimmingCharacter;
    std::vector<CharacterRange> ranges_;
};

// The result of a character-range measurement: a union of rectangles.
class Region {
public:
    Region() = default;
    Status GetBounds(RectF* rect, const class Graphics* graphics = nullptr) const;
    bool IsEmpty() const { return rects_.empty(); }
    const std::vector<RectF>& rects() const { return rects_; }
    void setRects(std::vector<RectF> rects) { rects_ = std::move(rects); }

private:
    std::vector<RectF> rects_;
};

// ---- Graphics --------------------------------------------------------------------
class Graphics {
public:
    // Draws on the DC's current surface, within the DC's clip, at its viewport
    // origin. Like GDI output, pixels keep a top byte of 0 (see gdi_surface.h):
    // colours are composited over the DC's pixels taken as opaque.
    explicit Graphics(HDC dc);
    // Draws on the bitmap's pixels with alpha.
    explicit Graphics(Image* image);
    static Graphics* FromHDC(HDC dc) { return new Graphics(dc); }
    static Graphics* FromImage(Image* image) { return new Graphics(image); }
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    Status GetLastStatus() const { return status_; }
    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const { return smoothing_; }
    Status SetPixelOffsetMode(PixelOffsetMode mode);
    Status SetTextRenderingHint(TextRenderingHint hint) {
        textHint_ = hint;
        return Ok;
    }
    Status SetCompositingMode(CompositingMode mode) {
        compositing_ = mode;
        return Ok;
    }
    Status SetInterpolationMode(InterpolationMode mode) {
        interpolation_ = mode;
        return Ok;
    }

    Status TranslateTransform(REAL dx, REAL dy);
    Status ScaleTransform(REAL sx, REAL sy);
    Status ResetTransform();

    Status SetClip(const RectF& rect, CombineMode mode = CombineModeReplace);
    Status SetClip(const Rect& rect, CombineMode mode = CombineModeReplace);
    Status IntersectClip(const RectF& rect) { return SetClip(rect, CombineModeIntersect); }
    Status ResetClip();

    Status Clear(const Color& colour);
    Status FillPath(const Brush* brush, const GraphicsPath* path);
    Status DrawPath(const Pen* pen, const GraphicsPath* path);
    Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillRectangle(const Brush* brush, const RectF& r) {
        return FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
    }
    Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawRectangle(const Pen* pen, const RectF& r) { return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height); }
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillEllipse(const Brush* brush, const RectF& r) { return FillEllipse(brush, r.X, r.Y, r.Width, r.Height); }
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode mode = FillModeAlternate);
    Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    Status DrawLine(const Pen* pen, const PointF& a, const PointF& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }
    Status DrawLines(const Pen* pen, const PointF* points, INT count);
    Status DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4);
    Status DrawImage(Image* image, REAL x, REAL y);
    Status DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height);
    Status DrawImage(Image* image, const RectF& destination, REAL srcX, REAL srcY, REAL srcWidth, REAL srcHeight,
                     Unit srcUnit);

    Status DrawString(const char* text, INT length, const Font* font, const RectF& layout, const StringFormat* format,
                      const Brush* brush);
    Status DrawString(const char* text, INT length, const Font* font, const PointF& origin, const Brush* brush);
    Status MeasureString(const char* text, INT length, const Font* font, const RectF& layout,
                         const StringFormat* format, RectF* bounds, INT* codepointsFitted = nullptr,
                         INT* linesFilled = nullptr);
    Status MeasureCharacterRanges(const char* text, INT length, const Font* font, const RectF& layout,
                                  const StringFormat* format, INT regionCount, Region* regions);
    void Flush(FlushIntention = FlushIntentionFlush) {}

    struct Target;

private:
    Status check(bool ok, Status failure = InvalidParameter);
    Status fillFigures(const Brush* brush, const std::vector<GraphicsPath::Figure>& figures, FillMode mode);
    Status strokeFigures(const Pen* pen, const std::vector<GraphicsPath::Figure>& figures);
    // Fills an outline given in device pixels with a brush given in world space.
    Status paintRaster(const Brush& brush, const morvi::win32::CoverageRasterizer& raster, bool nonZero);
    double deviceX(double x) const;
    double deviceY(double y) const;
    double pixelOffset() const;
    bool antialiased() const;

    std::unique_ptr<Target> target_;
    SmoothingMode smoothing_ = SmoothingModeDefault;
    PixelOffsetMode pixelOffset_ = PixelOffsetModeDefault;
    TextRenderingHint textHint_ = TextRenderingHintSystemDefault;
    CompositingMode compositing_ = CompositingModeSourceOver;
    InterpolationMode interpolation_ = InterpolationModeDefault;
    double m11_ = 1, m22_ = 1, dx_ = 0, dy_ = 0;  // world to device: scale then offset
    Status status_ = Ok;
};

}  // namespace morvi::win32::Gdiplus
