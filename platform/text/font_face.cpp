#include "platform/text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace morvi::win32 {

struct FontInstance::Impl {
    FT_Face face = nullptr;
};

namespace {

constexpr double kMinEmPixels = 1.0;
// Larger text is clamped: glyph images grow with the square of the size.
constexpr double kMaxEmPixels = 512.0;
constexpr std::size_t kMaxCachedInstances = 256;
// Semi-bold (600) and heavier draw with the bold files.
constexpr int kBoldFileWeight = 600;

struct FontSystem {
    std::mutex mutex;
    FT_Library library = nullptr;
    bool initialised = false;
    std::string folder = "/usr/share/fonts/truetype/dejavu";
    std::string lastError;
    std::unordered_map<std::string, std::shared_ptr<const FontInstance>> cache;
};

FontSystem& fontSystem() {
    static FontSystem* system = new FontSystem();  // FreeType stays up until exit
    return *system;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out;
}

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isMonospaceFace(const std::string& face) {
    static constexpr std::string_view kMono[] = {"cascadia mono", "cascadia code", "consolas",
                                                 "courier new",   "courier",       "lucida console"};
    if (face.find("mono") != std::string::npos) return true;
    return std::find(std::begin(kMono), std::end(kMono), face) != std::end(kMono);
}

}  // namespace

FontInstance::~FontInstance() {
    if (impl_ && impl_->face != nullptr) {
        std::lock_guard lock(fontSystem().mutex);
        FT_Done_Face(impl_->face);
    }
}

void FontInstance::setFontFolder(std::string folder) {
    FontSystem& fs = fontSystem();
    // Instances close their faces under the lock, so they are released after it.
    std::unordered_map<std::string, std::shared_ptr<const FontInstance>> dropped;
    std::lock_guard lock(fs.mutex);
    fs.folder = std::move(folder);
    dropped.swap(fs.cache);
}

std::string FontInstance::fontFolder() {
    FontSystem& fs = fontSystem();
    std::lock_guard lock(fs.mutex);
    return fs.folder;
}

std::string FontInstance::fontLoadError() {
    FontSystem& fs = fontSystem();
    std::lock_guard lock(fs.mutex);
    return fs.lastError;
}

std::string FontInstance::fontFileFor(std::string_view faceName, int weight, bool italic) {
    const std::string face = lowered(faceName);
    const bool bold = weight >= kBoldFileWeight || endsWith(face, " semibold") || endsWith(face, " bold");
    std::string name = isMonospaceFace(face) ? "DejaVuSansMono" : "DejaVuSans";
    if (bold && italic)
        name += "-BoldOblique";
    else if (bold)
        name += "-Bold";
    else if (italic)
        name += "-Oblique";
    return name + ".ttf";
}

std::shared_ptr<const FontInstance> FontInstance::get(const FontRequest& request) {
    FontSystem& fs = fontSystem();
    std::unordered_map<std::string, std::shared_ptr<const FontInstance>> dropped;  // released unlocked
    std::lock_guard lock(fs.mutex);
    if (!fs.initialised) {
        fs.initialised = true;
        if (FT_Init_FreeType(&fs.library) != 0) fs.library = nullptr;
    }
    if (fs.library == nullptr) {
        fs.lastError = "the font engine could not start";
        return nullptr;
    }
    std::string fileName = fontFileFor(request.face, request.weight, request.italic);
    std::string path = fs.folder + "/" + fileName;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) && request.italic) {
        // No slanted file: the upright one still draws the text.
        fileName = fontFileFor(request.face, request.weight, false);
        path = fs.folder + "/" + fileName;
    }
    const bool byEm = request.emPixels > 0 && std::isfinite(request.emPixels);
    const double asked = byEm ? request.emPixels : request.cellPixels;
    if (!(asked > 0) || !std::isfinite(asked)) return nullptr;
    const double size = std::clamp(asked, kMinEmPixels, kMaxEmPixels);
    const long size64 = std::lround(size * 64);
    const std::string key = path + '|' + (byEm ? "em" : "cell") + std::to_string(size64) + '|' +
                            std::to_string(request.weight) + (request.italic ? "i" : "") +
                            (request.underline ? "u" : "") + (request.strikeOut ? "s" : "");
    if (auto it = fs.cache.find(key); it != fs.cache.end()) return it->second;

    FT_Face face = nullptr;
    if (FT_New_Face(fs.library, path.c_str(), 0, &face) != 0) {
        fs.lastError = "cannot load the font file " + path + " (package fonts-dejavu-core)";
        return nullptr;
    }
    const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    double winAscent = face->ascender;
    double winDescent = -face->descender;
    double avgWidth = 0;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 != nullptr) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
        avgWidth = os2->xAvgCharWidth;
    }
    double em = size;
    if (!byEm && winAscent + winDescent > 0) em = size * upem / (winAscent + winDescent);
    em = std::clamp(em, kMinEmPixels, kMaxEmPixels);
    const FT_F26Dot6 em64 = static_cast<FT_F26Dot6>(std::lround(em * 64));
    if (FT_Set_Char_Size(face, 0, em64, 72, 72) != 0) {
        FT_Done_Face(face);
        fs.lastError = "cannot size the font file " + path;
        return nullptr;
    }
    std::shared_ptr<FontInstance> f(new FontInstance());
    f->impl_ = std::make_unique<Impl>();
    f->impl_->face = face;
    f->file_ = fileName;
    f->emPixels_ = static_cast<double>(em64) / 64.0;
    f->underline_ = request.underline;
    f->strikeOut_ = request.strikeOut;
    f->italic_ = request.italic;
    f->weight_ = request.weight;
    f->monospace_ = FT_IS_FIXED_WIDTH(face) != 0;
    const double scale = f->emPixels_ / upem;
    FontMetrics& m = f->metrics_;
    m.ascent = static_cast<int>(std::ceil(winAscent * scale - 1e-6));
    m.descent = static_cast<int>(std::ceil(winDescent * scale - 1e-6));
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - static_cast<int>(std::lround(f->emPixels_)));
    const double lineGap = face->height - (face->ascender - face->descender);
    m.externalLeading = std::max(0, static_cast<int>(std::lround(lineGap * scale)));
    m.averageCharWidth = std::max(1, static_cast<int>(std::lround(avgWidth * scale)));
    m.maxCharWidth = static_cast<int>(std::ceil(face->max_advance_width * scale));
    m.underlinePosition = std::max(1, static_cast<int>(std::lround(-face->underline_position * scale)));
    m.underlineThickness = std::max(1, static_cast<int>(std::lround(face->underline_thickness * scale)));
    if (fs.cache.size() >= kMaxCachedInstances) dropped.swap(fs.cache);
    fs.cache.emplace(key, f);
    return f;
}

const GlyphImage& FontInstance::glyph(char32_t codePoint) const {
    std::lock_guard lock(mutex_);
    FT_Face face = impl_->face;
    const std::uint32_t index = FT_Get_Char_Index(face, codePoint);
    if (auto it = glyphs_.find(index); it != glyphs_.end()) return it->second;
    GlyphImage g;
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) == 0) {
        FT_GlyphSlot slot = face->glyph;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const FT_Bitmap& b = slot->bitmap;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = static_cast<int>(b.width);
            g.rows = static_cast<int>(b.rows);
            g.coverage.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows));
            for (int y = 0; y < g.rows; ++y) {
                const unsigned char* src = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
                std::memcpy(g.coverage.data() + static_cast<std::size_t>(y) * g.width, src,
                            static_cast<std::size_t>(g.width));
            }
        }
    }
    return glyphs_.emplace(index, std::move(g)).first->second;
}

}  // namespace morvi::win32
