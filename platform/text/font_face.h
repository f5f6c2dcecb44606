#pragma once
// Fonts for the layer's text: the faces the application names map onto the
// DejaVu families ("Segoe UI" to DejaVu Sans, "Cascadia Mono" to DejaVu Sans
// Mono, weights of 600 and above to the bold files), rendered by FreeType
// with grayscale anti-aliasing. A FontInstance is one face file at one pixel
// size; instances are shared and their glyph caches are thread-safe.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morvi::win32 {

struct FontMetrics {
    int ascent = 0;   // pixels above the baseline
    int descent = 0;  // pixels below it
    int height = 0;   // ascent + descent: one line
    int internalLeading = 0;
    int externalLeading = 0;
    int averageCharWidth = 0;
    int maxCharWidth = 0;
    int underlinePosition = 0;  // pixels below the baseline
    int underlineThickness = 1;
};

struct GlyphImage {
    int advance = 0;  // whole pixels; the one advance used to measure and to draw
    int left = 0;     // bitmap offset from the pen position
    int top = 0;      // bitmap rows above the baseline
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;  // width x rows, 0..255
};

struct FontRequest {
    std::string face;       // the name asked for
    double emPixels = 0;    // > 0: em size in pixels
    double cellPixels = 0;  // > 0 when emPixels is 0: ascent + descent in pixels
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

class FontInstance {
public:
    ~FontInstance();
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    // Shared instances, cached by file and size. Null when the font file is
    // missing or unreadable; fontLoadError() then says which file.
    static std::shared_ptr<const FontInstance> get(const FontRequest& request);
    static std::string fontLoadError();
    // The folder the font files are read from; "/usr/share/fonts/truetype/dejavu"
    // unless changed. Changing it drops the cached instances.
    static void setFontFolder(std::string folder);
    static std::string fontFolder();
    // The DejaVu file a face name, weight and slant resolve to.
    static std::string fontFileFor(std::string_view face, int weight, bool italic);

    const FontMetrics& metrics() const { return metrics_; }
    double emPixels() const { return emPixels_; }
    bool underline() const { return underline_; }
    bool strikeOut() const { return strikeOut_; }
    int weight() const { return weight_; }
    bool italic() const { return italic_; }
    bool monospace() const { return monospace_; }
    const std::string& file() const { return file_; }

    // The glyph of a code point (the font's missing-glyph box when it has
    // none). References stay valid for the instance's life.
    const GlyphImage& glyph(char32_t codePoint) const;
    int advance(char32_t codePoint) const { return glyph(codePoint).advance; }

private:
    struct Impl;
    FontInstance() = default;
    std::unique_ptr<Impl> impl_;
    FontMetrics metrics_;
    double emPixels_ = 0;
    bool underline_ = false;
    bool strikeOut_ = false;
    bool italic_ = false;
    bool monospace_ = false;
    int weight_ = 400;
    std::string file_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::uint32_t, GlyphImage> glyphs_;  // by glyph index
};

}  // namespace morvi::win32
