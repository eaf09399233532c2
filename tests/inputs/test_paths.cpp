// The path and name rules shared by the input list, the folder walk and the samples.
#include <gtest/gtest.h>

#include "engine/Main.h"
#include "inputs/AddFolder.h"
#include "inputs/Cp1252.h"
#include "inputs/InputListView.h"
#include "inputs/PathList.h"

namespace tarnwell {
namespace {

TEST(NormalizeBackslashes, FoldsDoubledSeparatorsAndKeepsTwoLeading) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"/home/ann/a.txt", "/home/ann/a.txt"},  // unchanged: nothing doubled
        {"data//letters//a.txt", "data/letters/a.txt"},
        {"/home//ann//a.txt", "/home/ann/a.txt"},
        {"/srv///x", "/srv//x"},     // a run of three becomes two
        {"/srv////x", "/srv//x"},    // a run of four becomes two
        {"/srv/////x", "/srv///x"},  // pairs taken once, left to right
        {"//server/share/a.txt", "//server/share/a.txt"},
        {"////server//share", "//server/share"},  // a leading run becomes exactly two
        {"///", "//"},
        {"/", "/"},
        {"a.txt", "a.txt"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(Main::NormalizeBackslashes(path), expected) << path;
    }
}

TEST(IsInList, ComparesEveryEntryExactly) {
    PathList list;
    EXPECT_FALSE(Main::IsInList(list, ""));
    list.Append("/a/One.txt");
    list.Append("/a/two.txt");
    EXPECT_TRUE(Main::IsInList(list, "/a/two.txt"));
    EXPECT_FALSE(Main::IsInList(list, "/a/one.txt"));   // letter case counts
    EXPECT_FALSE(Main::IsInList(list, "/a//two.txt"));  // so do doubled separators
}

TEST(WildcardMatch, StarQuestionMarkAndCaseIgnored) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.txt", "a.txt", true},      {"*.txt", "A.TXT", true},
        {"*.txt", "a.txt.bak", false}, {"*.txt", "txt", false},
        {"*.*", "README", true},  // every name, also without a dot
        {"*.*", ".profile", true},     {"*.t?t", "a.tat", true},
        {"*.t?t", "a.tt", false},      {"*..txt", "a.txt", false},  // an answer typed with its dot
        {"*..txt", "a..txt", true},    {"*.é", "x.É", true},
        {"*.?", "x.é", true},  // '?' is one character, not one byte
        {"a*b*c", "aXXbYYc", true},    {"a*b*c", "aXXbYY", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddFolder::WildcardMatch(c.pattern, c.name), c.matches)
            << c.pattern << " " << c.name;
    }
}

TEST(ListingOrder, UpperCasedFormThenPlainComparison) {
    std::vector<std::string> names = {"b.txt", "B.txt", "a2", "A1", "_x", "Zeta", "alpha"};
    AddFolder::SortInListingOrder(names);
    const std::vector<std::string> expected = {"A1", "a2", "alpha", "B.txt", "b.txt", "Zeta", "_x"};
    EXPECT_EQ(names, expected);
}

TEST(Cp1252, EncodesTextAndDecodesEveryCode) {
    EXPECT_EQ(cp1252::Encode("a\u20ac\u00e9\u4e00"), std::string("a\x80\xe9?"));
    std::string every;
    for (int code = 1; code <= 255; ++code) every.push_back(static_cast<char>(code));
    const std::string text = cp1252::Decode(every);
    EXPECT_EQ(cp1252::Encode(text), every);
}

}  // namespace
}  // namespace tarnwell
