// The Debian package of this build, made with CPack into a temporary folder and checked by
// lintian: no error and no warning. Skipped where lintian is not installed.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunArgv.h"

namespace {

namespace fs = std::filesystem;

using Outcome = tarnwell::testing::CapturedRun;

// Runs a program, its standard output and standard error captured together.
Outcome RunCommand(const std::vector<std::string>& argv) {
    return tarnwell::testing::RunArgv(argv, {}, true);
}

TEST(Package, LintianFindsNoErrorAndNoWarning) {
    const std::string lintian = TARNWELL_LINTIAN;
    if (lintian.empty()) GTEST_SKIP() << "lintian is not installed (scripts/install-deps)";

    std::string pattern = (fs::temp_directory_path() / "tarnwell-package-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const Outcome pack = RunCommand({TARNWELL_CPACK, "-G", "DEB", "-B", folder.string(), "--config",
                                     std::string(TARNWELL_BUILD_DIR) + "/CPackConfig.cmake"});
    fs::path package;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".deb") package = entry.path();
    }
    EXPECT_EQ(pack.status, 0) << pack.output;
    if (!package.empty()) {
        const Outcome check = RunCommand(
            {lintian, "--fail-on", "error,warning", "--tag-display-limit", "0", package.string()});
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(("\n" + check.output).find("\nW: "), std::string::npos) << check.output;
        EXPECT_EQ(("\n" + check.output).find("\nE: "), std::string::npos) << check.output;
    } else {
        ADD_FAILURE() << "no package was made";
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
