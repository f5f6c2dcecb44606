#include "topology/blends/blend_failure.h"

namespace morvi::topology::edge_blend_detail {

void throwBlendFailure(const char* code, const char* message) { throw BlendFailure(code, message); }

}  // namespace morvi::topology::edge_blend_detail
