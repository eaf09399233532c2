// The settings key table and the behaviour of the mode buttons and count boxes.
#include <gtest/gtest.h>

#include <array>

#include "engine/ProcedureTags.h"
#include "inputs/Settings.h"
#include "tests/inputs/Fakes.h"
#include "window/Options.h"

namespace tarnwell {
namespace {

// The frame's controls: exclusive buttons and two boxes. Like the real controls, setting
// them from the program runs no handler; the test calls the handlers the window would.
class FakeControls : public OptionControls {
  public:
    // Exclusive buttons are modelled as one int: selecting n replaces the previous choice, and 0
    // means none is selected.
    bool IsSelected(int n) override { return selected == n; }
    void Select(int n) override { selected = n; }
    // Boxes are numbered 1 and 2 and map to indices 0 and 1; at() throws for any other box number.
    std::string BoxText(int box) override { return boxes.at(box - 1); }
    void SetBoxText(int box, const std::string& text) override { boxes.at(box - 1) = text; }
    void FocusBox(int box) override { focused = box; }
    bool IsStrictZipChecked() override { return strictZip; }
    void SetStrictZipChecked(bool checked) override { strictZip = checked; }

    int selected = 0;
    bool strictZip = false;
    std::array<std::string, 2> boxes{"", ""};
    int focused = 0;
};

// Fixture in which the settings read and write the fake store, and options is bound to the fake
// controls, those settings and the fake dialogs. The restore and every handler are driven by hand.
class OptionsTest : public ::testing::Test {
  protected:
    // The window's restore at start-up, under the start-up's trap.
    void Restore() {
        // The trap ties any failure during the restore to the start-up tag, which then appears on
        // the reporter's entries.
        Trap trap(fake.reporter, tags::kFormLoad);
        options.Restore(trap);
    }
    // Builds the stored form of all ten mode keys with only selectedOption set to "True". Passing
    // 0 makes all ten "False".
    std::map<std::string, std::string> ModeKeys(int selectedOption) {
        std::map<std::string, std::string> keys;
        for (int n = 1; n <= 10; ++n) {
            keys["Option" + std::to_string(n)] = n == selectedOption ? "True" : "False";
        }
        return keys;
    }
    // Copies only the named keys that exist in the store, so an absent key stays absent in
    // comparisons instead of reading as empty.
    std::map<std::string, std::string> Stored(std::initializer_list<std::string> names) {
        std::map<std::string, std::string> kept;
        for (const auto& name : names) {
            if (fake.store.values.count(name)) kept[name] = fake.store.values[name];
        }
        return kept;
    }
    std::map<std::string, std::string> StoredModes() {
        return Stored({"Option1", "Option2", "Option3", "Option4", "Option5", "Option6", "Option7",
                       "Option8", "Option9", "Option10"});
    }

    fakes::Platform fake;
    Settings settings{fake.store};
    FakeControls controls;
    Options options{controls, settings, fake.dialogs};
};

// Option1 defaults to "1" and the other nine to "0", and both boxes default to "5". Snapshot
// returns whatever default the caller passes, empty or not.
TEST_F(OptionsTest, EveryKeyReadsItsDefaultWhenAbsent) {
    EXPECT_EQ(settings.OptionText(1), "1");
    for (int n = 2; n <= 10; ++n) EXPECT_EQ(settings.OptionText(n), "0");
    EXPECT_EQ(settings.Text1(), "5");
    EXPECT_EQ(settings.Text2(), "5");
    EXPECT_EQ(settings.Extension(), "txt");
    EXPECT_EQ(settings.LastFolder(), "");
    EXPECT_EQ(settings.Snapshot(""), "");
    EXPECT_EQ(settings.Snapshot("False"), "False");
    EXPECT_EQ(settings.StrictZipText(), "False");
    EXPECT_TRUE(fake.store.writes.empty());  // reading writes nothing
}

// A key that is present with an empty value is returned as stored; only a missing key falls back
// to its default.
TEST_F(OptionsTest, StoredEmptyTextIsNotTheDefault) {
    fake.store.values["Text2"] = "";
    fake.store.values["Extension"] = "";
    EXPECT_EQ(settings.Text2(), "");
    EXPECT_EQ(settings.Extension(), "");
}

// Words match "True" or "False" in any letter case, and numbers are true unless zero. " 2 " shows
// that surrounding spaces are allowed and "1e3" that exponent form counts. Anything else, empty
// text included, throws Failure.
TEST(ToTruthValue, WordsInAnyCaseAndNumbers) {
    const std::pair<std::string, bool> cases[] = {
        {"True", true}, {"FALSE", false}, {"tRuE", true}, {"1", true},   {"0", false},
        {"-1", true},   {" 2 ", true},    {"0.0", false}, {"1e3", true},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ToTruthValue(text), value) << text;
    for (const std::string text : {"", "yes", "Truely", "abc"}) {
        EXPECT_THROW(ToTruthValue(text), Failure) << text;
    }
}

// With an empty store, Option1's default makes it selected, and its click writes all ten mode
// keys. Both boxes take their "5" defaults and are written back, so the whole-map comparison shows
// exactly these twelve keys and no StrictZip key.
TEST_F(OptionsTest, FirstStartSelectsOption1AndWritesEveryKey) {
    Restore();
    EXPECT_EQ(controls.selected, 1);
    EXPECT_EQ(controls.boxes[0], "5");
    EXPECT_EQ(controls.boxes[1], "5");
    auto expected = ModeKeys(1);
    expected["Text1"] = "5";
    expected["Text2"] = "5";
    EXPECT_EQ(fake.store.values, expected);
    EXPECT_TRUE(fake.reporter.entries.empty());
}

// The restore reads the modes from Option1 to Option10, and the first one read as true is clicked,
// which rewrites all ten keys. Any mode read after that click sees "False". So with Option3 and
// Option8 both stored true, Option3 is selected and Option8's key ends up "False".
TEST_F(OptionsTest, RestorePatterns) {
    struct Case {
        std::map<std::string, std::string> stored;
        int selected;
        std::map<std::string, std::string> modesAfter;
    };
    const Case cases[] = {
        // One mode stored: that one comes back, and the store holds the same pattern.
        {ModeKeys(5), 5, ModeKeys(5)},
        {ModeKeys(10), 10, ModeKeys(10)},
        // No mode stored as selected: none selected, nothing rewritten.
        {ModeKeys(0), 0, ModeKeys(0)},
        // Only "Option7" stored: Option1 defaults to selected and its click writes every
        // key before Option7 is read, so Option1 wins.
        {{{"Option7", "True"}}, 1, ModeKeys(1)},
        // Two stored as selected: the first one's click overwrites the second's key.
        {{{"Option1", "False"}, {"Option3", "True"}, {"Option8", "True"}}, 3, ModeKeys(3)},
        // Numbers and any letter case are truth values too.
        {{{"Option1", "0"}, {"Option4", "-1"}}, 4, ModeKeys(4)},
        {{{"Option1", "false"}, {"Option6", "TRUE"}}, 6, ModeKeys(6)},
    };
    for (const Case& c : cases) {
        fake.store.values = c.stored;
        // Resets the controls on each pass so the previous case's selection cannot leak into this
        // one; the store is replaced wholesale by c.stored.
        controls = FakeControls{};
        Restore();
        EXPECT_EQ(controls.selected, c.selected);
        EXPECT_EQ(StoredModes(), c.modesAfter);
        EXPECT_TRUE(fake.reporter.entries.empty());
    }
}

// The click on Option2 writes the ten keys in order, starting at index 0. That puts Option2 at
// index 1 and Option9 at index 8, both written before the restore goes on to read Option9.
TEST_F(OptionsTest, RestoreCountsAsAClickWithLaterButtonsStillClear) {
    fake.store.values = ModeKeys(2);
    fake.store.values["Option9"] = "True";
    Restore();
    // The click on Option2 wrote "False" under Option9 before Option9 was read.
    const auto writes = fake.store.writes;
    ASSERT_GE(writes.size(), 10u);
    EXPECT_EQ(writes[1], (std::pair<std::string, std::string>{"Option2", "True"}));
    EXPECT_EQ(writes[8], (std::pair<std::string, std::string>{"Option9", "False"}));
    EXPECT_EQ(controls.selected, 2);
}

// "maybe" under Option3 fails the truth conversion and produces one "Type mismatch" entry under
// the start-up tag. The restore still goes on to select Option6 and fill box 1 from its stored
// "8".
TEST_F(OptionsTest, UnreadableModeValueIsReportedAndTheRestoreGoesOn) {
    fake.store.values = ModeKeys(0);
    fake.store.values["Option3"] = "maybe";
    fake.store.values["Option6"] = "True";
    fake.store.values["Text1"] = "8";
    Restore();
    ASSERT_EQ(fake.reporter.entries.size(), 1u);
    EXPECT_EQ(fake.reporter.entries[0].description, "Type mismatch");
    EXPECT_EQ(fake.reporter.entries[0].tag, tags::kFormLoad);
    EXPECT_EQ(fake.reporter.entries[0].line, 138);
    EXPECT_EQ(controls.selected, 6);
    EXPECT_EQ(controls.boxes[0], "8");
}

// Box text is restored and written back exactly as stored, with no numeric check; that check runs
// only when a box loses focus.
TEST_F(OptionsTest, BoxesRestoreTheirStoredTextEvenEmptyOrNotNumeric) {
    fake.store.values["Text1"] = "abc";
    fake.store.values["Text2"] = "";
    controls.boxes = {"Text1", "Text2"};
    Restore();
    EXPECT_EQ(controls.boxes[0], "abc");
    EXPECT_EQ(controls.boxes[1], "");
    EXPECT_TRUE(fake.dialogs.messages.empty());  // no check at start-up
    EXPECT_EQ(fake.store.values["Text1"], "abc");
    EXPECT_EQ(fake.store.values["Text2"], "");
}

// One click writes every mode key exactly once, from Option1 to Option10, taking the values from
// whichever button the controls report as selected.
TEST_F(OptionsTest, ClickWritesAllTenModes) {
    controls.selected = 9;
    options.OptionClicked();
    EXPECT_EQ(StoredModes(), ModeKeys(9));
    ASSERT_EQ(fake.store.writes.size(), 10u);
    EXPECT_EQ(fake.store.writes.front().first, "Option1");
    EXPECT_EQ(fake.store.writes.back().first, "Option10");
}

// BoxChanged copies the box text into that box's key unchanged, including spaces and empty text.
// It touches only that one key: Text1 keeps the last "" after box 2 changes.
TEST_F(OptionsTest, EveryChangeStoresTheBoxTextUnchanged) {
    for (const std::string text : {"1", "12", "abc", ""}) {
        controls.boxes[0] = text;
        options.BoxChanged(1);
        EXPECT_EQ(fake.store.values["Text1"], text);
    }
    controls.boxes[1] = " 7 ";
    options.BoxChanged(2);
    EXPECT_EQ(fake.store.values["Text2"], " 7 ");
    EXPECT_EQ(fake.store.values["Text1"], "");
}

// Text is trimmed and may carry group commas, decimals or an exponent, and it is taken when it
// rounds into the 32-bit signed range. "2147483647.4" rounds down to the maximum and is taken,
// while "2147483647.5" rounds up past it and is refused. Text that does not parse gets the numeric
// message, parsed text out of range gets the range message, and any refusal puts the focus back on
// the box.
TEST_F(OptionsTest, LeavingABoxChecksThatItIsANumberInTheCountRange) {
    struct Case {
        std::string text;
        const char* refusal;  // nullptr: taken
    };
    const char* notNumeric = "Must be a numeric entry.";
    const char* outOfRange = "Must be a number from -2147483648 to 2147483647.";
    const Case cases[] = {
        {"5", nullptr},
        {" 12 ", nullptr},
        {"-3", nullptr},
        {"1,000", nullptr},
        {"2.5", nullptr},
        {"1e2", nullptr},
        {"-1", nullptr},
        {"2147483647", nullptr},
        {"-2147483648", nullptr},
        {"2147483647.4", nullptr},
        {"", notNumeric},
        {"abc", notNumeric},
        {"5 a", notNumeric},
        {"-", notNumeric},
        {"1e", notNumeric},
        {".", notNumeric},
        {"2147483648", outOfRange},
        {"-2147483649", outOfRange},
        {"2147483647.5", outOfRange},
        {"1e10", outOfRange},
        {"1e999", outOfRange},
    };
    // Each pass resets the messages and focus, and puts the same text in box 2 and in its stored
    // key, so the checks at the end show the handler changes neither.
    for (const Case& c : cases) {
        fake.dialogs.messages.clear();
        controls.focused = 0;
        controls.boxes[1] = c.text;
        fake.store.values["Text2"] = c.text;
        options.BoxLostFocus(2);
        if (!c.refusal) {
            EXPECT_TRUE(fake.dialogs.messages.empty()) << c.text;
            EXPECT_EQ(controls.focused, 0) << c.text;
        } else {
            EXPECT_EQ(fake.dialogs.messages, std::vector<std::string>{c.refusal}) << c.text;
            EXPECT_EQ(controls.focused, 2) << c.text;
        }
        // Neither the box nor the store changes.
        EXPECT_EQ(controls.boxes[1], c.text);
        EXPECT_EQ(fake.store.values["Text2"], c.text);
    }
}

// The dialog hook records the focus while the message is up. Since that is still 0, FocusBox runs
// only after the message call returns.
TEST_F(OptionsTest, FocusReturnsOnlyAfterTheMessageIsDismissed) {
    controls.boxes[0] = "abc";
    int focusedWhileShown = -1;
    fake.dialogs.onMessage = [&] { focusedWhileShown = controls.focused; };
    options.BoxLostFocus(1);
    EXPECT_EQ(focusedWhileShown, 0);
    EXPECT_EQ(controls.focused, 1);
}

// ModeSource answers from the controls on every call rather than from the store, so changes made
// after construction show at once.
TEST_F(OptionsTest, RunReadsTheControlsLive) {
    controls.selected = 4;
    controls.boxes = {"3", "7"};
    ModeSource& mode = options;
    EXPECT_EQ(mode.SelectedOption(), 4);
    EXPECT_EQ(mode.Text1(), "3");
    controls.selected = 0;
    controls.boxes[1] = "x";
    EXPECT_EQ(mode.SelectedOption(), 0);
    EXPECT_EQ(mode.Text2(), "x");
    EXPECT_FALSE(mode.StrictZip());
    controls.strictZip = true;
    EXPECT_TRUE(mode.StrictZip());
}

// The strict check box: its key is written by a click, and read back by the restore, which
// writes nothing for it; a value that is no truth value leaves the box clear, reported.
TEST_F(OptionsTest, StrictZipIsStoredOnClickAndRestored) {
    // Each click writes the box's current state as "True" or "False".
    controls.strictZip = true;
    options.StrictZipClicked();
    EXPECT_EQ(fake.store.values["StrictZip"], "True");
    controls.strictZip = false;
    options.StrictZipClicked();
    EXPECT_EQ(fake.store.values["StrictZip"], "False");

    const struct {
        const char* stored;  // nullptr: absent
        bool checked;
        bool reported;
    } cases[] = {{nullptr, false, false},
                 {"True", true, false},
                 {"false", false, false},
                 {"1", true, false},
                 {"maybe", false, true}};
    // Each case starts from an empty store and a clear box. An absent key leaves the box clear, a
    // truth value sets it, and "maybe" leaves it clear with one report. The key-count check shows
    // the restore itself never writes the StrictZip key.
    for (const auto& c : cases) {
        fake.store.values.clear();
        fake.reporter.entries.clear();
        if (c.stored) fake.store.values["StrictZip"] = c.stored;
        controls.strictZip = false;
        Restore();
        EXPECT_EQ(controls.strictZip, c.checked) << (c.stored ? c.stored : "absent");
        EXPECT_EQ(fake.store.values.count("StrictZip"), c.stored ? 1u : 0u);
        ASSERT_EQ(fake.reporter.entries.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(fake.reporter.entries[0].line, 158);
        }
    }
}

}  // namespace
}  // namespace tarnwell
