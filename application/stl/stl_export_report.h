#pragma once
// The answer of an STL export: a coded failure, or the bodies written with
// their mesh figures and warnings.

#include <string>
#include <vector>

#include "application/stl/stl_mesh.h"
#include "document/records/document_ids.h"

namespace morvi::application {

struct StlExportReport {
    bool succeeded = false;
    bool cancelled = false;
    std::string code;
    std::string message;
    std::vector<document::BodyId> bodies;  // file order
    StlMeshStatistics statistics;
    std::vector<std::string> warnings;

    [[nodiscard]] static StlExportReport failure(std::string code, std::string message);
    // The failure "operation_cancelled" with `cancelled` set.
    [[nodiscard]] static StlExportReport cancellation();
};

}  // namespace morvi::application
