#include "topology/blends/edge_blend_request.h"

namespace morvi::topology {

void setEdgeBlendVersionSwitches(EdgeBlendRequest& request, std::uint32_t version) {
    request.gateV2 = version >= 2;
    request.gateV3 = version >= 3;
    request.gateV4 = version >= 4;
    request.gateV5 = version >= 5;
    request.gateV6 = version >= 6;
    request.gateV7 = version >= 7;
    request.gateV8 = version >= 8;
    request.gateV9a = request.gateV9b = request.gateV9c = request.gateV9d = request.gateV9e = request.gateV9f =
        request.gateV9g = version >= 9;
    request.gateV11a = request.gateV11b = version >= 11;
    request.gateV12 = version >= 12;
    request.gateV12Fillet = request.kind == EdgeBlendKind::Fillet && version >= 12;
    request.gateV14 = version >= 14;
    request.gateV15a = request.gateV15b = request.gateV15c = request.gateV15d = version >= 15;
    request.gateV13 = version >= 13;
}

}  // namespace morvi::topology
