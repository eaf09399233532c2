#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/MemoryBudget.h"
#include "output/UniqueGroups.h"

namespace tarnwell {
namespace {

std::string Key(const std::vector<std::string>& rows) {
    GroupKey key;
    for (const std::string& row : rows) key.Append(row);
    return key.Text();
}

TEST(GroupKeyTest, CaseBlanksPunctuationAndZipPlusFourAreIgnored) {
    const std::string acme = Key({"Acme Tools, Inc.", "12 Main St.", "Dayton, OH 45402-1817"});
    EXPECT_EQ(acme, "acme tools inc 12 main st dayton oh 45402");
    const std::vector<std::vector<std::string>> same = {
        {"ACME TOOLS INC", "12 MAIN ST", "DAYTON OH 45402"},
        {"  acme   tools,\tinc  ", "12 main st", "dayton, oh  454021817"},
        {"Acme Tools, Inc. 12 Main St.", "Dayton, OH 45402\r"},
    };
    for (const auto& rows : same) EXPECT_EQ(Key(rows), acme) << rows[0];
    const std::vector<std::vector<std::string>> other = {
        {"Acme Tools, Inc.", "12 Main St.", "Dayton, OH 45403"},
        {"Acme Tools, Inc.", "14 Main St.", "Dayton, OH 45402"},
        {"Acme Tools, Inc.", "Tel 202-555-0143"},  // ten digits are no ZIP+4
        {"Caf\xe9 Annex", "12 Main St.", "Dayton, OH 45402"},
    };
    for (const auto& rows : other) EXPECT_NE(Key(rows), acme) << rows[0];
    EXPECT_EQ(Key({"Tel 202-555-0143"}), "tel 2025550143");
    EXPECT_EQ(Key({"Caf\xc3\xa9 Le Coin"}), "caf\xc3\xa9 le coin");  // bytes outside ASCII kept
}

// Beyond ASCII: case folded, compatibility forms composed, Unicode blanks and punctuation
// as ASCII's; a row that is not UTF-8 keeps its bytes.
TEST(GroupKeyTest, UnicodeFormsOfTheSameAddressAreOneKey) {
    struct Pair {
        std::string a, b;
        bool same;
    };
    const Pair pairs[] = {
        {"\u00c9COLE DU PARC", "\u00e9cole du parc", true},
        {"e\u0301cole du parc", "\u00e9cole du parc", true},  // decomposed accent
        {"12\u00a0Main\u202fSt", "12 Main St", true},         // no-break spaces
        {"\u201cThe Mill\u201d, 12 Main St", "\"The Mill\" 12 Main St", true},
        {"O\u2019Hara\u2014Suite 5", "O'Hara-Suite 5", true},  // curly apostrophe, dash
        {"\uff11\uff12 Main St", "12 Main St", true},          // full-width digits
        {"Stra\u00dfe 5", "STRASSE 5", true},
        {"\ufb01eld Rd", "Field Rd", true},  // ligature
        {"M\u00dcLLER GMBH", "m\u00fcller gmbh", true},
        {"\u00e9cole du parc", "ecole du parc", false},  // accents stay
        {"\u0418\u0412\u0410\u041d", "\u0438\u0432\u0430\u043d", true},
        {"Dayton, OH 45402\u20131817", "Dayton OH 45402", true},  // an en dash in ZIP+4
        {"Caf\xe9 Annex", "caf\xe9 annex", true},                 // Latin-1: ASCII folded
        {"CAF\xc9 Annex", "caf\xe9 annex", false},                // Latin-1: bytes kept
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(Key({p.a}) == Key({p.b}), p.same) << Key({p.a}) << " / " << Key({p.b});
    }
}

// What reaches the output: rows with their group starts, files, take-backs.
class Recorder : public FileRowSink {
  public:
    explicit Recorder(std::vector<std::string>& log) : log_(log) {}
    void StartFile(std::string_view name) override { log_.push_back("file " + std::string(name)); }
    void AppendRow(std::string_view row) override { log_.emplace_back(row); }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override {
        log_.push_back((origin.groupStart ? "+ " : "  ") + std::string(row));
    }
    void TakeBackFileRows() override { log_.push_back("take back"); }
    void Finish() override { log_.push_back("finish"); }

  private:
    std::vector<std::string>& log_;
};

void Group(UniqueGroups& sink, const std::vector<std::string>& rows) {
    bool first = true;
    for (const std::string& row : rows) {
        RowOrigin origin;
        origin.groupStart = first;
        sink.AppendScannedRow(row, origin);
        first = false;
    }
}

TEST(UniqueGroupsTest, FirstGroupOfEachAddressPassesAcrossFiles) {
    std::vector<std::string> log;
    const std::size_t usedBefore = ProcessMemory().Used();
    {
        UniqueGroups sink(std::make_unique<Recorder>(log));
        sink.StartFile("a.txt");
        Group(sink, {"Acme Tools", "Dayton, OH 45402"});
        Group(sink, {"Jane Roe", "Barre, VT 05641"});
        Group(sink, {"ACME  TOOLS", "DAYTON OH 45402-1817"});  // the same letterhead
        sink.StartFile("b.txt");
        Group(sink, {"acme tools", "dayton, oh 45402"});
        Group(sink, {"Lone Row 62704"});
        // A file whose reading fails: its rows and the addresses it brought are taken back.
        sink.StartFile("c.txt");
        Group(sink, {"New Office", "Austin, TX 78701"});
        Group(sink, {"Other", "Austin, TX 78702"});
        sink.TakeBackFileRows();
        sink.StartFile("d.txt");
        Group(sink, {"new office", "austin tx 78701"});
        Group(sink, {"Jane Roe", "Barre, VT 05641"});
        sink.Finish();
        EXPECT_EQ(sink.GroupsDropped(), 3u);
        EXPECT_GT(ProcessMemory().Used(), usedBefore);  // the keys seen are accounted
    }
    EXPECT_EQ(ProcessMemory().Used(), usedBefore);
    EXPECT_EQ(log, (std::vector<std::string>{"file a.txt", "+ Acme Tools", "  Dayton, OH 45402",
                                             "+ Jane Roe", "  Barre, VT 05641", "file b.txt",
                                             "+ Lone Row 62704", "file c.txt", "+ New Office",
                                             "  Austin, TX 78701", "take back", "file d.txt",
                                             "+ new office", "  austin tx 78701", "finish"}));
}

// The keys kept may take their share of memory and no more: the group that would pass it
// is refused with the reason, after the groups before it were passed on; a group whose
// address is kept already needs no room and is still dropped.
TEST(UniqueGroupsTest, KeysPastTheirShareOfMemoryStopWithTheReason) {
    std::vector<std::string> log;
    const std::size_t usedBefore = ProcessMemory().Used();
    {
        UniqueGroups sink(std::make_unique<Recorder>(log), 300);
        sink.StartFile("a.txt");
        Group(sink, {"Acme Tools", "Dayton, OH 45402"});
        Group(sink, {"Jane Roe", "Barre, VT 05641"});
        Group(sink, {"ACME TOOLS", "DAYTON OH 45402"});
        bool refused = false;
        try {
            Group(sink, {"New Office", "Austin, TX 78701"});
            Group(sink, {"Other Office", "Austin, TX 78702"});
            Group(sink, {"Third Office", "Austin, TX 78703"});
        } catch (const OutOfMemory& e) {
            refused = true;
            EXPECT_STREQ(e.what(),
                         "Out of memory: --unique cannot keep more different addresses within "
                         "the memory budget");
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(sink.GroupsDropped(), 1u);
    }
    EXPECT_EQ(ProcessMemory().Used(), usedBefore);
    EXPECT_EQ(log, (std::vector<std::string>{"file a.txt", "+ Acme Tools", "  Dayton, OH 45402",
                                             "+ Jane Roe", "  Barre, VT 05641"}));
}

}  // namespace
}  // namespace tarnwell
