#include "topology/boolean/boolean_reproduction.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "core/codec/crc32c.h"
#include "core/persistence/byte_io.h"
#include "geometry/kernel/kernel_context.h"
#include "topology/brep/brep.h"
#include "topology/encoding/brep_encoding.h"

namespace morvi::topology {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view headerLine = "MorviCAD Boolean reproduction 1\n";
constexpr std::uint32_t payloadVersion = 1;

struct Folder {
    std::mutex mutex;
    fs::path path;
    BooleanReproductionCaps caps;
};

Folder& folder() {
    static Folder instance;
    return instance;
}

// ---- Writing.

class Payload {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u32(std::uint32_t v) { document::persistence::appendLe32(bytes_, v); }
    void u64(std::uint64_t v) { document::persistence::appendLe64(bytes_, v); }
    void real(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
    void flag(bool v) { u8(v ? 1 : 0); }
    void text(std::string_view s) {
        u64(s.size());
        bytes_.insert(bytes_.end(), s.begin(), s.end());
    }
    void raw(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    [[nodiscard]] std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

const char* operationWord(std::uint32_t operation) {
    return solidBooleanOperationWord(static_cast<SolidBooleanOperation>(std::min<std::uint32_t>(operation, 2)));
}

std::string textPart(const BooleanReproduction& record) {
    std::string text(headerLine);
    text += "operation: " + std::string(operationWord(record.operation)) + "\n";
    text += "operands: " + std::to_string(record.operands.size()) + "\n";
    text += "code: " + oneLine(record.code) + "\n";
    text += "message: " + oneLine(record.message) + "\n";
    if (!record.detail.empty()) text += "detail: " + oneLine(record.detail) + "\n";
    if (!record.failureFaces.empty()) {
        text += "faces: ";
        for (std::size_t i = 0; i < record.failureFaces.size(); ++i) {
            if (i > 0) text += ", ";
            text += "operand " + std::to_string(record.failureFaces[i].operand.value) + " face " +
                    std::to_string(record.failureFaces[i].sourceFace.value());
        }
        text += "\n";
    }
    text += "geometry revision: " + std::to_string(record.canonicalizationRevision) + ", native revision " +
            std::to_string(record.contextRevision) + "\n\n";
    return text;
}

std::string crcSuffix(std::span<const std::uint8_t> bytes) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", codec::crc32c(bytes));
    return std::string("-") + hex + ".mrvbool";
}

bool isReproductionFile(const fs::directory_entry& entry) {
    return entry.is_regular_file() && entry.path().extension() == ".mrvbool";
}

// Keeps the newest names within both caps; the file just written stays.
void prune(std::vector<fs::path> files, const fs::path& written, const BooleanReproductionCaps& caps) {
    std::sort(files.begin(), files.end());
    std::vector<std::uint64_t> sizes;
    std::uint64_t total = 0;
    for (const fs::path& file : files) {
        std::error_code error;
        const std::uint64_t size = fs::file_size(file, error);
        sizes.push_back(error ? 0 : size);
        total += sizes.back();
    }
    std::uint64_t count = files.size();
    for (std::size_t i = 0; i < files.size() && (count > caps.maxFiles || total > caps.maxBytes); ++i) {
        if (files[i] == written) continue;
        std::error_code error;
        if (!fs::remove(files[i], error)) continue;
        --count;
        total -= sizes[i];
    }
}

// ---- Reading.

[[noreturn]] void malformed() { throw std::runtime_error("Malformed Boolean reproduction"); }

// The payload's reads; a read past the end is a malformed file.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : in_(bytes) {}

    std::uint8_t u8() {
        std::uint8_t v = 0;
        if (!in_.u8(v)) malformed();
        return v;
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        if (!in_.le32(v)) malformed();
        return v;
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        if (!in_.le64(v)) malformed();
        return v;
    }
    double real() { return std::bit_cast<double>(u64()); }
    bool flag() { return u8() != 0; }
    std::string text() {
        const std::span<const std::uint8_t> data = take(u64());
        return {data.begin(), data.end()};
    }
    std::span<const std::uint8_t> take(std::uint64_t n) {
        if (n > in_.remaining()) malformed();
        return in_.take(static_cast<std::size_t>(n));
    }
    // A count of records of at least `recordBytes` bytes each that the rest
    // of the input could hold.
    std::uint64_t count(std::uint64_t recordBytes) {
        const std::uint64_t n = u64();
        if (n > in_.remaining() / recordBytes) malformed();
        return n;
    }
    [[nodiscard]] bool atEnd() const { return in_.remaining() == 0; }

private:
    document::persistence::ByteReader in_;
};

std::shared_ptr<const Brep> decodeOperandBrep(std::span<const std::uint8_t> encoding) {
    BrepByteReader reader(encoding);
    BrepStorage storage = readBrepTables(reader, ModelDocumentLimits{});
    if (reader.remaining() != 0) malformed();
    return makeBrep(std::move(storage));
}

}  // namespace

void setBooleanReproductionFolder(std::filesystem::path path) {
    std::lock_guard lock(folder().mutex);
    folder().path = std::move(path);
}

std::filesystem::path booleanReproductionFolder() {
    std::lock_guard lock(folder().mutex);
    return folder().path;
}

void setBooleanReproductionCaps(BooleanReproductionCaps caps) {
    std::lock_guard lock(folder().mutex);
    folder().caps = caps;
}

std::string reproductionTimestamp() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::vector<std::uint8_t> formatBooleanReproduction(const BooleanReproduction& record) {
    std::vector<const Brep*> breps;
    std::vector<std::uint64_t> brepOf;
    for (const SolidUnionOperand& operand : record.operands) {
        if (operand.brep == nullptr) throw std::invalid_argument("A Boolean operand has no B-rep");
        const auto found = std::find(breps.begin(), breps.end(), operand.brep.get());
        brepOf.push_back(static_cast<std::uint64_t>(found - breps.begin()));
        if (found == breps.end()) breps.push_back(operand.brep.get());
    }

    Payload out;
    const std::string text = textPart(record);
    out.raw({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    out.u32(payloadVersion);
    out.u8(static_cast<std::uint8_t>(record.operation & 0xff));
    out.u64(record.idNamespace);
    for (const double t :
         {record.tolerance.linear, record.tolerance.angular, record.tolerance.fine, record.tolerance.sewing})
        out.real(t);
    out.flag(record.importedUncertainty.has_value());
    if (record.importedUncertainty) out.real(*record.importedUncertainty);
    out.flag(record.pcurveChordAllowance);
    const SolidUnionLimits& l = record.limits;
    for (const std::uint64_t limit : {l.maxOperands, l.maxFaces, l.maxPlanes, l.maxCells, l.maxWork}) out.u64(limit);
    for (const std::uint8_t flag : record.canonicalizationFlags) out.u8(flag);
    out.u32(record.canonicalizationRevision);
    out.flag(record.contextRevisionActive);
    out.u32(record.contextRevision);
    for (const std::uint8_t flag : record.contextFlags) out.u8(flag);
    out.text(record.code);
    out.text(record.message);
    out.text(record.detail);
    out.u64(record.failureFaces.size());
    for (const ResultFaceSource& face : record.failureFaces) {
        for (const std::uint64_t word :
             {face.resultFace.namespaceWord(), face.resultFace.value(), face.operand.namespaceWord, face.operand.value,
              face.sourceFace.namespaceWord(), face.sourceFace.value()})
            out.u64(word);
    }
    out.u64(breps.size());
    for (const Brep* brep : breps) {
        const std::vector<std::uint8_t> encoding = encodeBrep(*brep, ModelDocumentLimits{});
        out.u64(encoding.size());
        out.raw(encoding);
    }
    out.u64(record.operands.size());
    for (std::size_t i = 0; i < record.operands.size(); ++i) {
        const SolidUnionOperand& operand = record.operands[i];
        out.u64(operand.identity.namespaceWord);
        out.u64(operand.identity.value);
        out.u64(operand.body.namespaceWord());
        out.u64(operand.body.value());
        for (const double entry : operand.placement.entries()) out.real(entry);
        out.u64(brepOf[i]);
    }
    return out.take();
}

std::optional<std::filesystem::path> writeBooleanReproduction(const BooleanReproduction& record) {
    Folder& shared = folder();
    std::lock_guard lock(shared.mutex);
    if (shared.path.empty()) return std::nullopt;
    const std::vector<std::uint8_t> bytes = formatBooleanReproduction(record);
    // A file that alone breaks the size cap would empty the folder.
    if (bytes.size() > shared.caps.maxBytes) return std::nullopt;
    const std::string suffix = crcSuffix(bytes);

    std::error_code ignored;
    fs::create_directories(shared.path, ignored);
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(shared.path)) {
        if (!isReproductionFile(entry)) continue;
        const std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return entry.path();
        files.push_back(entry.path());
    }

    const fs::path file = shared.path / ("boolean-" + reproductionTimestamp() + suffix);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out) return std::nullopt;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return std::nullopt;
    }
    files.push_back(file);
    prune(std::move(files), file, shared.caps);
    return file;
}

std::optional<std::filesystem::path> recordBooleanReproduction(
    SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
    const BrepValidationPolicy& policy, const SolidUnionLimits& limits,
    const SolidUnionCanonicalization& canonicalization, const SolidUnionResult& result, const std::string& message) {
    if (result.settled() || result.code == unionCancelledCode) return std::nullopt;
    if (booleanReproductionFolder().empty()) return std::nullopt;
    try {
        BooleanReproduction record;
        record.operation = static_cast<std::uint32_t>(operation);
        record.operands.assign(operands.begin(), operands.end());
        record.idNamespace = idNamespace;
        record.tolerance = policy.tolerance;
        record.importedUncertainty = policy.importedUncertainty;
        record.pcurveChordAllowance = policy.pcurveChordAllowance;
        record.limits = limits;
        record.canonicalizationFlags = canonicalization.flagBytes();
        record.canonicalizationRevision = canonicalization.revision;
        const KernelContext& context = kernelContext();
        record.contextRevisionActive = context.revisionActive;
        record.contextRevision = context.revision;
        record.contextFlags = {context.revisionFlag15a, context.revisionFlag15b,  context.revisionFlag15c,
                               context.revisionFlag16a, context.revisionFlag16b,  context.revisionFlag16c,
                               context.revisionFlag18,  context.intersectionFlag, context.ellipticalSecondRun};
        record.code = result.code;
        record.message = message;
        record.detail = result.detail ? result.detail() : std::string();
        record.failureFaces = result.failureFaces;
        return writeBooleanReproduction(record);
    } catch (...) {
        return std::nullopt;
    }
}

BooleanReproduction readBooleanReproduction(std::span<const std::uint8_t> bytes) {
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t textEnd = view.find("\n\n");
    if (!view.starts_with(headerLine) || textEnd == std::string_view::npos) malformed();
    Cursor in(bytes.subspan(textEnd + 2));
    if (in.u32() != payloadVersion) malformed();

    BooleanReproduction record;
    record.operation = in.u8();
    record.idNamespace = in.u64();
    record.tolerance = {in.real(), in.real(), in.real(), in.real()};
    if (in.flag()) record.importedUncertainty = in.real();
    record.pcurveChordAllowance = in.flag();
    SolidUnionLimits& l = record.limits;
    for (std::uint64_t* limit : {&l.maxOperands, &l.maxFaces, &l.maxPlanes, &l.maxCells, &l.maxWork}) *limit = in.u64();
    for (std::uint8_t& flag : record.canonicalizationFlags) flag = in.u8();
    record.canonicalizationRevision = in.u32();
    record.contextRevisionActive = in.flag();
    record.contextRevision = in.u32();
    for (std::uint8_t& flag : record.contextFlags) flag = in.u8();
    record.code = in.text();
    record.message = in.text();
    record.detail = in.text();
    for (std::uint64_t n = in.count(48); n > 0; --n) {
        std::uint64_t w[6];
        for (std::uint64_t& word : w) word = in.u64();
        record.failureFaces.push_back({FaceId(w[0], w[1]), {w[2], w[3]}, FaceId(w[4], w[5])});
    }
    std::vector<std::shared_ptr<const Brep>> breps;
    for (std::uint64_t n = in.count(8); n > 0; --n) breps.push_back(decodeOperandBrep(in.take(in.u64())));
    for (std::uint64_t n = in.count(168); n > 0; --n) {
        SolidUnionOperand operand;
        operand.identity.namespaceWord = in.u64();
        operand.identity.value = in.u64();
        const std::uint64_t bodyNamespace = in.u64();
        operand.body = BodyId(bodyNamespace, in.u64());
        std::array<double, 16> matrix;
        for (double& entry : matrix) entry = in.real();
        operand.placement = geometry::Transform3::fromMatrix(matrix);
        const std::uint64_t index = in.u64();
        if (index >= breps.size()) malformed();
        operand.brep = breps[index];
        record.operands.push_back(std::move(operand));
    }
    if (!in.atEnd()) malformed();
    return record;
}

}  // namespace morvi::topology
