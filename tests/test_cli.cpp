#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace {

const std::string kExtract = TARNWELL_EXTRACT;
const std::string kFixtures = TARNWELL_CORPUS;
const std::string kLetter = kFixtures + "/letter.txt";
const std::string kList = kFixtures + "/list-crlf.txt";
const std::string kOffices = kFixtures + "/offices.txt";

using tarnwell::testing::ProgramResult;
using tarnwell::testing::ReadWholeFile;
using tarnwell::testing::ShellQuoted;

// A folder of this test process for the captured streams, removed when it ends.
struct ScratchFolder {
    ScratchFolder()
        : path(std::filesystem::temp_directory_path() /
               ("tarnwell-cli-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name, const std::string& bytes) const {
        const std::string file = (path / name).string();
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    std::filesystem::path path;
};

const ScratchFolder& Scratch() {
    static const ScratchFolder scratch;
    return scratch;
}

// The program with `arguments` (shell words), standard input from /dev/null unless the
// arguments redirect it, or what `before` (a shell pipeline ending in "|") feeds it.
ProgramResult RunExtract(const std::string& arguments, const std::string& before = "") {
    return tarnwell::testing::RunProgram(before + kExtract + " " + arguments + " </dev/null",
                                         Scratch().path.string());
}
ProgramResult RunShell(const std::string& commandLine) {
    return tarnwell::testing::RunProgram(commandLine, Scratch().path.string());
}

std::string Q(const std::string& word) {
    return ShellQuoted(word);
}

struct Case {
    std::string arguments;
    std::string out;
    int status;
    std::string err = "";
};

void Check(const Case& c, const ProgramResult& r) {
    EXPECT_EQ(r.out, c.out) << c.arguments;
    EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.err;
    EXPECT_EQ(r.err, c.err) << c.arguments;
}

TEST(ExtractCliTest, ModesOnFixtureFiles) {
    const Case cases[] = {
        {kLetter, "Dayton, OH 45402-1817\nPage 1\n", 0},
        {"--mode 3 " + kLetter,
         "Alvarez Garden Supply\n418 Birchwood Ave, Apt 2B\nDayton, OH 45402-1817\n"
         "Sincerely,\nMartin Kell\nPage 1\n",
         0},
        {"--mode 4 --above 1 " + kList,
         "77 Quarry Rd\nBarre, VT 05641\nNo address here\nCall today: 555-0143\n", 0},
        {"--mode 7 --below 1 " + kList, "Barre, VT 05641\n\nCall today: 555-0143\n", 0},
        {"--mode 6 " + kList,
         "Acme Tools\n77 Quarry Rd\nBarre, VT 05641\nNo address here\nCall today: 555-0143\n", 0},
        {"--mode 1 " + kList + " " + kList,
         "Barre, VT 05641\nCall today: 555-0143\nBarre, VT 05641\nCall today: 555-0143\n", 0},
        // a repeated option takes its last value
        {"--mode 3 --mode 1 " + kLetter, "Dayton, OH 45402-1817\nPage 1\n", 0},
    };
    for (const Case& c : cases) Check(c, RunExtract(c.arguments));
}

// Where each row came from, the strict rule, the exit status and the error lines.
TEST(ExtractCliTest, ProvenanceStrictRuleAndExitStatus) {
    const std::string nul(1, '\0');
    const Case cases[] = {
        {"-n " + kOffices,
         "2:\"Main\" Building, Room 5\n4:Suite 104\n5:Cullman, AL 35055\n"
         "6:Tel 256-734-6043\n9:Albany, New York 12207-1001\n10:Page 2\n",
         0},
        {"-H --strict " + kOffices + " " + kList,
         kOffices + ":Cullman, AL 35055\n" + kOffices + ":Albany, New York 12207-1001\n" + kList +
             ":Barre, VT 05641\n",
         0},
        {"--strict -Hn --mode 3 " + kOffices,
         kOffices + ":3:205 4th Ave. NE\n" + kOffices + ":4:Suite 104\n" + kOffices +
             ":5:Cullman, AL 35055\n" + kOffices + ":7:\n" + kOffices + ":8:Caf\xe9 Annex\n" +
             kOffices + ":9:Albany, New York 12207-1001\n",
         0},
        {"-H0 " + kLetter, kLetter + nul + "Dayton, OH 45402-1817\n" + kLetter + nul + "Page 1\n",
         0},
        {"--list-files -0 " + kLetter + " -", kLetter + nul + "(standard input)" + nul, 0},
        {"--list-files " + kLetter + " -", kLetter + "\n(standard input)\n", 0},
        // no row: 1; a failure: 2, the other files still read
        {"/dev/null", "", 1},
        {"--mode 2 --strict " + kLetter + " /dev/null",
         "418 Birchwood Ave, Apt 2B\nDayton, OH 45402-1817\n", 0},
        {"/nonexistent/a.txt " + kLetter, "Dayton, OH 45402-1817\nPage 1\n", 2,
         "tarnwell-extract: /nonexistent/a.txt: No such file or directory\n"},
        {"/nonexistent/a.txt", "", 2,
         "tarnwell-extract: /nonexistent/a.txt: No such file or directory\n"},
        // a failure that repeats at every ZIP line is one line
        {"--mode 7 --below 2147483647 " + kList,
         "Barre, VT 05641\n\nNo address here\nCall today: 555-0143\nCall today: 555-0143\n", 2,
         "tarnwell-extract: " + kList + ": Overflow\n"},
    };
    for (const Case& c : cases) Check(c, RunExtract(c.arguments));
}

// A file that is clearly not text gives no rows and one notice, which does not change the
// exit status; a text with two stray NULs is read byte for byte; --raw reads everything.
TEST(ExtractCliTest, BinaryFilesAreSkippedWithOneNotice) {
    const std::string zipLine = "Dayton, OH 45402\n";
    std::string elf = std::string(
                          "\x7F"
                          "ELF\x02\x01\x01",
                          7) +
                      std::string(57, '\0') + zipLine;
    std::string noise;
    for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>((i * 7919 + 13) % 251));
    noise += "\n" + zipLine;
    const std::string strayText =
        std::string("Dear Ann,\nsee you\0 soon\n", 24) + zipLine + std::string("bye\0\n", 5);
    const std::string binary = Scratch().File("program", elf);
    const std::string random = Scratch().File("noise.bin", noise);
    const std::string stray = Scratch().File("stray.txt", strayText);
    const std::string skipped = "tarnwell-extract: " + binary + ": binary file skipped\n";
    const Case cases[] = {
        {binary + " " + kList, "Barre, VT 05641\nCall today: 555-0143\n", 0, skipped},
        {"-j 2 " + binary + " " + random + " " + kList, "Barre, VT 05641\nCall today: 555-0143\n",
         0, skipped + "tarnwell-extract: " + random + ": binary file skipped\n"},
        {binary, "", 1, skipped},
        {"--mode 2 " + stray, std::string("see you\0 soon\n", 14) + zipLine, 0},
        {"--raw " + binary, elf, 0},
        {"-H --format records " + binary, "file,line,zip,city,state,zip5,street,address\r\n", 1,
         skipped},
    };
    for (const Case& c : cases) Check(c, RunExtract(c.arguments));
    // From standard input too.
    const ProgramResult piped = RunShell("cat " + Q(binary) + " | " + kExtract);
    EXPECT_EQ(piped.out, "");
    EXPECT_EQ(piped.err, "tarnwell-extract: (standard input): binary file skipped\n");
    EXPECT_EQ(piped.status, 1);
}

// A folder of the tree that cannot be listed is one line and a failed run; the rest of
// the tree is read.
TEST(ExtractCliTest, AFolderThatCannotBeListedIsReported) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const std::filesystem::path tree = Scratch().path / "unlistable";
    std::filesystem::create_directories(tree / "closed");
    std::ofstream(tree / "a.txt") << "1 A St, Elm WA 98001\n";
    std::filesystem::permissions(tree / "closed", std::filesystem::perms::none);
    const ProgramResult r = RunExtract(Q(tree.string()));
    std::filesystem::permissions(tree / "closed", std::filesystem::perms::owner_all);
    EXPECT_EQ(r.out, "1 A St, Elm WA 98001\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tarnwell-extract: " + (tree / "closed").string() +
                         ": cannot list this folder: Permission denied\n");
    std::filesystem::remove_all(tree);
}

// An input that is where the rows go is skipped with one line, the rest of the run goes
// on: appended to itself, written into the folder being read (read alone or in batches),
// or the previous --output of the same run.
TEST(ExtractCliTest, AnInputThatIsAlsoTheOutputIsSkipped) {
    const std::filesystem::path folder = Scratch().path / "self";
    std::filesystem::create_directories(folder);
    const std::string row = "1 A St, Elm WA 98001\n";
    const std::string input = (folder / "a.txt").string();
    const std::string out = (folder / "out.txt").string();
    const std::string skipped = ": input file is also the output\n";
    for (const char* threads : {"1", "2"}) {
        SCOPED_TRACE(threads);
        std::ofstream(input) << row;
        std::filesystem::remove(out);

        // Each command in parentheses: the redirection that captures its output for the
        // test comes after it and would otherwise take the place of the one tested.
        ProgramResult r =
            RunShell("(" + kExtract + " -j " + threads + " " + Q(input) + " >> " + Q(input) + ")");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "tarnwell-extract: " + input + skipped);
        EXPECT_EQ(ReadWholeFile(input), row);

        r = RunShell("(" + kExtract + " -j " + threads + " --output /dev/stdout " + Q(input) +
                     " >> " + Q(input) + ")");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(ReadWholeFile(input), row);

        r = RunShell("(" + kExtract + " -j " + threads + " " + Q(folder.string()) + " > " + Q(out) +
                     ")");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "tarnwell-extract: " + out + skipped);
        EXPECT_EQ(ReadWholeFile(out), row);

        for (int again = 0; again < 2; ++again) {
            r = RunShell(kExtract + " -j " + threads + " --output " + Q(out) + " " +
                         Q(folder.string()) + " </dev/null");
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "tarnwell-extract: " + out + skipped);
            EXPECT_EQ(ReadWholeFile(out), row);
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(ExtractCliTest, StandardInputPipesAndDevices) {
    const std::string list = ReadWholeFile(kList);
    const std::string fed = "cat " + Q(kList) + " | ";
    const struct {
        std::string before;
        std::string arguments;
        std::string out;
    } cases[] = {
        {fed, "", "Barre, VT 05641\nCall today: 555-0143\n"},
        {fed, "-H -", "(standard input):Barre, VT 05641\n(standard input):Call today: 555-0143\n"},
        {fed, "-Hn " + Q(kLetter) + " -",
         kLetter + ":8:Dayton, OH 45402-1817\n" + kLetter + ":12:Page 1\n" +
             "(standard input):3:Barre, VT 05641\n(standard input):6:Call today: 555-0143\n"},
        {fed, "-H /dev/stdin", "/dev/stdin:Barre, VT 05641\n/dev/stdin:Call today: 555-0143\n"},
    };
    for (const auto& c : cases) {
        const ProgramResult r = RunShell(c.before + kExtract + " " + c.arguments);
        EXPECT_EQ(r.out, c.out) << c.arguments;
        EXPECT_EQ(r.status, 0) << c.arguments << "\n" << r.err;
    }
    // A named pipe is read to its end once its writer comes.
    const std::string fifo = (Scratch().path / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ProgramResult piped =
        RunShell("(cat " + Q(kList) + " >" + Q(fifo) + " &) ; " + kExtract + " -n " + Q(fifo));
    EXPECT_EQ(piped.out, "3:Barre, VT 05641\n6:Call today: 555-0143\n");
    EXPECT_EQ(piped.status, 0) << piped.err;
    std::filesystem::remove(fifo);
}

// Usage errors: one line that starts with the program's name, nothing read, status 2.
TEST(ExtractCliTest, UsageErrorsExitWithTwo) {
    const std::string letter = " " + kLetter;
    for (const std::string& arguments : std::vector<std::string>{"--mode 11" + letter,
                                                                 "--mode x" + letter,
                                                                 "--format html" + letter,
                                                                 "--bogus" + letter,
                                                                 "--above abc" + letter,
                                                                 "--above ''" + letter,
                                                                 "--below 3000000000" + letter,
                                                                 "--mode 4 --above 1e10" + letter,
                                                                 "--mode",
                                                                 "-l --count" + letter,
                                                                 "-L --format jsonl" + letter,
                                                                 "--count --list-files" + letter,
                                                                 "--label ''" + letter,
                                                                 "--glob ''" + letter,
                                                                 "--files-from - -",
                                                                 "--below -1" + letter,
                                                                 "-H --no-filename" + letter,
                                                                 "-m -1" + letter,
                                                                 "-q --output x.txt" + letter,
                                                                 "-q --count" + letter}) {
        const ProgramResult r = RunExtract(arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_EQ(r.out, "") << arguments;
        EXPECT_EQ(r.err.rfind("tarnwell-extract: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(RunExtract("--help").status, 0);
    EXPECT_EQ(RunExtract("-V").out, "tarnwell-extract " TARNWELL_VERSION "\n");
}

// The options for large batches: lists of files, names per file, counts, globs, labels.
TEST(ExtractCliTest, BatchOptions) {
    const std::string nul(1, '\0');
    const std::filesystem::path tree = Scratch().path / "batch";
    for (const char* name : {"a.txt", "b.md", "drafts/c.txt", "sub/d.txt", "sub/e.bak"}) {
        std::filesystem::create_directories((tree / name).parent_path());
        std::ofstream(tree / name) << "Salem, OR 97301\n";
    }
    const std::string t = tree.string() + "/";
    const std::string list =
        Scratch().File("names.txt", kLetter + "\n\n/dev/null\n" + kList + "\n");
    const std::string list0 = Scratch().File("names0.txt", kLetter + nul + kList + nul);
    const Case cases[] = {
        {"-l " + kLetter + " /dev/null " + kList, kLetter + "\n" + kList + "\n", 0},
        {"--files-with-addresses -0 " + kLetter, kLetter + nul, 0},
        {"-L " + kLetter + " /dev/null", "/dev/null\n", 0},
        // a file that cannot be read is reported, not listed as one without an address
        {"-L /nonexistent/a.txt /dev/null", "/dev/null\n", 2,
         "tarnwell-extract: /nonexistent/a.txt: No such file or directory\n"},
        {"--count --mode 3 " + kLetter + " /dev/null", kLetter + ":6\n/dev/null:0\n", 0},
        {"--count --mode 3 " + kLetter, "6\n", 0},
        {"--output - " + kLetter, "Dayton, OH 45402-1817\nPage 1\n", 0},
        // names one a line (empty lines skipped), or NUL-ended with -0, after the PATHs
        {"-H --files-from " + Q(list) + " " + kOffices + " --strict",
         kOffices + ":Cullman, AL 35055\n" + kOffices + ":Albany, New York 12207-1001\n" + kLetter +
             ":Dayton, OH 45402-1817\n" + kList + ":Barre, VT 05641\n",
         0},
        {"-l -0 --files-from " + Q(list0), kLetter + nul + kList + nul, 0},
        {"--files-from " + Q((Scratch().path / "absent").string()), "", 2,
         "tarnwell-extract: " + (Scratch().path / "absent").string() +
             ": No such file or directory\n"},
        // globs include by name or path below the folder; !globs leave files and folders out
        {"--list-files --glob '*.txt' " + Q(t),
         t + "a.txt\n" + t + "drafts/c.txt\n" + t + "sub/d.txt\n", 0},
        {"--list-files --glob '*.txt' --glob '!drafts' " + Q(t), t + "a.txt\n" + t + "sub/d.txt\n",
         0},
        {"--list-files --glob '!*.bak' --glob '!a.*' " + Q(t),
         t + "b.md\n" + t + "drafts/c.txt\n" + t + "sub/d.txt\n", 0},
        {"--list-files --glob 'sub/*' --ext txt " + Q(t), t + "sub/d.txt\n", 0},
    };
    for (const Case& c : cases) Check(c, RunExtract(c.arguments));

    // Standard input under a label, and a list of files on standard input.
    const ProgramResult labelled =
        RunShell("cat " + Q(kList) + " | " + kExtract + " --label list.txt -Hn --format jsonl -");
    EXPECT_EQ(labelled.out,
              "{\"file\": \"list.txt\", \"line\": 3, \"block\": 1, \"text\": \"Barre, VT 05641\"}\n"
              "{\"file\": \"list.txt\", \"line\": 6, \"block\": 2, \"text\": \"Call today: "
              "555-0143\"}\n");
    const ProgramResult found = RunShell("find " + Q(t) + " -name '*.txt' -print0 | sort -z | " +
                                         kExtract + " --files-from - -0 --count");
    EXPECT_EQ(found.out, t + "a.txt" + nul + "1\n" + t + "drafts/c.txt" + nul + "1\n" + t +
                             "sub/d.txt" + nul + "1\n");
    EXPECT_EQ(found.status, 0) << found.err;

    // --stats: one line on standard error at the end, after any failure.
    const ProgramResult stats =
        RunExtract("--stats --mode 3 --glob '!*.bak' " + Q(t) + " /nonexistent/a.txt " + kLetter);
    EXPECT_EQ(stats.status, 2);
    EXPECT_TRUE(std::regex_match(
        stats.err,
        std::regex("tarnwell-extract: /nonexistent/a.txt: No such file or directory\n"
                   "tarnwell-extract: 5 files read, 1 failed, 1 skipped; 10 rows in 6 groups; "
                   "[0-9]+\\.[0-9]{2} s\n")))
        << stats.err;
}

// What grep and ripgrep users expect of the same options, one case a line.
TEST(ExtractCliTest, GrepConventions) {
    const std::filesystem::path tree = Scratch().path / "grep";
    const auto file = [&tree](const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories((tree / name).parent_path());
        std::ofstream(tree / name, std::ios::binary) << bytes;
        return (tree / name).string();
    };
    const std::string a = file("a.txt", "Salem, OR 97301\n\nBarre, VT 05641\n");
    for (const char* name : {"docs/top.md", "docs/sub/n.md", "docs/sub/deep/m.md", "docs/x.txt"}) {
        file(name, "Austin, TX 78701\n");
    }
    const std::string docs = (tree / "docs").string();
    const std::string d = docs + "/";
    const std::string crlf = file("names-crlf.txt", a + "\r\n" + d + "top.md\r\n");
    const std::string above =
        "tarnwell-extract: --above: not a count of lines (0 or more): -3 "
        "(see tarnwell-extract --help)\n";
    const std::string missing = "tarnwell-extract: /nonexistent: No such file or directory\n";
    const Case cases[] = {
        // --count: the number alone for one file, NAME:N for several or a folder
        {"--count " + a, "2\n", 0},
        {"--count " + a + " /dev/null", a + ":2\n/dev/null:0\n", 0},
        {"--count --glob '*.txt' " + docs, d + "x.txt:1\n", 0},
        {"--count -H " + a, a + ":2\n", 0},
        {"--count --no-filename " + a + " /dev/null", "2\n0\n", 0},
        {"--no-filename -n " + a + " " + a,
         "1:Salem, OR 97301\n3:Barre, VT 05641\n"
         "1:Salem, OR 97301\n3:Barre, VT 05641\n",
         0},
        // --glob: ** spans folders; a !pattern with a / leaves that folder out
        {"--list-files --glob '**/*.md' " + docs,
         d + "top.md\n" + d + "sub/n.md\n" + d + "sub/deep/m.md\n", 0},
        {"--list-files --glob 'sub/**' " + docs, d + "sub/n.md\n" + d + "sub/deep/m.md\n", 0},
        {"--list-files --glob '!sub/deep' --ext md " + docs, d + "top.md\n" + d + "sub/n.md\n", 0},
        {"--list-files --glob '!**/deep/*' --ext md " + docs, d + "top.md\n" + d + "sub/n.md\n", 0},
        // --ext with or without its dot
        {"--list-files --ext .txt " + docs, d + "x.txt\n", 0},
        {"--list-files --ext txt " + docs, d + "x.txt\n", 0},
        // a count of lines below zero is a usage error, not an empty result
        {"--mode 4 --above -3 " + a, "", 2, above},
        // -q: nothing written; the first row gives 0, even after a failure
        {"-q " + a, "", 0},
        {"-q /dev/null", "", 1},
        {"-q -j 1 /nonexistent " + a, "", 0, missing},
        {"-q -j 2 /dev/null " + a, "", 0},
        // -s: failures not written, still status 2
        {"-s /nonexistent " + a, "Salem, OR 97301\nBarre, VT 05641\n", 2},
        {"-q -s /nonexistent", "", 2},
        // -m N: the first N groups of each file
        {"-m 1 " + a + " " + a, "Salem, OR 97301\nSalem, OR 97301\n", 0},
        {"--max-count 1 --mode 10 " + a, "Salem, OR 97301\n\nBarre, VT 05641\n", 0},
        {"-m 0 " + a, "", 1},
        {"-m 1 --count " + a, "1\n", 0},
        // a list of names written with CR LF
        {"-H --files-from " + Q(crlf),
         a + ":Salem, OR 97301\n" + a + ":Barre, VT 05641\n" + d + "top.md:Austin, TX 78701\n", 0},
    };
    for (const Case& c : cases) Check(c, RunExtract(c.arguments));

    // --stats counts what is written, in the singular for one.
    const ProgramResult one = RunExtract("--stats -m 1 " + a);
    EXPECT_TRUE(std::regex_match(
        one.err, std::regex("tarnwell-extract: 1 file read, 0 failed, 0 skipped; 1 row in 1 "
                            "group; [0-9]+\\.[0-9]{2} s\n")))
        << one.err;
    const ProgramResult folded = RunExtract("--stats --unique " + docs);
    EXPECT_NE(folded.err.find(" 4 files read, 0 failed, 0 skipped; 1 row in 1 group; "),
              std::string::npos)
        << folded.err;
}

// Symbolic links in a folder's tree are left out unless --follow, which reads each file once.
TEST(ExtractCliTest, SymbolicLinksInFoldersAreNotFollowedUnlessAsked) {
    const std::filesystem::path tree = Scratch().path / "links";
    std::filesystem::create_directories(tree / "real");
    std::ofstream(tree / "real" / "a.txt") << "Salem, OR 97301\n";
    std::filesystem::create_directory_symlink("real", tree / "a-link");
    std::filesystem::create_symlink("real/a.txt", tree / "b-link.txt");
    std::filesystem::create_directory_symlink("..", tree / "real" / "up");  // a loop
    const std::string t = tree.string() + "/";
    const Case cases[] = {
        {"--list-files " + Q(t), t + "real/a.txt\n", 0},
        {"-H " + Q(t), t + "real/a.txt:Salem, OR 97301\n", 0},
        {"--count --follow " + Q(t), t + "b-link.txt:1\n", 0},
        // a link named on the command line is read
        {"-H " + Q(t + "b-link.txt"), t + "b-link.txt:Salem, OR 97301\n", 0},
    };
    for (const Case& c : cases) Check(c, RunExtract(c.arguments));
}

// --spreadsheet-safe: cells a spreadsheet would run as formulas start with a '.
TEST(ExtractCliTest, SpreadsheetSafeCellsStartWithAQuote) {
    const std::string f = Scratch().File("formulas.txt", "@cmd\n+1 Main St\n=Town, OR 97301\n");
    const Case cases[] = {
        {"--mode 3 --format csv --spreadsheet-safe " + f,
         "'@cmd,\r\n'+1 Main St,\r\n'=Town, OR 97301\r\n", 0},
        {"--mode 3 --format csv " + f, "@cmd,\r\n+1 Main St,\r\n=Town, OR 97301\r\n", 0},
        {"--mode 3 --format records --spreadsheet-safe " + f,
         "file,line,zip,city,state,zip5,street,address\r\n" + f +
             ",3,97301,Town,OR,97301,,\"'@cmd\n+1 Main St\n=Town, OR 97301\"\r\n",
         0},
    };
    for (const Case& c : cases) Check(c, RunExtract(c.arguments));
}

// With no PATH and a terminal for standard input, there is nothing to read: say how.
TEST(ExtractCliTest, NoPathOnATerminalIsAUsageError) {
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) GTEST_SKIP() << "no pseudo-terminal here";
    if (child == 0) {
        ::execl(kExtract.c_str(), kExtract.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(master);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(text.rfind("tarnwell-extract: no PATH given", 0), 0u) << text;
    EXPECT_NE(text.find(" - "), std::string::npos) << text;
}

TEST(ExtractCliTest, OutputFileIsWrittenAndLeftIntactOnFailure) {
    const std::string target = Scratch().File("rows.txt", "earlier results\n");
    ProgramResult r = RunExtract("--output " + target + " " + kLetter);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadWholeFile(target), "Dayton, OH 45402-1817\nPage 1\n");

    r = RunExtract("--output " + (Scratch().path / "missing" / "rows.txt").string() + " " +
                   kLetter);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;

    r = RunExtract("--output /dev/full " + kLetter);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tarnwell-extract: /dev/full: No space left on device\n");
}

TEST(ExtractCliTest, FullStandardOutputIsAFailure) {
    const ProgramResult r = RunShell("(" + kExtract + " " + kLetter + " >/dev/full)");
    EXPECT_EQ(r.status, 2);
}

// A real reader's view of the two machine-readable formats: Python's json and csv.
class ExtractParsedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(TARNWELL_PYTHON).empty()) GTEST_SKIP() << "python3 is not installed";
        // Quotes, a backslash, a TAB, a control character, Windows-1252 text and UTF-8.
        input = Scratch().File("hard.txt",
                               "Att: \"Rosa\" Alvarez\\Kell\tx\x01\n"
                               "Caf\xe9 \x93Le Coin\x94, 5 Main St\n"
                               "Dayton, OH 45402\n"
                               "\n"
                               "M\xc3\xbcller, Apt 2\n"
                               "Albany, new york 12207-1001\n");
    }
    // Runs the extraction into a file, then `script` of Python over that file.
    ProgramResult Parse(const std::string& arguments, const std::string& script) {
        const std::string out = (Scratch().path / "parsed-input").string();
        const ProgramResult r = RunExtract(arguments + " --output " + Q(out) + " " + Q(input));
        EXPECT_EQ(r.status, 0) << r.err;
        raw = ReadWholeFile(out);
        return RunShell(std::string(TARNWELL_PYTHON) + " -c " + Q(script) + " " + Q(out));
    }
    std::string input;
    std::string raw;
};

TEST_F(ExtractParsedTest, JsonLinesRoundTrip) {
    const ProgramResult parsed = Parse("--strict --mode 2 --format jsonl", R"(
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    row = json.loads(line)
    keys = ["file", "line", "block", "text"]
    parts = ["street", "city", "state", "zip", "zip5"]
    assert list(row) in (keys, keys + parts), list(row)
    print(json.dumps([row["line"], row["block"], row["text"]] + [row[k] for k in parts if k in row]))
)");
    EXPECT_EQ(parsed.err, "");
    // A strict run: the ZIP row of each block carries the parts of its address.
    EXPECT_EQ(parsed.out,
              "[2, 1, \"Caf\\u00e9 \\u201cLe Coin\\u201d, 5 Main St\"]\n"
              "[3, 1, \"Dayton, OH 45402\", \"5 Main St\", \"Dayton\", \"OH\", \"45402\", "
              "\"45402\"]\n"
              "[5, 2, \"M\\u00fcller, Apt 2\"]\n"
              "[6, 2, \"Albany, new york 12207-1001\", \"\", \"Albany\", \"NY\", \"12207-1001\", "
              "\"12207\"]\n");
    const ProgramResult whole = Parse("--mode 3 --format jsonl", R"(
import json, sys
print([json.loads(line)["text"] for line in open(sys.argv[1], encoding="utf-8")][0])
)");
    EXPECT_EQ(whole.out, "Att: \"Rosa\" Alvarez\\Kell\tx\x01\n");
    EXPECT_EQ(raw.substr(0, raw.find('\n') + 1),
              "{\"file\": " + std::string("\"") + input +
                  "\", \"line\": 1, \"block\": 1, "
                  "\"text\": \"Att: \\\"Rosa\\\" Alvarez\\\\Kell\\tx\\u0001\"}\n");
}

TEST_F(ExtractParsedTest, RecordsRoundTrip) {
    const ProgramResult parsed = Parse("--mode 3 --strict --format records", R"(
import csv, json, sys
with open(sys.argv[1], encoding="utf-8", newline="") as f:
    print(json.dumps(list(csv.reader(f))))
)");
    EXPECT_EQ(parsed.err, "");
    const std::string file = "\"" + input + "\"";
    EXPECT_EQ(parsed.out,
              "[[\"file\", \"line\", \"zip\", \"city\", \"state\", \"zip5\", \"street\", "
              "\"address\"], [" +
                  file +
                  ", \"3\", \"45402\", \"Dayton\", \"OH\", \"45402\", \"5 Main St\", \"Att: "
                  "\\\"Rosa\\\" "
                  "Alvarez\\\\Kell\\tx\\u0001\\n"
                  "Caf\\u00e9 \\u201cLe Coin\\u201d, 5 Main St\\nDayton, OH 45402\"], [" +
                  file +
                  ", \"6\", \"12207-1001\", \"Albany\", \"NY\", \"12207\", \"\", "
                  "\"\\nM\\u00fcller, Apt "
                  "2\\nAlbany, new "
                  "york 12207-1001\"]]\n");
    // Records end in CR LF; inside a field the rows are joined with LF alone.
    EXPECT_EQ(raw.rfind("file,line,zip,city,state,zip5,street,address\r\n", 0), 0u);
    const std::string end = "\nAlbany, new york 12207-1001\"\r\n";
    ASSERT_GE(raw.size(), end.size());
    EXPECT_EQ(raw.substr(raw.size() - end.size()), end);
}

// The records' parts: city, state (its USPS code), the ZIP code's first five digits and
// the street, where the strict rule reads the ZIP line; empty for a line only the default
// rule takes.
TEST(ExtractCliTest, RecordsColumnsHoldTheCityStateZip5AndStreet) {
    const std::string letters = Scratch().File("parts.txt",
                                               "Chicago, Il 60601 USA\n"
                                               "1044 Lake Shore Boulevard, Evanston, 60202\n"
                                               "DALLAS, TEXAS 752011234\n"
                                               "Page 3\n");
    const std::string head = "file,line,zip,city,state,zip5,street,address\r\n";
    const std::string chicago =
        letters + ",1,60601,Chicago,IL,60601,,\"Chicago, Il 60601 USA\"\r\n";
    const std::string evanston = letters +
                                 ",2,60202,Evanston,,60202,1044 Lake Shore Boulevard,\"1044 Lake "
                                 "Shore Boulevard, Evanston, 60202\"\r\n";
    const std::string dallas =
        letters + ",3,752011234,DALLAS,TX,75201,,\"DALLAS, TEXAS 752011234\"\r\n";
    // Blocks over several lines: the street and its unit line above, the city above a ZIP
    // code alone on its line.
    const std::string blocks = Scratch().File("blocks.txt",
                                              "Jane Doe\n"
                                              "500 Oak Ave\n"
                                              "Apt. 4B\n"
                                              "Springfield, IL 62704\n"
                                              "\n"
                                              "51 Franklin Street, Fifth Floor\n"
                                              "Boston, MA\n"
                                              "02110-1301 USA\n");
    const Case cases[] = {
        {"--strict --format records " + letters, head + chicago + evanston + dallas, 0},
        {"--format records " + letters, head + evanston + dallas + letters + ",4,3,,,,,Page 3\r\n",
         0},
        {"--strict --mode 5 --format records " + blocks,
         head + blocks +
             ",4,62704,Springfield,IL,62704,\"500 Oak Ave, Apt. 4B\",\"Jane Doe\n500 Oak Ave\nApt. "
             "4B\nSpringfield, IL 62704\"\r\n" +
             blocks +
             ",8,02110-1301,Boston,MA,02110,\"51 Franklin Street, Fifth Floor\",\"\n51 Franklin "
             "Street, Fifth Floor\nBoston, MA\n02110-1301 USA\"\r\n",
         0},
    };
    for (const Case& c : cases) Check(c, RunExtract(c.arguments));
}

// --unique keeps the first group of each address across the files of the run, in every
// format, with one thread or several.
TEST(ExtractCliTest, UniqueFoldsTheSameLetterheadAcrossFiles) {
    const std::string first = Scratch().File("first.txt",
                                             "Acme Tools, Inc.\n12 Main St.\nDayton, OH 45402\n\n"
                                             "Dear Jane,\nJane Roe\nBarre, VT 05641\n");
    const std::string second =
        Scratch().File("second.txt",
                       "ACME TOOLS INC\n12  MAIN ST\nDAYTON, OH 45402-1817\n\n"
                       "Thanks.\nNew Client\nAustin, TX 78701\n");
    const std::string files = " " + first + " " + second;
    const std::string rows =
        "Acme Tools, Inc.\n12 Main St.\nDayton, OH 45402\nDear Jane,\nJane Roe\nBarre, VT 05641\n"
        "Thanks.\nNew Client\nAustin, TX 78701\n";
    for (const std::string threads : {"-j 1 ", "-j 2 "}) {
        const Case cases[] = {
            {threads + "--unique --mode 3" + files, rows, 0},
            {threads + "--unique --strict --mode 3 -n" + files,
             "1:Acme Tools, Inc.\n2:12 Main St.\n3:Dayton, OH 45402\n5:Dear Jane,\n6:Jane Roe\n"
             "7:Barre, VT 05641\n5:Thanks.\n6:New Client\n7:Austin, TX 78701\n",
             0},
            {threads + "--unique --mode 3 --format records" + files,
             "file,line,zip,city,state,zip5,street,address\r\n" + first +
                 ",3,45402,Dayton,OH,45402,12 Main St.,\"Acme Tools, Inc.\n12 Main St.\nDayton, "
                 "OH 45402\"\r\n" +
                 first +
                 ",7,05641,Barre,VT,05641,,\"Dear Jane,\nJane Roe\nBarre, VT 05641\"\r\n" +
                 second +
                 ",7,78701,Austin,TX,78701,,\"Thanks.\nNew Client\nAustin, TX 78701\"\r\n",
             0},
        };
        for (const Case& c : cases) Check(c, RunExtract(c.arguments));
        // Without --unique, both letterheads.
        EXPECT_EQ(RunExtract(threads + "--mode 1" + files).out,
                  "Dayton, OH 45402\nBarre, VT 05641\nDAYTON, OH 45402-1817\nAustin, TX 78701\n");
    }
    const ProgramResult json = RunExtract("--unique -j 2 --mode 1 --format jsonl" + files);
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 3) << json.out;
    EXPECT_NE(json.out.find("\"block\": 3, \"text\": \"Austin, TX 78701\""), std::string::npos)
        << json.out;
}

#if !defined(__SANITIZE_ADDRESS__)  // its shadow memory does not fit under the limit
// The addresses --unique keeps may take half the memory budget (a budget of 183 MiB under
// a limit of 244 MiB): a run with more ends with one report at the same group however many threads
// read its files, the rows before that group written, and --stats counts them alike.
TEST(ExtractCliTest, UniquePastItsMemoryEndsTheRunAtTheSameGroupOnAnyThreadCount) {
    std::string files;
    for (int f = 0; f < 4; ++f) {
        std::string text;
        for (int i = f * 300000; i < (f + 1) * 300000; ++i) {
            text += "Town" + std::to_string(i) + ", IL 62704\n";
        }
        files += " " + Scratch().File("towns" + std::to_string(f) + ".txt", text);
    }
    const std::regex seconds("; [0-9.]+ s\n$");
    std::vector<ProgramResult> runs;
    for (const std::string threads : {"1", "2"}) {
        const ProgramResult r = RunShell("ulimit -v 250000; " + std::string(kExtract) +
                                         " --unique --stats -j " + threads + files);
        EXPECT_EQ(r.status, 2) << threads;
        const std::size_t line = r.err.find('\n');
        ASSERT_NE(line, std::string::npos) << r.err;
        EXPECT_TRUE(r.err.substr(0, line).ends_with(
            ": Out of memory: --unique cannot keep more different addresses within the "
            "memory budget"))
            << r.err;
        const std::size_t rows =
            static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
        EXPECT_GT(rows, 200000u) << threads;
        EXPECT_LT(rows, 1200000u) << threads;
        EXPECT_NE(
            r.err.find(" " + std::to_string(rows) + " rows in " + std::to_string(rows) + " groups"),
            std::string::npos)
            << r.err;
        runs.push_back(r);
    }
    EXPECT_EQ(std::regex_replace(runs[0].err, seconds, ""),
              std::regex_replace(runs[1].err, seconds, ""));
    EXPECT_TRUE(runs[0].out == runs[1].out);
}
#endif

// The README's way of scaling out, run locally: GNU parallel over a generated folder gives
// the rows of one direct run, each file's rows in one piece.
TEST(ExtractScaleOutTest, ParallelJobsGiveTheRowsOfOneRun) {
    const std::string parallel = TARNWELL_PARALLEL;
    if (parallel.empty()) GTEST_SKIP() << "GNU parallel is not installed";
    const std::filesystem::path folder = Scratch().path / "letters";
    for (int i = 0; i < 60; ++i) {
        std::ostringstream letter;
        letter << "Dear customer " << i << ",\nPage " << i % 3 + 1 << "\n";
        for (int k = 0; k <= i % 4; ++k) {
            letter << "Office " << k << "\n"
                   << 100 + i << " Elm St\nSalem, OR 973" << 10 + k << "\n\n";
        }
        std::filesystem::create_directories(folder / std::to_string(i % 5));
        std::ofstream(folder / std::to_string(i % 5) / ("letter" + std::to_string(i) + ".txt"))
            << letter.str();
    }
    const std::string common = " -H --format jsonl --mode 2 ";
    const ProgramResult direct = RunExtract(common + Q(folder.string()));
    ASSERT_EQ(direct.status, 0) << direct.err;
    const ProgramResult split =
        RunShell("find " + Q(folder.string()) + " -type f -print0 | " + parallel +
                 " --will-cite -0 -j 2 -n 7 " + kExtract + common);
    ASSERT_EQ(split.status, 0) << split.err;

    // Block numbers count per job; without them the rows are the same.
    const auto rowsOf = [](const std::string& text) {
        const std::regex block("\"block\": [0-9]+, ");
        std::vector<std::string> rows;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            rows.push_back(std::regex_replace(line, block, ""));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    EXPECT_GT(rowsOf(direct.out).size(), 200u);
    EXPECT_EQ(rowsOf(split.out), rowsOf(direct.out));
}

}  // namespace
