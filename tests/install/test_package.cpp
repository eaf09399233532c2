// The Debian package of this build, made with CPack into a temporary folder and checked by
// lintian: no error and no warning. Skipped where lintian is not installed.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string output;  // standard output and standard error together
};

Outcome RunCommand(const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    Outcome outcome;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        outcome.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        outcome.status = WEXITSTATUS(status);
    }
    return outcome;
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
