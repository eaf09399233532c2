// The Debian packages of this build, made with CPack into a temporary folder and checked
// by lintian: no error and no warning. Skipped where lintian is not installed.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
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
    std::vector<std::string> lint{lintian, "--fail-on", "error,warning", "--tag-display-limit",
                                  "0"};
    std::set<std::string> made;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".deb") continue;
        lint.push_back(entry.path().string());
        const std::string name = entry.path().filename().string();
        made.insert(name.substr(0, name.find('_')));
        if (name.starts_with("python3-tarnwell_")) {
            // Byte-compiled on installation and cleaned on removal, as Debian's Python
            // packages are; the OCR data recommended, as by the command line's package.
            const std::string deb = entry.path().string();
            EXPECT_EQ(RunCommand({"/usr/bin/dpkg-deb", "-f", deb, "Recommends"}).output,
                      "tesseract-ocr-eng\n");
            EXPECT_NE(RunCommand({"/usr/bin/dpkg-deb", "-I", deb, "postinst"})
                          .output.find("py3compile -p"),
                      std::string::npos);
            EXPECT_NE(
                RunCommand({"/usr/bin/dpkg-deb", "-I", deb, "prerm"}).output.find("py3clean -p"),
                std::string::npos);
        }
    }
    EXPECT_EQ(pack.status, 0) << pack.output;
    // One package per part: the command line, the window, the Python module.
    std::istringstream expected(TARNWELL_PACKAGES);
    std::set<std::string> wanted;
    for (std::string name; expected >> name;) wanted.insert(name);
    EXPECT_EQ(made, wanted);
    if (!made.empty()) {
        const Outcome check = RunCommand(lint);
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(("\n" + check.output).find("\nW: "), std::string::npos) << check.output;
        EXPECT_EQ(("\n" + check.output).find("\nE: "), std::string::npos) << check.output;
    } else {
        ADD_FAILURE() << "no package was made\n" << pack.output;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
