#pragma once
// STL export: solid bodies of a document's head state tessellated, placed,
// welded into closed outward meshes, measured and written as one binary or
// ASCII file in memory. The service never touches the file system.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "application/stl/stl_export_options.h"
#include "application/stl/stl_export_report.h"
#include "application/stl/stl_mesh.h"
#include "document/records/document_ids.h"
#include "document/state/document_state_fwd.h"

namespace morvi::geometry {
class Vector3;
}
namespace morvi::display {
struct DisplayMesh;
}
namespace morvi::document {
class Document;
}

namespace morvi::application {

class DocumentProcessingObserver;

// (written, total); false stops the writer.
using StlWriteProgress = std::function<bool(std::uint64_t, std::uint64_t)>;

class StlExportService {
public:
    // --- export ---------------------------------------------------------
    // Replaces `output` only on success; refusals and failures are reports.
    // Exceptions of the assembly and the writer leave it.
    [[nodiscard]] static StlExportReport exportBodies(const document::Document& document,
                                                      const StlExportOptions& options, std::string& output,
                                                      DocumentProcessingObserver* observer);
    // What an export without a body list writes, in display order.
    [[nodiscard]] static std::vector<document::BodyId> shownSolidBodies(const document::Document& document);
    [[nodiscard]] static bool isSolidBody(const document::DocumentState& state, const document::BodyId& body);

    // --- mesh assembly --------------------------------------------------
    // Joins exactly equal positions, drops collapsed triangles, closes
    // cracks within `crackTolerance` (off when not positive), turns a closed
    // inward body outward and adds its figures to `statistics`.
    [[nodiscard]] static StlBodyMesh assembleBodyMesh(const display::DisplayMesh& mesh, StlMeshStatistics& statistics,
                                                      double crackTolerance);
    static void measureMesh(const StlBodyMesh& mesh, StlMeshStatistics& statistics);
    // Splits triangles along T-junctions; the number of triangles split.
    static std::uint64_t closeCracks(StlBodyMesh& mesh, double crackTolerance);

    // --- file writer ----------------------------------------------------
    // False when progress answered false (the output then holds the file as
    // far as written). Throws std::length_error "Binary STL cannot hold this
    // many triangles" before touching the output.
    static bool writeStl(std::span<const StlBodyMesh> meshes, StlFormat format, std::string_view name,
                         std::string& output, const StlWriteProgress& progress = {});
    // Unit right-hand normal; zero for collinear or coincident corners.
    [[nodiscard]] static geometry::Vector3 facetNormal(const geometry::Point3& a, const geometry::Point3& b,
                                                       const geometry::Point3& c);
    // Printable ASCII only; spaces become underscores in ASCII files.
    [[nodiscard]] static std::string stlName(std::string_view name, bool ascii);
    // The shortest text that reads back to the same single-precision value.
    static void appendStlNumber(std::string& output, double value);
    static void appendUint32(std::string& output, std::uint32_t value);
};

}  // namespace morvi::application
