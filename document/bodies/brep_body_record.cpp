#include "document/bodies/brep_body_record.h"

namespace morvi::document {

bool operator==(const BrepBodyRecord&, const BrepBodyRecord&) = default;

}  // namespace morvi::document
