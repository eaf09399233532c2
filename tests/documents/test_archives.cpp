// Archives and compressed files through tarnwell-extract: their members read as a folder's
// files would be, named ARCHIVE/MEMBER; a compressed file read as its content; the members
// that cannot be read reported one by one; nothing written to disk.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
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

// A run's host that has documents opened on a thread of their own, or not.
class RunHost : public ExtractionHost, public ErrorReporter {
  public:
    explicit RunHost(bool aside) : aside_(aside), mode_(3, "5", "5") {}
    int InputCount() override { return static_cast<int>(inputs.size()); }
    std::string InputItem(int position) override { return inputs.at(position - 1); }
    void SetProgressValue(double) override {}
    void SetProgressText(const std::string&) override {}
    void SetBusyPointer(bool) override {}
    void Yield() override {}
    void AppendRow(std::string_view row) override { rows.emplace_back(row); }
    bool IsOption6Selected() override { return false; }
    ModeSource& Modes() override { return mode_; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    ErrorReporter& Reporter() override { return *this; }
    void Report(const ErrorReportEntry& entry) override {
        reports.push_back(entry.description + " @" + std::to_string(entry.line));
    }
    bool ConvertsAside() const override { return aside_; }

    std::vector<std::string> inputs, rows, messages, reports;

  private:
    bool aside_;
    FixedModeSource mode_;
};

// Documents, and an archive's members, opened on a thread of their own (as the window has
// them) give the rows, reports and final message they give on the run's own thread.
TEST_F(ArchiveTest, DocumentsAndMembersOpenedAsideReadAlike) {
    const std::string pdf =
        testing::MakePdf({{"PDF Co", "3 Page St", "Delta, NV 89004"}, {"Zeta, AZ 85005"}});
    Entries entries = Letters();
    entries.emplace_back("letters/letter.pdf", pdf);
    entries.emplace_back("letters/cut.pdf", "%PDF-1.4\ncut short");
    const std::vector<std::string> inputs = {
        tree.File("a.pdf", pdf),
        tree.File("letters.tar.gz", MakeArchive(Container::Tar, Compressor::Gzip, entries)),
        tree.File("cut.pdf", "%PDF-1.4\ncut short"), tree.File("plain.txt", kPlainLetter)};
    RunHost here(false), aside(true);
    for (RunHost* host : {&here, &aside}) {
        host->inputs = inputs;
        ExtractionRun run(*host);
        run.PushButton2_Click();
    }
    EXPECT_EQ(aside.rows, here.rows);
    EXPECT_EQ(aside.reports, here.reports);
    EXPECT_EQ(aside.messages, here.messages);
    EXPECT_EQ(std::count(aside.rows.begin(), aside.rows.end(), "Delta, NV 89004"), 2);
    EXPECT_EQ(aside.reports.size(), 2u);
}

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
    // A compressed DOCX file is the document, not a ZIP archive of its parts.
    const std::string docx = tree.File(
        "letter.docx.gz",
        MakeArchive(
            Container::Raw, Compressor::Gzip,
            {{"data", testing::MakeDocx(testing::WordParagraph("Word Co") +
                                        testing::WordParagraph("4 Para Ln, Eta, CO 80006"))}}));
    const ProgramResult word = Extract("-H " + ShellQuoted(docx));
    EXPECT_EQ(word.out, docx + ":4 Para Ln, Eta, CO 80006\n") << word.err;
    EXPECT_EQ(word.status, 0);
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

// A compressed stream cut inside its own header, which libarchive passes through as the
// bytes it is, is a damaged stream: one report, and those bytes are not opened again.
TEST_F(ArchiveTest, AStreamCutInsideItsHeaderEnds) {
    const std::string path = tree.File("cut.gz", std::string("\x1f\x8b\x08\x1b", 4));
    const ProgramResult r = Extract("-H " + ShellQuoted(path));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "tarnwell-extract: " + path + ": " + documents::failures::kDamagedArchive + "\n");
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

// Members whose names are not ASCII are read under their names in UTF-8: by the ZIP's
// UTF-8 flag, else in the DOS code page (CP437) as archivers write them.
TEST_F(ArchiveTest, MemberNamesBeyondAsciiAreRead) {
    const std::string letter = "Cafe Co\nParis, TX 75460\n";
    const std::string brief = "Brief\nMunich, ND 58001\n";
    const struct {
        const char* name;
        bool utf8Flag;
        std::string cafe, mueller;  // the names' bytes in the archive
    } cases[] = {
        {"utf8.zip", true, "caf\xC3\xA9.txt", "M\xC3\xBCller/brief.txt"},
        {"cp437.zip", false, "caf\x82.txt", "M\x81ller/brief.txt"},
    };
    for (const auto& c : cases) {
        const std::string path = tree.File(
            c.name, testing::MakeStoredZip({{c.cafe, letter}, {c.mueller, brief}}, c.utf8Flag));
        const ProgramResult r = Extract("-H " + ShellQuoted(path));
        EXPECT_EQ(r.out, path + "/caf\xC3\xA9.txt:Paris, TX 75460\n" + path +
                             "/M\xC3\xBCller/brief.txt:Munich, ND 58001\n")
            << c.name << r.err;
        EXPECT_EQ(r.status, 0) << c.name;
    }
}

// A valid archive or compressed file that holds no regular file gives no rows and no
// report: the run's status is that of a run without rows.
TEST_F(ArchiveTest, ArchivesWithoutMembersGiveNoRows) {
    const std::string letter = tree.File("letter.txt", kPlainLetter);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"folders.tar", MakeArchive(Container::Tar, Compressor::None, {{"a/", ""}, {"a/b/", ""}})},
        {"empty.tar.gz", MakeArchive(Container::Tar, Compressor::Gzip, {})},
        {"zeros.gz",
         MakeArchive(Container::Raw, Compressor::Gzip, {{"data", std::string(65536, '\0')}})},
        {"empty.gz", MakeArchive(Container::Raw, Compressor::Gzip, {{"data", ""}})},
    };
    for (const auto& c : cases) {
        const std::string path = tree.File(c.name, c.bytes);
        const ProgramResult r = Extract("-H " + ShellQuoted(path));
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(Extract("--count " + ShellQuoted(path) + " " + ShellQuoted(letter)).out,
                  path + ":0\n" + letter + ":1\n")
            << c.name;
    }
}

// An archive is the files it holds: --count, -L and --stats count its members, not the
// archive as one more file without rows.
TEST_F(ArchiveTest, SummariesCountTheMembersNotTheArchive) {
    const std::string path =
        tree.File("two.zip", MakeArchive(Container::Zip, Compressor::None,
                                         {{"a.txt", kPlainLetter}, {"b.txt", "No address\n"}}));
    EXPECT_EQ(Extract("--count " + ShellQuoted(path)).out,
              path + "/a.txt:1\n" + path + "/b.txt:0\n");
    EXPECT_EQ(Extract("-L " + ShellQuoted(path)).out, path + "/b.txt\n");
    const ProgramResult stats = Extract("--stats " + ShellQuoted(path));
    EXPECT_NE(stats.err.find(" 2 files read, 0 failed"), std::string::npos) << stats.err;
}

// The members of an archive on standard input go by the input's name: its label when given.
TEST_F(ArchiveTest, MembersOfAnArchiveOnStandardInputAreNamedLikeIt) {
    const std::string path = tree.File(
        "in.tar", MakeArchive(Container::Tar, Compressor::None, {{"a.txt", kPlainLetter}}));
    EXPECT_EQ(Extract("-H - < " + ShellQuoted(path)).out,
              "(standard input)/a.txt:Alpha, TX 75001\n");
    EXPECT_EQ(Extract("-H --label mail - < " + ShellQuoted(path)).out,
              "mail/a.txt:Alpha, TX 75001\n");
}

// Each compression around a file counts as a level of nesting: a gzip file in a gzip file
// is read, one more level is refused as an archive in an archive in an archive is.
TEST_F(ArchiveTest, CompressionsCountAsNesting) {
    std::string bytes = kPlainLetter;
    for (int level = 1; level <= 3; ++level) {
        bytes = MakeArchive(Container::Raw, Compressor::Gzip, {{"data", bytes}});
        const std::string path = tree.File("letter" + std::to_string(level) + ".gz", bytes);
        const ProgramResult r = Extract(ShellQuoted(path));
        if (level < 3) {
            EXPECT_EQ(r.out, "Alpha, TX 75001\n") << level;
            EXPECT_EQ(r.status, 0) << level;
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "tarnwell-extract: " + path + ": " +
                                 documents::failures::kNestedTooDeeply + "\n");
            EXPECT_EQ(r.status, 2);
        }
    }
}

// The members of a ZIP archive together may inflate to some hundred times its size: past
// that the archive is a bomb, reported once, and its remaining members are not read. The
// members before keep their rows.
TEST_F(ArchiveTest, AnArchiveInflatingFarPastItsSizeIsABomb) {
    Entries entries = {{"first.txt", kPlainLetter}};
    for (int i = 0; i < 100; ++i) {
        entries.emplace_back("blank" + std::to_string(i) + ".txt", std::string(1 << 20, '\n'));
    }
    const std::string path =
        tree.File("bomb.zip", MakeArchive(Container::Zip, Compressor::None, entries));
    ASSERT_LT(testing::ReadWholeFile(path).size(), std::size_t(1) << 20);
    const ProgramResult r = Extract("-H " + ShellQuoted(path));
    EXPECT_EQ(r.out, path + "/first.txt:Alpha, TX 75001\n");
    EXPECT_NE(r.err.find(documents::failures::kArchiveInflatesTooMuch), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one report: " << r.err;
    EXPECT_EQ(r.status, 2);
}

// A ZIP archive whose `count` members overlap: each member's compressed data quotes the
// local headers of the members after it (in stored blocks) and ends in the same deflated
// kernel, `kernel` newlines after an address line. A few kilobytes stand for `count` times
// the kernel.
std::string OverlappingZip(int count, std::size_t kernel) {
    const auto little = [](std::uint32_t n, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(n >> (8 * i));
        return out;
    };
    const std::string text = "Alpha, TX 75001\n" + std::string(kernel, '\n');
    std::string deflated(compressBound(static_cast<uLong>(text.size())), '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);  // raw deflate, as ZIP holds
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(deflated.data());
    z.avail_out = static_cast<uInt>(deflated.size());
    deflate(&z, Z_FINISH);
    deflated.resize(z.total_out);
    deflateEnd(&z);
    // From the last member back: member i holds the headers of the members after it, then
    // the kernel's text.
    std::vector<std::string> headers(static_cast<std::size_t>(count));
    std::vector<std::uint32_t> crcs(headers.size()), sizes(headers.size()), packed(headers.size());
    uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    std::size_t size = text.size();
    std::size_t compressed = deflated.size();
    std::string after;  // the headers after the current member
    for (int i = count - 1; i >= 0; --i) {
        const auto k = static_cast<std::size_t>(i);
        const std::string name = "m" + std::to_string(100000 + i) + ".txt";
        crcs[k] = static_cast<std::uint32_t>(crc);
        sizes[k] = static_cast<std::uint32_t>(size);
        packed[k] = static_cast<std::uint32_t>(compressed);
        headers[k] = little(0x04034b50, 4) + little(20, 2) + little(0, 2) + little(8, 2) +
                     little(0, 4) + little(crcs[k], 4) + little(packed[k], 4) +
                     little(sizes[k], 4) + little(static_cast<std::uint32_t>(name.size()), 2) +
                     little(0, 2) + name;
        after = headers[k] + after;
        crc =
            crc32(0, reinterpret_cast<const Bytef*>(after.data()), static_cast<uInt>(after.size()));
        crc = crc32_combine(
            crc,
            crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())),
            static_cast<z_off_t>(text.size()));
        size += headers[k].size();
        compressed += 5 + headers[k].size();
    }
    std::string zip;
    std::string directory;
    for (std::size_t k = 0; k < headers.size(); ++k) {
        const std::string name = headers[k].substr(30);
        directory += little(0x02014b50, 4) + little(20, 2) + little(20, 2) + little(0, 2) +
                     little(8, 2) + little(0, 4) + little(crcs[k], 4) + little(packed[k], 4) +
                     little(sizes[k], 4) + little(static_cast<std::uint32_t>(name.size()), 2) +
                     little(0, 2) + little(0, 2) + little(0, 2) + little(0, 2) + little(0, 4) +
                     little(static_cast<std::uint32_t>(zip.size()), 4) + name;
        zip += headers[k];
        if (k + 1 < headers.size()) {  // a stored block, not the last, quoting the next header
            const auto length = static_cast<std::uint32_t>(headers[k + 1].size());
            zip += '\0' + little(length, 2) + little(length ^ 0xFFFF, 2);
        }
    }
    zip += deflated;
    const auto entries = static_cast<std::uint32_t>(count);
    return zip + directory + little(0x06054b50, 4) + little(0, 4) + little(entries, 2) +
           little(entries, 2) + little(static_cast<std::uint32_t>(directory.size()), 4) +
           little(static_cast<std::uint32_t>(zip.size()), 4) + little(0, 2);
}

// An overlapping ZIP bomb (two hundred members sharing one kernel: 6 GiB from some 50 KB)
// is stopped by the limit on what the archive's members inflate to together: one report
// of it, the members after it not read. Each member read before it holds the next member's
// header, a ZIP archive that cannot be read, and is told so once.
TEST_F(ArchiveTest, AnOverlappingZipBombStopsAtTheArchivesLimit) {
    const std::string bomb = OverlappingZip(200, std::size_t(32) << 20);
    ASSERT_LT(bomb.size(), std::size_t(100) << 10);
    const std::string path = tree.File("overlap.zip", bomb);
    const ProgramResult r = Extract("--stats " + ShellQuoted(path));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2);
    const std::string limit = documents::failures::kArchiveInflatesTooMuch;
    const std::size_t at = r.err.find(limit);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(limit, at + 1), std::string::npos) << r.err;
    EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 4) << r.err;
    EXPECT_NE(r.err.find("0 files read, 2 failed"), std::string::npos) << r.err;
}

// The other kind of overlap, every entry of the central directory pointing at the same
// member (two thousand entries, 4 MiB each): libarchive reads each member's place once, so
// the member is read once.
TEST_F(ArchiveTest, EntriesSharingOneMemberReadItOnce) {
    const std::string zip = OverlappingZip(1, std::size_t(4) << 20);
    const std::size_t directory = zip.find("PK\x01\x02");
    const std::size_t end = zip.find("PK\x05\x06");
    const std::string entry = zip.substr(directory, end - directory);
    std::string entries;
    for (int i = 0; i < 2000; ++i) entries += entry;
    const auto little = [](std::uint32_t n, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(n >> (8 * i));
        return out;
    };
    const std::string path = tree.File(
        "shared.zip", zip.substr(0, directory) + entries + little(0x06054b50, 4) + little(0, 4) +
                          little(2000, 2) + little(2000, 2) +
                          little(static_cast<std::uint32_t>(entries.size()), 4) +
                          little(static_cast<std::uint32_t>(directory), 4) + little(0, 2));
    const ProgramResult r = Extract("-H " + ShellQuoted(path));
    EXPECT_EQ(r.out, path + "/m100000.txt:Alpha, TX 75001\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// A member that is a damaged ZIP archive is one report, naming the member of it that could
// not be read: the archive failing after that member is the same damage. The other
// members are read.
TEST_F(ArchiveTest, ADamagedArchiveInsideAnArchiveIsOneReport) {
    const std::string broken = OverlappingZip(3, 4096).substr(0, 120);
    const std::string path =
        tree.File("outer.zip", MakeArchive(Container::Zip, Compressor::None,
                                           {{"inner.zip", broken}, {"a.txt", kPlainLetter}}));
    const ProgramResult r = Extract("-H " + ShellQuoted(path));
    EXPECT_EQ(r.out, path + "/a.txt:Alpha, TX 75001\n");
    EXPECT_EQ(r.err.rfind("tarnwell-extract: " + path + "/inner.zip/m100000.txt: ", 0), 0u)
        << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one report: " << r.err;
    EXPECT_EQ(r.status, 2);
}

#if !defined(__SANITIZE_ADDRESS__)  // its shadow memory does not fit under the limit
// A compressed text is read as a stream, whatever its size and ratio: it holds little
// memory, so it is no bomb, even past the memory budget (256 MiB under this limit).
TEST_F(ArchiveTest, ACompressedTextLargerThanTheBudgetStreams) {
    const std::string line = "Some text of a letter with no address in it at all\n";
    std::string block;
    while (block.size() < (std::size_t(1) << 20)) block += line;
    std::string text;
    text.reserve(block.size() * 280 + line.size());
    for (int i = 0; i < 280; ++i) text += block;
    text += "Alpha, TX 75001\n";
    const std::string path =
        tree.File("big.txt.lz4", MakeArchive(Container::Raw, Compressor::Lz4, {{"data", text}}));
    text = {};
    const ProgramResult r = testing::RunProgram(
        "ulimit -v 716800; " + std::string(TARNWELL_EXTRACT) + " " + ShellQuoted(path),
        tree.Root());
    EXPECT_EQ(r.out, "Alpha, TX 75001\n") << r.err;
    EXPECT_EQ(r.status, 0);
}

// A ZIP archive in a file is read member by member where it lies, not held whole: one far
// larger than the memory the address-space limit leaves is read all the same.
TEST_F(ArchiveTest, AZipLargerThanTheBudgetIsReadInPlace) {
    const std::string line = "Some text of a letter with no address in it at all\n";
    std::string text;
    text.reserve((std::size_t(24) << 20) + line.size() * 2);
    while (text.size() < (std::size_t(24) << 20)) text += line;
    text += "Alpha, TX 75001\n";
    const std::string path =
        tree.File("big.zip", testing::MakeStoredZip({{"a.txt", text}, {"b/c.txt", text}}, false));
    text = {};
    const ProgramResult r =
        testing::RunProgram("cd " + ShellQuoted(tree.Root()) + " && ulimit -v 153600 && " +
                                std::string(TARNWELL_EXTRACT) + " -H big.zip",
                            tree.Root());
    EXPECT_EQ(r.out, "big.zip/a.txt:Alpha, TX 75001\nbig.zip/b/c.txt:Alpha, TX 75001\n") << r.err;
    EXPECT_EQ(r.status, 0);
}
#endif

// A member that inflates past the limit set is reported as a bomb, not read to its end.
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
