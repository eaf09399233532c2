// Archives and compressed files through tarnwell-extract: their members read as a folder's
// files would be, named ARCHIVE/MEMBER; a compressed file read as its content; the members
// that cannot be read reported one by one; nothing written to disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/ExtractionRun.h"
#include "engine/OpenInput.h"
#include "engine/documents/Converters.h"
#include "tests/documents/ArchiveFixtures.h"
#include "tests/documents/DocumentFixtures.h"
#include "tests/inputs/TempTree.h"
#include "tests/support/RunProgram.h"

namespace tarnwell {
namespace {

using testing::Compressor;
using testing::Container;
using testing::MakeArchive;
using testing::ProgramResult;
using testing::ShellQuoted;
using Entries = std::vector<std::pair<std::string, std::string>>;

const std::string kPlainLetter = "Plain Co\n1 Text Rd\nAlpha, TX 75001\n";

Entries Letters() {
    return {
        {"letters/plain.txt", kPlainLetter},
        {"letters/word.docx",
         testing::MakeDocx(testing::WordParagraph("Word Co") +
                           testing::WordParagraph("4 Para Ln, Eta, CO 80006"))},
        {"letters/.hidden.txt", "Hidden, TX 75002\n"},
        {"letters/~draft.txt", "Draft, TX 75003\n"},
    };
}

class ArchiveTest : public ::testing::Test {
  protected:
    ProgramResult Extract(const std::string& arguments) {
        return testing::RunProgram(std::string(TARNWELL_EXTRACT) + " " + arguments, tree.Root());
    }
    testing::TempTree tree;
};

// The same letters in a ZIP archive and in tar archives of each compressor: the same rows,
// named by archive and member, with their line numbers in the member; hidden and ~ members
// are left as a folder leaves them, and a DOCX member is read as a document.
TEST_F(ArchiveTest, ZipAndTarArchivesAreReadMemberByMember) {
    struct Case {
        const char* name;
        Container container;
        Compressor compressor;
    };
    const std::vector<Case> cases = {
        {"letters.zip", Container::Zip, Compressor::None},
        {"letters.tar", Container::Tar, Compressor::None},
        {"letters.tar.gz", Container::Tar, Compressor::Gzip},
        {"letters.tar.bz2", Container::Tar, Compressor::Bzip2},
        {"letters.tar.xz", Container::Tar, Compressor::Xz},
        {"letters.tar.zst", Container::Tar, Compressor::Zstd},
        {"letters.tar.lz4", Container::Tar, Compressor::Lz4},
    };
    for (const Case& c : cases) {
        const std::string path =
            tree.File(c.name, MakeArchive(c.container, c.compressor, Letters()));
        for (const char* threads : {"-j 1", "-j 2"}) {
            const ProgramResult r = Extract(std::string(threads) + " -H -n --mode 2 " +
                                            ShellQuoted(path) + " " + ShellQuoted(path));
            const std::string plain = path + "/letters/plain.txt:";
            const std::string word = path + "/letters/word.docx:";
            const std::string once = plain + "2:1 Text Rd\n" + plain + "3:Alpha, TX 75001\n" +
                                     word + "1:Word Co\n" + word + "2:4 Para Ln, Eta, CO 80006\n";
            EXPECT_EQ(r.out, once + once) << c.name << " " << threads;
            EXPECT_EQ(r.err, "") << c.name;
            EXPECT_EQ(r.status, 0) << c.name;
        }
    }
}

// A compressed file is read as the file it holds, under its own name; a compressed DOCX or
// HTML page is read as that document.
TEST_F(ArchiveTest, CompressedFilesAreReadAsTheirContent) {
    const std::vector<std::pair<const char*, Compressor>> cases = {
        {"letters.txt.gz", Compressor::Gzip}, {"letters.txt.bz2", Compressor::Bzip2},
        {"letters.txt.xz", Compressor::Xz},   {"letters.txt.zst", Compressor::Zstd},
        {"letters.txt.lz4", Compressor::Lz4},
    };
    for (const auto& [name, compressor] : cases) {
        const std::string path =
            tree.File(name, MakeArchive(Container::Raw, compressor, {{"data", kPlainLetter}}));
        const ProgramResult r = Extract("-H " + ShellQuoted(path));
        EXPECT_EQ(r.out, path + ":Alpha, TX 75001\n") << name << r.err;
        EXPECT_EQ(r.status, 0) << name;
    }
    const std::string page =
        tree.File("page.html.gz",
                  MakeArchive(Container::Raw, Compressor::Gzip,
                              {{"data", "<p>Web Co<br>6 Web Ct<br>Iota,&nbsp;ID 83008</p>"}}));
    EXPECT_EQ(Extract("--mode 2 " + ShellQuoted(page)).out, "6 Web Ct\nIota, ID 83008\n");
    // The stream on standard input too.
    const std::string gz =
        tree.File("in.gz", MakeArchive(Container::Raw, Compressor::Gzip, {{"data", kPlainLetter}}));
    EXPECT_EQ(Extract("< " + ShellQuoted(gz)).out, "Alpha, TX 75001\n");
}

// What cannot be read is one report for its member, naming it; the other members are read.
// A member whose path leads out of the archive is not read (nothing is unpacked, but its
// name would mislead), and neither is an archive inside an archive inside an archive.
TEST_F(ArchiveTest, MembersThatCannotBeReadAreReportedOneByOne) {
    const std::string innermost =
        MakeArchive(Container::Tar, Compressor::Gzip, {{"deep.txt", "Deep, TX 75009\n"}});
    const std::string inner =
        MakeArchive(Container::Zip, Compressor::None,
                    {{"inner.txt", "Inner, TX 75008\n"}, {"innermost.tar.gz", innermost}});
    const std::string docx = testing::MakeDocx(testing::WordParagraph("Elm WA 98001"));
    const std::string path =
        tree.File("mixed.zip", MakeArchive(Container::Zip, Compressor::None,
                                           {{"../evil.txt", "Evil, TX 75004\n"},
                                            {"cut.docx", docx.substr(0, docx.size() / 2)},
                                            {"inner.zip", inner},
                                            {"good.txt", "Good, TX 75005\n"}}));
    const ProgramResult r = Extract("-H " + ShellQuoted(path));
    EXPECT_EQ(r.out, path + "/inner.zip/inner.txt:Inner, TX 75008\n" + path +
                         "/good.txt:Good, TX 75005\n");
    EXPECT_EQ(r.err, "tarnwell-extract: " + path + "/../evil.txt: " +
                         documents::failures::kMemberLeavesArchive + "\ntarnwell-extract: " + path +
                         "/cut.docx: damaged or truncated DOCX file\ntarnwell-extract: " + path +
                         "/inner.zip/innermost.tar.gz: " + documents::failures::kNestedTooDeeply +
                         "\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.Root()),
                            std::filesystem::directory_iterator()),
              1)
        << "nothing is unpacked beside the archive";
}

// A damaged archive is one report under its name; the members before the damage keep
// their rows.
TEST_F(ArchiveTest, ADamagedArchiveIsReportedUnderItsName) {
    std::string tar =
        MakeArchive(Container::Tar, Compressor::Gzip,
                    {{"a.txt", "First, TX 75006\n"}, {"b.txt", std::string(200000, 'x')}});
    const std::string path = tree.File("cut.tar.gz", tar.substr(0, tar.size() / 2));
    const ProgramResult r = Extract("-H " + ShellQuoted(path));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("tarnwell-extract: " + path), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(documents::failures::kDamagedArchive), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one report: " << r.err;
}

// --list-files names the members a run would read, as the rows name them; --ext chooses
// members as it chooses a folder's files.
TEST_F(ArchiveTest, ListFilesNamesTheMembers) {
    const std::string inner =
        MakeArchive(Container::Tar, Compressor::Xz, {{"x.txt", "X\n"}, {"y.csv", "Y\n"}});
    const std::string path = tree.File(
        "all.zip",
        MakeArchive(
            Container::Zip, Compressor::None,
            {{"a.txt", "A\n"}, {"b.csv", "B\n"}, {"in.tar.xz", inner}, {".hidden.txt", "H\n"}}));
    const std::string plain = tree.File("plain.txt", "P\n");
    EXPECT_EQ(Extract("--list-files " + ShellQuoted(path) + " " + ShellQuoted(plain)).out,
              path + "/a.txt\n" + path + "/b.csv\n" + path + "/in.tar.xz/x.txt\n" + path +
                  "/in.tar.xz/y.csv\n" + plain + "\n");
    // An archive among the members is chosen by its name too, as in a folder.
    EXPECT_EQ(Extract("--list-files --ext csv " + ShellQuoted(path)).out, path + "/b.csv\n");
}

// A member that inflates past the limit (the memory budget in a run) is reported as a bomb,
// not read to its end.
TEST(ArchiveInput, AMemberInflatingPastTheLimitIsABomb) {
    testing::TempTree tree;
    const std::string path = tree.File(
        "bomb.txt.xz",
        MakeArchive(Container::Raw, Compressor::Xz, {{"data", std::string(1 << 20, '\n')}}));
    InputOptions options;
    options.mostInflatedBytes = 64 << 10;
    std::unique_ptr<LineSource> source = OpenInput(path, options, [] {});
    char buffer[4096];
    EXPECT_THROW(
        {
            while (source->Read(buffer, sizeof buffer) > 0) {
            }
        },
        Failure);
}

}  // namespace
}  // namespace tarnwell
