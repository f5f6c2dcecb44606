// Helpers of the semantic resolution tests (see ap242_files.h), no tests
// themselves.

#include "tests/step/support/ap242_files.h"

#include <gtest/gtest.h>

namespace morvi::step::test {

std::string fileWithSchema(std::string_view schemaEntry, std::string_view data) {
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('t','',(''),(''),'','','');\n"
           "FILE_SCHEMA(('" +
           std::string(schemaEntry) + "'));\nENDSEC;\nDATA;\n" + std::string(data) + "ENDSEC;\nEND-ISO-10303-21;\n";
}

std::string baseProductData() {
    return "#1=APPLICATION_CONTEXT('mechanical design');\n"
           "#2=PRODUCT_CONTEXT('',#1,'mechanical');\n"
           "#3=PRODUCT('P-1','Bracket','',(#2));\n"
           "#4=PRODUCT_DEFINITION_FORMATION('','',#3);\n"
           "#5=PRODUCT_DEFINITION_CONTEXT('part definition',#1,'design');\n"
           "#6=PRODUCT_DEFINITION('design','',#4,#5);\n"
           "#7=PRODUCT_DEFINITION_SHAPE('','',#6);\n"
           "#8=SHAPE_DEFINITION_REPRESENTATION(#7,#20);\n"
           "#10=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
           "#11=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
           "#12=(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT());\n"
           "#13=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#10,'distance_accuracy_value','');\n"
           "#14=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#13))"
           "GLOBAL_UNIT_ASSIGNED_CONTEXT((#10,#11,#12))REPRESENTATION_CONTEXT('',''));\n"
           "#20=ADVANCED_BREP_SHAPE_REPRESENTATION('',(#30),#14);\n"
           "#30=MANIFOLD_SOLID_BREP('',#31);\n"
           "#31=CLOSED_SHELL('',());\n";
}

std::string baseAp214ProductData() {
    return baseProductData() +
           "#9=APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#1);\n";
}

std::string baseAp203ProductData() {
    return baseProductData() +
           "#9=APPLICATION_PROTOCOL_DEFINITION('international standard','config_control_design',1994,#1);\n";
}

std::string replacedOnce(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "the fixture holds no " << from;
        return text;
    }
    return text.replace(at, from.size(), to);
}

}  // namespace morvi::step::test
