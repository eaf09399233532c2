// The scrambled sample list: recording at start-up, loading on request.
#include <gtest/gtest.h>

#include "engine/Main.h"
#include "engine/ProcedureTags.h"
#include "engine/Text.h"
#include "inputs/Cp1252.h"
#include "inputs/PathList.h"
#include "inputs/Samples.h"
#include "inputs/Settings.h"
#include "platform/PosixFileSystem.h"
#include "tests/inputs/Fakes.h"
#include "tests/inputs/TempTree.h"

namespace tarnwell {
namespace {

using Paths = std::vector<std::string>;

// Every code from 1 to 255 is decoded to text, scrambled and then unscrambled back. The scrambled
// text still encodes to 255 bytes, one per character.
TEST(Scramble, RoundTripsEveryCodeWithTheSampleKey) {
    fakes::Yielder yielder;
    std::string every;
    for (int code = 1; code <= 255; ++code) every.push_back(static_cast<char>(code));
    const std::string text = cp1252::Decode(every);
    const std::string scrambled = ScrambleText(text, kSampleKey, yielder);
    EXPECT_NE(scrambled, text);
    EXPECT_EQ(cp1252::Encode(scrambled).size(), 255u);
    EXPECT_EQ(UnscrambleText(scrambled, kSampleKey, yielder), text);
    EXPECT_EQ(yielder.count, 2 * 255);  // once per character each way
}

TEST(Scramble, CodesAddTheKeyAndWrapBy255) {
    fakes::Yielder yielder;
    // 'm' is 109: 146 + 109 = 255 stays, 147 + 109 = 256 becomes 1.
    EXPECT_EQ(cp1252::Encode(ScrambleText(cp1252::Decode("\x92"), "m", yielder)), "\xff");
    EXPECT_EQ(cp1252::Encode(ScrambleText(cp1252::Decode("\x93"), "m", yielder)), "\x01");
    EXPECT_EQ(cp1252::Encode(UnscrambleText(cp1252::Decode("\x01"), "m", yielder)), "\x93");
    // The key cycles: "ab" with key "ab" is each letter doubled.
    EXPECT_EQ(cp1252::Encode(ScrambleText("abab", "ab", yielder)), "\xc2\xc4\xc2\xc4");
    // Empty input gives empty output in both directions.
    EXPECT_EQ(ScrambleText("", kSampleKey, yielder), "");
    EXPECT_EQ(UnscrambleText("", kSampleKey, yielder), "");
}

// The scrambled result must be valid UTF-8 and contain no NUL, so the settings store can hold it
// as text.
TEST(Scramble, ResultIsTextThatAStoreKeeps) {
    fakes::Yielder yielder;
    const std::string scrambled =
        ScrambleText("/opt/tarnwell/Samples/letter.txt", "marigold", yielder);
    EXPECT_TRUE(IsValidUtf8(scrambled));
    EXPECT_EQ(scrambled.find('\0'), std::string::npos);
}

// A character with no code in the single-byte set becomes '?' and cannot be recovered by
// unscrambling.
TEST(Scramble, CharactersOutsideTheSetBecomeQuestionMarks) {
    fakes::Yielder yielder;
    const std::string scrambled = ScrambleText("/srv/\u65e5/a", kSampleKey, yielder);
    EXPECT_EQ(UnscrambleText(scrambled, kSampleKey, yielder), "/srv/?/a");
}

// Text of exactly kMaxScrambleLength characters round-trips, and one character more throws Failure
// in both directions.
TEST(Scramble, LongestTextAndOneBeyond) {
    fakes::Yielder yielder;
    const std::string longest(kMaxScrambleLength, 'a');
    EXPECT_EQ(UnscrambleText(ScrambleText(longest, kSampleKey, yielder), kSampleKey, yielder),
              longest);
    EXPECT_THROW(ScrambleText(longest + "a", kSampleKey, yielder), Failure);
    EXPECT_THROW(UnscrambleText(longest + "a", kSampleKey, yielder), Failure);
}

// Fixture over a real temporary tree read through the POSIX file system. samples treats the tree's
// "app" folder as the program folder and records into the fake store's "Snapshot" key.
class SampleFilesTest : public ::testing::Test {
  protected:
    std::string App() { return tree.Path("app"); }
    std::string Sample(const std::string& name) { return App() + "/Samples/" + name; }
    std::string Unscrambled(const std::string& stored) {
        return UnscrambleText(stored, kSampleKey, fake.yielder);
    }

    testing::TempTree tree;
    fakes::PlatformOf<platform::PosixFileSystem> fake;
    Settings settings{fake.store};
    SampleFiles samples{tree.Path("app"), fake.services, settings};
    PathList list;
};

// Only regular files directly inside Samples are recorded, hidden ones included, joined with "|"
// in listing order: ".notes", "Invoice.txt", "letter.txt". The size check shows each character
// scrambles to one byte.
TEST_F(SampleFilesTest, RecordsTheOpenableFilesOfTheSamplesFolder) {
    tree.File("app/Samples/letter.txt");
    tree.File("app/Samples/Invoice.txt");
    tree.File("app/Samples/.notes");
    tree.File("app/Samples/sub/inner.txt");  // one folder only
    samples.RecordSampleList();
    const std::string stored = fake.store.values.at("Snapshot");
    const std::string joined =
        Sample(".notes") + "|" + Sample("Invoice.txt") + "|" + Sample("letter.txt");
    EXPECT_EQ(cp1252::Encode(stored).size(), joined.size());
    EXPECT_EQ(Unscrambled(stored), joined);
}

// A program installed under a path in any script: the recorded list keeps the path whole
// and the samples load. A list recorded from Windows-1252 characters still loads.
TEST_F(SampleFilesTest, SamplesUnderANonLatinInstallPathAreRecordedAndLoaded) {
    // The install path mixes Cyrillic, CJK and emoji segments, yet the loaded paths equal the
    // created ones, in the recorded order.
    const std::string app =
        tree.Path("\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b/\u65e5\u672c/\U0001F4E6");
    tree.File(app.substr(tree.Root().size() + 1) + "/Samples/letter.txt");
    tree.File(app.substr(tree.Root().size() + 1) + "/Samples/\u2019quote.txt");
    SampleFiles elsewhere{app, fake.services, settings};
    elsewhere.RecordSampleList();
    elsewhere.PushButton10_Click(list, fake.reporter);
    EXPECT_EQ(list.Paths(), (Paths{app + "/Samples/letter.txt", app + "/Samples/\u2019quote.txt"}));
    EXPECT_TRUE(fake.reporter.entries.empty());

    // A record written directly with ScrambleText, from a path whose characters all have
    // single-byte codes, still loads.
    const std::string latin = tree.Path("caf\u00e9 \u20ac");
    tree.File(latin.substr(tree.Root().size() + 1) + "/Samples/a.txt");
    fake.store.values["Snapshot"] =
        ScrambleText(latin + "/Samples/a.txt", kSampleKey, fake.yielder);
    PathList loaded;
    elsewhere.LoadSampleFiles(loaded);
    EXPECT_EQ(loaded.Paths(), Paths{latin + "/Samples/a.txt"});
}

// A missing Samples folder and an empty one both store an empty value; neither leaves the key
// absent.
TEST_F(SampleFilesTest, EmptyOrMissingSamplesFolderStoresAnEmptyValue) {
    samples.RecordSampleList();
    EXPECT_EQ(fake.store.values.at("Snapshot"), "");
    tree.Folder("app/Samples");
    fake.store.values.clear();
    samples.RecordSampleList();
    EXPECT_EQ(fake.store.values.at("Snapshot"), "");
}

// 160 names of more than 200 characters make the joined list longer than a scramble allows. The
// recording throws before any write, so "old" is kept.
TEST_F(SampleFilesTest, TooLongAListFailsAndKeepsTheOldValue) {
    fake.store.values["Snapshot"] = "old";
    const std::string longName(200, 'n');
    for (int i = 0; i < 160; ++i) tree.File("app/Samples/" + longName + std::to_string(i));
    EXPECT_THROW(samples.RecordSampleList(), Failure);
    EXPECT_EQ(fake.store.values["Snapshot"], "old");
}

// The load appends each recorded file that still exists and is not already listed by exact string.
// The deleted "b.txt" is skipped and the listed "c.txt" is skipped, but "a.txt" is added because
// the doubled-slash entry does not match it.
TEST_F(SampleFilesTest, LoadsTheRecordedFilesThatExistAndAreNotListed) {
    tree.File("app/Samples/a.txt");
    tree.File("app/Samples/b.txt");
    tree.File("app/Samples/c.txt");
    samples.RecordSampleList();
    std::filesystem::remove(Sample("b.txt"));
    list.Append(Sample("c.txt"));
    list.Append(App() + "/Samples//a.txt");  // differs: does not count as listed
    samples.PushButton10_Click(list, fake.reporter);
    EXPECT_EQ(list.Paths(), (Paths{Sample("c.txt"), App() + "/Samples//a.txt", Sample("a.txt")}));

    // A second press appends nothing; the question comes every time.
    samples.PushButton10_Click(list, fake.reporter);
    // On the second press every recorded file is either already listed or gone, so the count stays
    // at 3.
    EXPECT_EQ(list.Count(), 3);
    // The question is asked on every press, after the load. With the fake's default answer the
    // folder is never opened.
    EXPECT_EQ(fake.dialogs.questions,
              Paths(2,
                    "Would you like this software to open the folder where these sample "
                    "files are stored (so that you can view them before working with them)?"));
    EXPECT_TRUE(fake.shell.opened.empty());
    EXPECT_TRUE(fake.reporter.entries.empty());
}

// A Yes answer opens the Samples folder, given with a trailing slash.
TEST_F(SampleFilesTest, YesOpensTheSamplesFolder) {
    fake.dialogs.answer = platform::Answer::Yes;
    samples.PushButton10_Click(list, fake.reporter);
    EXPECT_EQ(fake.shell.opened, Paths{App() + "/Samples/"});
}

// A record that names files under another folder loads nothing, because those files do not exist,
// and the question is still asked on each press.
TEST_F(SampleFilesTest, MovedProgramOrNoRecordAppendsNothingButStillAsks) {
    // Nothing recorded: the loader reads "False", which names no file.
    samples.PushButton10_Click(list, fake.reporter);
    fake.store.values["Snapshot"] =
        ScrambleText("/elsewhere/Samples/a.txt|/elsewhere/Samples/b.txt", kSampleKey, fake.yielder);
    samples.PushButton10_Click(list, fake.reporter);
    EXPECT_TRUE(list.Paths().empty());
    EXPECT_EQ(fake.dialogs.questions.size(), 2u);
}

// The yielder throws on its third call, part way through the load. The failure is reported once
// under PushButton10's tag, the list stays empty and the question is never reached.
TEST_F(SampleFilesTest, FailureWhileLoadingIsReportedAndNothingMoreIsAsked) {
    tree.File("app/Samples/a.txt");
    tree.File("app/Samples/b.txt");
    samples.RecordSampleList();
    fake.yielder.count = 0;
    fake.yielder.onYield = [&] {
        if (fake.yielder.count == 3) throw std::runtime_error("Out of memory");
    };
    samples.PushButton10_Click(list, fake.reporter);
    ASSERT_EQ(fake.reporter.entries.size(), 1u);
    EXPECT_EQ(fake.reporter.entries[0].tag, tags::kPushButton10);
    EXPECT_EQ(fake.reporter.entries[0].line, 100);
    EXPECT_TRUE(fake.dialogs.questions.empty());
    EXPECT_TRUE(list.Paths().empty());
}

}  // namespace
}  // namespace tarnwell
