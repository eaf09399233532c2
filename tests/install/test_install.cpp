// The installed tree: this build installed into a temporary prefix with `cmake --install`.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef TARNWELL_WITH_WINDOW
#include "inputs/Samples.h"
#include "platform/qt/QtSettingsStore.h"
#endif

#include "tests/support/RunArgv.h"

namespace {

namespace fs = std::filesystem;

using Outcome = tarnwell::testing::CapturedRun;
using tarnwell::testing::RunArgv;

// Runs a program with extra environment variables ("NAME=value"), standard output captured.
Outcome RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                   bool withStandardError = false) {
    // Passes straight to RunArgv; withStandardError also captures standard error into the output.
    return RunArgv(argv, env, withStandardError);
}

// Reads the whole file as bytes. A missing file leaves the stream failed, so the result is an
// empty string rather than an exception.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sorted names of the regular files in the source tree's Samples folder, used as the expected
// installed samples.
std::vector<std::string> SampleNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(TARNWELL_SOURCE_DIR) / "Samples")) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Suite-wide fixture that installs the build once into a fresh temporary folder shared by every
// test and removes that folder after the last test.
class InstalledTree : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "tarnwell-install-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of pattern in place, so pattern names the created folder
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        const Outcome install = RunProgram({TARNWELL_CMAKE, "--install", TARNWELL_BUILD_DIR,
                                            "--prefix", (root_ / "usr").string()});
        // An ASSERT in SetUpTestSuite only ends that function; the tests still run. SetUp
        // therefore checks for the prefix folder and skips each test when the install did not
        // create it.
        ASSERT_EQ(install.status, 0) << install.output;
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        // Uses the error_code overload so a failed removal does not throw during teardown.
        fs::remove_all(root_, ignored);
    }
    void SetUp() override {
        if (!fs::is_directory(Prefix())) GTEST_SKIP() << "the install failed";
    }

    static fs::path Prefix() { return root_ / "usr"; }
    // An inline static member, so the path is defined here and shared by the static suite hooks
    // and every test.
    static inline fs::path root_;
};

// Every listed file must exist as a regular file. The window's program, desktop files, icons in
// each size and samples are added to the list only in builds with the window.
TEST_F(InstalledTree, HoldsTheProgramsAndTheirFiles) {
    std::vector<std::string> expected = {"bin/tarnwell-extract",
                                         "share/man/man1/tarnwell-extract.1.gz",
                                         "share/doc/tarnwell/copyright",
                                         "share/doc/tarnwell/changelog.Debian.gz",
                                         "share/bash-completion/completions/tarnwell-extract",
                                         "share/zsh/vendor-completions/_tarnwell-extract",
                                         "share/fish/vendor_completions.d/tarnwell-extract.fish",
                                         "lib/tarnwell/converters/libtarnwell-pdf.so",
                                         "lib/tarnwell/converters/libtarnwell-office.so",
                                         "lib/tarnwell/converters/libtarnwell-html.so",
                                         "lib/tarnwell/converters/libtarnwell-email.so",
                                         "lib/tarnwell/converters/libtarnwell-archives.so",
                                         "lib/tarnwell/converters/libtarnwell-ocr.so"};
#ifdef TARNWELL_WITH_WINDOW
    for (const char* path :
         {"bin/tarnwell", "share/applications/tarnwell.desktop", "share/man/man1/tarnwell.1.gz",
          "share/metainfo/example.quenbry.tarnwell.metainfo.xml", "share/tarnwell/HAND-M.CUR",
          "share/tarnwell/x/o.cjs", "share/icons/hicolor/scalable/apps/tarnwell.svg"}) {
        expected.push_back(path);
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        expected.push_back("share/icons/hicolor/" + folder + "/apps/tarnwell.png");
    }
    for (const std::string& name : SampleNames())
        expected.push_back("share/tarnwell/Samples/" + name);
#endif
    for (const std::string& path : expected) {
        EXPECT_TRUE(fs::is_regular_file(Prefix() / path)) << path;
    }
    // Each program that exists must be executable. bin/tarnwell is absent in builds without the
    // window, so it is checked only when present.
    for (const char* program : {"bin/tarnwell-extract", "bin/tarnwell"}) {
        if (fs::exists(Prefix() / program)) {
            EXPECT_EQ(::access((Prefix() / program).c_str(), X_OK), 0) << program;
        }
    }
}

// The version line must match exactly, and a plain-text sample run in mode 1 must produce some
// output, all from the installed copy rather than the build folder.
TEST_F(InstalledTree, ExtractRunsFromThePrefix) {
    const std::string program = (Prefix() / "bin/tarnwell-extract").string();
    const Outcome version = RunProgram({program, "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "tarnwell-extract " TARNWELL_VERSION "\n");

    const std::string sample = std::string(TARNWELL_SOURCE_DIR) + "/Samples/customer-list.txt";
    const Outcome rows = RunProgram({program, "--mode", "1", sample});
    EXPECT_EQ(rows.status, 0);
    EXPECT_NE(rows.output, "");

    // Documents are read by the converters installed beside the program.
    const std::string pdf =
        std::string(TARNWELL_SOURCE_DIR) + "/tests/fixtures/documents/letter.pdf";
    const Outcome text = RunProgram({program, "--mode", "1", pdf});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.output, "Springfield, IL 62701\nPO Box 77, Dover, DE 19901\n");
}

// The installed bash completion offers the formats and modes after their options, and
// every long option of the help after "--".
TEST_F(InstalledTree, BashCompletionOffersOptionsFormatsAndModes) {
    const fs::path script = Prefix() / "share/bash-completion/completions/tarnwell-extract";
    // Sources the script in a fresh bash and sets COMP_WORDS and COMP_CWORD as bash would for the
    // cursor at index. It then calls the completion function and prints COMPREPLY separated by
    // spaces. The script path reaches bash as $0.
    const auto complete = [&](const std::string& words, int index) {
        return RunProgram({"/bin/bash", "-c",
                           "source \"$0\"; COMP_WORDS=(" + words +
                               "); COMP_CWORD=" + std::to_string(index) +
                               "; _tarnwell_extract; echo \"${COMPREPLY[*]}\"",
                           script.string()});
    };
    EXPECT_EQ(complete("tarnwell-extract --format ''", 2).output,
              "rows jsonl records text csv clipboard\n");
    // The words are split as "--mode", "=", "1" with the cursor on "1", so only the modes that
    // start with "1" are offered: "1" and "10".
    EXPECT_EQ(complete("tarnwell-extract --mode = 1", 3).output, "1 10\n");
    // Padding the list with spaces at both ends lets each option be searched as " --name ", so one
    // option cannot match inside a longer one.
    std::string options = " " + complete("tarnwell-extract --", 1).output;
    options.back() = ' ';  // the newline of echo
    const Outcome help = RunProgram({(Prefix() / "bin/tarnwell-extract").string(), "--help"});
    // Each match is a long option found anywhere in the help text; the whole match, dashes
    // included, is looked up among the completions.
    const std::regex option("--([a-z][a-z-]*)");
    for (std::sregex_iterator it(help.output.begin(), help.output.end(), option), end; it != end;
         ++it) {
        EXPECT_NE(options.find(" " + (*it)[0].str() + " "), std::string::npos) << (*it)[0];
    }
}

// Decompresses the page, checks that the quoted version matches this build, and checks that every
// long option from --help appears in roff form.
TEST_F(InstalledTree, ManualPageDocumentsEveryOptionOfTheHelp) {
    const fs::path page = Prefix() / "share/man/man1/tarnwell-extract.1.gz";
    const Outcome text = RunProgram({"/bin/gzip", "-dc", page.string()});
    ASSERT_EQ(text.status, 0);
    EXPECT_NE(text.output.find("\"Tarnwell " TARNWELL_VERSION "\""), std::string::npos)
        << "the .TH line names another version";

    const Outcome help = RunProgram({(Prefix() / "bin/tarnwell-extract").string(), "--help"});
    ASSERT_EQ(help.status, 0);
    const std::regex option("--([a-z][a-z-]*)");
    std::set<std::string> options;
    for (std::sregex_iterator it(help.output.begin(), help.output.end(), option), end; it != end;
         ++it) {
        options.insert((*it)[1]);
    }
    // Requiring at least two options guards against the pattern matching nothing, which would let
    // the loop below pass without checking anything.
    EXPECT_GE(options.size(), 2u);
    for (const std::string& name : options) {
        // roff spells each hyphen of an option as "\-"
        const std::string spelled = "\\-\\-" + std::regex_replace(name, std::regex("-"), "\\-");
        EXPECT_NE(text.output.find(spelled), std::string::npos) << "--" << name;
    }
}

// The licence in Debian's machine-readable form, matching the repository's LICENSE.
TEST_F(InstalledTree, CopyrightIsTheMitLicenceInDebianForm) {
    // rfind with position 0 can match only at the start, so comparing the result with 0 tests that
    // the file begins with the Format line.
    const std::string copyright = ReadFile(Prefix() / "share/doc/tarnwell/copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/"
                              "copyright-format/1.0/\n",
                              0),
              0u);
    EXPECT_NE(copyright.find("\nCopyright: 2026 Quenbry\n"), std::string::npos);
    EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted"), std::string::npos);
    const std::string licence = ReadFile(fs::path(TARNWELL_SOURCE_DIR) / "LICENSE");
    EXPECT_NE(licence.find("Copyright (c) 2026 Quenbry"), std::string::npos);
    const std::string readme = ReadFile(fs::path(TARNWELL_SOURCE_DIR) / "README.md");
    EXPECT_NE(readme.find("SPDX-License-Identifier: MIT"), std::string::npos);

    // The changelog's first entry must name this version with the Debian revision "-1".
    const Outcome changelog = RunProgram(
        {"/bin/gzip", "-dc", (Prefix() / "share/doc/tarnwell/changelog.Debian.gz").string()});
    ASSERT_EQ(changelog.status, 0);
    EXPECT_EQ(changelog.output.rfind("tarnwell (" TARNWELL_VERSION "-1) ", 0), 0u);
}

#ifdef TARNWELL_WITH_WINDOW

// Both programs have a manual page of their own version; tarnwell's documents its options.
TEST_F(InstalledTree, WindowManualPageNamesItsOptions) {
    // Checks the .TH header names the page TARNWELL in section 1 with this build's version, and
    // that --help, --version and FOLDER appear in roff spelling.
    const Outcome text =
        RunProgram({"/bin/gzip", "-dc", (Prefix() / "share/man/man1/tarnwell.1.gz").string()});
    ASSERT_EQ(text.status, 0);
    EXPECT_NE(text.output.find(".TH TARNWELL 1 "), std::string::npos);
    EXPECT_NE(text.output.find("\"Tarnwell " TARNWELL_VERSION "\""), std::string::npos);
    for (const char* option : {"\\-\\-help", "\\-\\-version", "FOLDER"}) {
        EXPECT_NE(text.output.find(option), std::string::npos) << option;
    }
}

// --help and --version answer on a terminal without any display.
TEST_F(InstalledTree, WindowAnswersHelpAndVersionWithoutADisplay) {
    // Emptying DISPLAY and WAYLAND_DISPLAY while forcing the xcb platform leaves no display to
    // connect to, so success shows these options are answered without one.
    const std::string program = (Prefix() / "bin/tarnwell").string();
    const std::vector<std::string> headless = {
        "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"};
    const Outcome version = RunProgram({program, "--version"}, headless);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "tarnwell " TARNWELL_VERSION "\n");
    const Outcome help = RunProgram({program, "--help"}, headless);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("[FILE|FOLDER...]"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("--version"), std::string::npos);
    const Outcome shortVersion = RunProgram({program, "-V"}, headless);
    EXPECT_EQ(shortVersion.status, 0);
    EXPECT_EQ(shortVersion.output, version.output);
    // A usage error is one without a display too: the message, the usage, status 2. The
    // toolkit's own options are no usage error.
    for (const char* wrongOption : {"--no-such-option", "-x"}) {
        const Outcome wrong =
            RunProgram({program, wrongOption, "-style", "fusion"}, headless, true);
        EXPECT_EQ(wrong.status, 2) << wrongOption;
        EXPECT_EQ(wrong.output.rfind("tarnwell: Unknown option", 0), 0u) << wrong.output;
        EXPECT_NE(wrong.output.find("[FILE|FOLDER...]"), std::string::npos) << wrong.output;
    }
    // The same usage error under the offscreen platform, where no display is needed, also ends
    // with status 2.
    const Outcome wrong = RunProgram({program, "--no-such-option"}, {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(wrong.status, 2);
}

// What software centres read: valid AppStream metadata naming the installed desktop entry.
TEST_F(InstalledTree, MetainfoIsValidAndLaunchesTheDesktopEntry) {
    // The required elements are checked in the text first. appstreamcli then runs in pedantic mode
    // without network access, but only when its path was found; an empty path skips it.
    const fs::path metainfo = Prefix() / "share/metainfo/example.quenbry.tarnwell.metainfo.xml";
    const std::string text = ReadFile(metainfo);
    for (const char* element :
         {"<id>example.quenbry.tarnwell</id>", "<name>Tarnwell</name>", "<summary>",
          "<description>", "<screenshot type=\"default\">", "<content_rating type=\"oars-1.1\"",
          "<project_license>MIT</project_license>",
          "<launchable type=\"desktop-id\">tarnwell.desktop</launchable>"}) {
        EXPECT_NE(text.find(element), std::string::npos) << element;
    }
    EXPECT_TRUE(fs::is_regular_file(Prefix() / "share/applications/tarnwell.desktop"));
    const std::string validator = TARNWELL_APPSTREAMCLI;
    if (validator.empty()) GTEST_SKIP() << "appstreamcli is not installed";
    const Outcome check =
        RunProgram({validator, "validate", "--pedantic", "--no-net", metainfo.string()});
    EXPECT_EQ(check.status, 0) << check.output;
}

// The entry is validated when the validator exists. Its Exec program must be installed in bin and
// its Icon must name an installed SVG. The skip comes last, so every other check still counts when
// the validator is missing.
TEST_F(InstalledTree, DesktopEntryIsValidAndNamesInstalledFiles) {
    const fs::path entry = Prefix() / "share/applications/tarnwell.desktop";
    const std::string validator = TARNWELL_DESKTOP_FILE_VALIDATE;
    if (!validator.empty()) {
        const Outcome check = RunProgram({validator, entry.string()});
        EXPECT_EQ(check.status, 0) << check.output;
    }
    const std::string text = ReadFile(entry);
    std::smatch exec;
    std::smatch icon;
    ASSERT_TRUE(std::regex_search(text, exec, std::regex("\nExec=([^ \n]+)")));
    ASSERT_TRUE(std::regex_search(text, icon, std::regex("\nIcon=([^\n]+)")));
    EXPECT_TRUE(fs::is_regular_file(Prefix() / "bin" / exec[1].str()));
    // A file manager's "Open With" hands over the chosen files.
    EXPECT_NE(text.find("\nExec=tarnwell %F\n"), std::string::npos);
    EXPECT_NE(text.find("\nMimeType=text/plain;"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(Prefix() / "share/icons/hicolor/scalable/apps" /
                                    (icon[1].str() + ".svg")));
    if (validator.empty()) GTEST_SKIP() << "desktop-file-validate is not installed";
}

// A yielder that does nothing, for unscrambling the record outside any program loop.
class NoYield : public tarnwell::Yielder {
  public:
    void Yield() override {}
};

// The installed window records the Samples of share/tarnwell at its first start, so
// "Load Sample/Example Files" finds them.
TEST_F(InstalledTree, WindowRecordsItsInstalledSamples) {
    const fs::path config = root_ / "config";
    const fs::path store = config / "Quenbry/Tarnwell.conf";
    const std::string configEnv = "XDG_CONFIG_HOME=" + config.string();
    const std::string homeEnv = "HOME=" + root_.string();
    // The window runs in a forked child with its own config home and HOME, so its first-start
    // store lands under root_, and the offscreen platform lets it start without a display.
    // _exit(127) runs only if execl fails, so the child never continues into the parent's test
    // code.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::putenv(const_cast<char*>(configEnv.c_str()));
        ::putenv(const_cast<char*>(homeEnv.c_str()));
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string program = (Prefix() / "bin/tarnwell").string();
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // The start-up writes the whole store before the window shows; Text2 is its last key.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 50 ms for up to 30 seconds. A store that does not exist yet reads as empty, so
    // the loop simply keeps waiting until the file appears.
    while (ReadFile(store).find("Text2=") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int status = 0;
    // WNOHANG returns 0 while the child is still running; a window that exited by itself fails the
    // test. Either way the child is then killed and reaped.
    const bool stillRunning = ::waitpid(pid, &status, WNOHANG) == 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(stillRunning) << "the window ended by itself";

    // Reads the store through the same settings class the window uses, so the Snapshot value comes
    // back as the window stored it.
    tarnwell::platform::qt::QtSettingsStore settings(QString::fromStdString(store.string()));
    const std::optional<std::string> snapshot = settings.Read("Snapshot");
    ASSERT_TRUE(snapshot.has_value()) << "nothing recorded in " << store;
    NoYield yielder;
    std::string recorded = tarnwell::UnscrambleText(*snapshot, tarnwell::kSampleKey, yielder);
    std::vector<std::string> paths;
    // Splits the record on '|' and sorts the parts, because the record is in listing order, which
    // can differ from the plain sort that SampleNames uses.
    std::stringstream parts(recorded);
    for (std::string part; std::getline(parts, part, '|');) paths.push_back(part);
    std::sort(paths.begin(), paths.end());

    std::vector<std::string> expected;
    // weakly_canonical resolves symbolic links in the prefix, so the expected paths are written in
    // their resolved form.
    const fs::path samples = fs::weakly_canonical(Prefix() / "share/tarnwell/Samples");
    for (const std::string& name : SampleNames()) expected.push_back((samples / name).string());
    EXPECT_EQ(paths, expected);
}

#endif

}  // namespace
