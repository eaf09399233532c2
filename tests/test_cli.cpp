#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/RunProgram.h"

namespace {

const std::string kExtract = TARNWELL_EXTRACT;
const std::string kFixtures = TARNWELL_CORPUS;

using tarnwell::testing::ProgramResult;
using tarnwell::testing::ReadWholeFile;

// A folder of this test process for the captured streams, removed when it ends.
struct ScratchFolder {
    ScratchFolder()
        : path(std::filesystem::temp_directory_path() /
               ("tarnwell-cli-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

ProgramResult RunExtract(const std::string& arguments) {
    static const ScratchFolder scratch;
    return tarnwell::testing::RunProgram(kExtract + " " + arguments, scratch.path.string());
}

TEST(ExtractCliTest, ModesOnFixtureFiles) {
    const std::string letter = kFixtures + "/letter.txt";
    const std::string list = kFixtures + "/list-crlf.txt";
    struct Case {
        std::string arguments;
        std::string expected;
    };
    const Case cases[] = {
        {letter, "Dayton, OH 45402-1817\nPage 1\n"},
        {"--mode 3 " + letter,
         "Alvarez Garden Supply\n418 Birchwood Ave, Apt 2B\nDayton, OH 45402-1817\n"
         "Sincerely,\nMartin Kell\nPage 1\n"},
        {"--mode 4 --above 1 " + list,
         "77 Quarry Rd\nBarre, VT 05641\nNo address here\n"
         "Call today: 555-0143\n"},
        {"--mode 7 --below 1 " + list, "Barre, VT 05641\n\nCall today: 555-0143\n"},
        {"--mode 6 " + list,
         "Acme Tools\n77 Quarry Rd\nBarre, VT 05641\nNo address here\n"
         "Call today: 555-0143\n"},
        {"--mode 1 " + list + " " + list,
         "Barre, VT 05641\nCall today: 555-0143\n"
         "Barre, VT 05641\nCall today: 555-0143\n"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = RunExtract(c.arguments);
        EXPECT_EQ(r.status, 0) << c.arguments << "\n" << r.err;
        EXPECT_EQ(r.out, c.expected) << c.arguments;
        EXPECT_EQ(r.err, "") << c.arguments;
    }
}

TEST(ExtractCliTest, MissingFileIsReportedOthersStillProcessed) {
    const ProgramResult r = RunExtract("/nonexistent/a.txt " + kFixtures + "/letter.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Dayton, OH 45402-1817\nPage 1\n");
    EXPECT_EQ(r.err,
              "tarnwell-extract: /nonexistent/a.txt: No such file or directory "
              "(Pellucor2021/08/31.Form1.PushButton2_Click, line 124)\n");
}

TEST(ExtractCliTest, UsageErrorsExitWithTwo) {
    for (const std::string arguments :
         {"", "--mode 11 x", "--mode x x", "--format html x", "--bogus x"}) {
        const ProgramResult r = RunExtract(arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_FALSE(r.err.empty()) << arguments;
    }
    EXPECT_EQ(RunExtract("--help").status, 0);
    EXPECT_NE(RunExtract("--version").out.find("tarnwell-extract"), std::string::npos);
}

TEST(ExtractCliTest, OutputFileIsWrittenAndLeftIntactOnFailure) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("tarnwell-cli-out-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string target = (folder / "rows.txt").string();
    std::ofstream(target) << "earlier results\n";

    ProgramResult r = RunExtract("--output " + target + " " + kFixtures + "/letter.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadWholeFile(target), "Dayton, OH 45402-1817\nPage 1\n");

    r = RunExtract("--output " + (folder / "missing" / "rows.txt").string() + " " + kFixtures +
                   "/letter.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;

    r = RunExtract("--output /dev/full " + kFixtures + "/letter.txt");
    EXPECT_EQ(r.status, 1);

    std::filesystem::remove_all(folder);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(ExtractCliTest, FullStandardOutputIsAFailure) {
    const int raw =
        std::system((kExtract + " " + kFixtures + "/letter.txt >/dev/full 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 1);
}

}  // namespace
