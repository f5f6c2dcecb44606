// Numbers in expressions and their texts do not depend on the process
// locale: under a locale whose decimal point is a comma (built here with
// localedef, since test machines rarely have one installed) the evaluator
// still reads "2.5" and the formatters still write points.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/parameters/expression.h"
#include "document/parameters/quantity_format.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"

namespace morvi::document {
namespace {

class DecimalCommaLocale {
public:
    DecimalCommaLocale() {
        test::writeText(folder_ / "comma.src",
                        "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        const std::string command = "localedef -c -i '" + (folder_ / "comma.src").string() + "' -f UTF-8 '" +
                                    (folder_ / "comma").string() + "' >/dev/null 2>&1";
        (void)std::system(command.c_str());
        const char* previousPath = std::getenv("LOCPATH");
        if (previousPath) previousPath_ = previousPath;
        hadPath_ = previousPath != nullptr;
        setenv("LOCPATH", folder_.path().c_str(), 1);
        active_ = std::setlocale(LC_ALL, "comma") != nullptr;
    }
    ~DecimalCommaLocale() {
        std::setlocale(LC_ALL, "C");
        if (hadPath_)
            setenv("LOCPATH", previousPath_.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    [[nodiscard]] bool active() const { return active_; }

private:
    test::TempDir folder_;
    std::string previousPath_;
    bool hadPath_ = false;
    bool active_ = false;
};

TEST(DecimalCommaLocaleTest, ExpressionsAndTextsIgnoreTheLocale) {
    const DecimalCommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "localedef could not build a decimal-comma locale";
    char written[32];
    std::snprintf(written, sizeof written, "%.2f", 2.75);
    ASSERT_STREQ(written, "2,75");  // the C library now writes commas

    const ExpressionResult result = evaluateExpression("2.5 + 0.25 + 1e-1", {});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value, 2.85);
    EXPECT_EQ(evaluateExpression("2,5", {}).error, "Unexpected ','");
    EXPECT_EQ(formatNumber(2.75), "2.75");
    EXPECT_EQ(formatNumber(1.5e-7), "1.5e-07");
    EXPECT_EQ(formatQuantity(12.7, QuantityKind::length, geometry::LengthUnit::inches), "0.5 in");
}

}  // namespace
}  // namespace morvi::document
