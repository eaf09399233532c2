#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "window/ErrorReport.h"

namespace tarnwell {
namespace {

class RecordingReporter : public ErrorReporter {
  public:
    void Report(const ErrorReportEntry& entry) override { entries.push_back(entry); }
    std::vector<ErrorReportEntry> entries;
};

TEST(ErrorReportTest, MessageTextIsExact) {
    EXPECT_EQ(FormatErrorReport("File not found", tags::kPushButton2, 124),
              "File not found\r\nin Pellucor2021/08/31.Form1.PushButton2_Click at line 124\r\r"
              "Please email screenshot of this message to support@quenbry.example");
    EXPECT_EQ(kErrorReportTitle, "Application Error");
    EXPECT_EQ(tags::kGetSubDirectories, "in Ostrevane2021/08/31.AddFolder.GetSubDirectories2016 ");
}

TEST(ErrorReportTest, TrapReportsEachFailureWithItsLineAndCarriesOn) {
    RecordingReporter reporter;
    Trap trap(reporter, tags::kHasZipCode);
    std::vector<int> ran;
    trap(100, [&] { throw std::runtime_error("first"); });
    trap(102, [&] { ran.push_back(102); });
    trap(104, [&] { throw Failure("Overflow"); });
    trap(106, [&] { ran.push_back(106); });

    EXPECT_EQ(ran, (std::vector<int>{102, 106}));
    ASSERT_EQ(reporter.entries.size(), 2u);
    EXPECT_EQ(reporter.entries[0].description, "first");
    EXPECT_EQ(reporter.entries[0].line, 100);
    EXPECT_EQ(reporter.entries[0].tag, "in Pellucor2021/08/31.Zip.hasZipCode ");
    EXPECT_EQ(reporter.entries[1].description, "Overflow");
    EXPECT_EQ(reporter.entries[1].line, 104);
}

// Each report says what it stands for, whatever its statement's number: a failed read, a
// notice about a file, or a failed statement; a statement after a read is a plain one again.
TEST(ErrorReportTest, EachReportCarriesItsKind) {
    RecordingReporter reporter;
    Trap trap(reporter, tags::kPushButton2);
    trap.Reading(124, [] { throw std::runtime_error("No such file or directory"); });
    trap.Reading(124, [] { throw Notice("no text"); });
    trap(126, [] { throw std::runtime_error("Overflow"); });
    // A read that runs a statement of its own before it fails is still a read.
    trap.Reading(124, [&] {
        trap(130, [] {});
        throw std::runtime_error("Input/output error");
    });
    EXPECT_THROW(trap.Reading(124, [] { throw std::bad_alloc(); }), OperationAbandoned);

    std::vector<ReportKind> kinds;
    for (const ErrorReportEntry& entry : reporter.entries) kinds.push_back(entry.kind);
    EXPECT_EQ(kinds, (std::vector<ReportKind>{ReportKind::ReadFailure, ReportKind::Notice,
                                              ReportKind::Failure, ReportKind::ReadFailure,
                                              ReportKind::ReadFailure}));
}

// Running out of memory ends the operation, also when reporting it needs memory that is
// not there: the report is tried with the memory set aside for it, and whatever it throws
// stays inside the trap.
TEST(ErrorReportTest, RunningOutOfMemoryEndsTheOperationEvenWhenItsReportFails) {
    struct StarvedReporter : ErrorReporter {
        void Report(const ErrorReportEntry& entry) override {
            ++tries;
            if (tries == 1) throw std::bad_alloc();
            entries.push_back(entry);
        }
        int tries = 0;
        std::vector<ErrorReportEntry> entries;
    };
    for (const bool failsFirst : {false, true}) {
        StarvedReporter reporter;
        reporter.tries = failsFirst ? 0 : 1;
        Trap trap(reporter, tags::kPushButton2);
        EXPECT_THROW(trap(130, [] { throw std::bad_alloc(); }), OperationAbandoned);
        if (failsFirst) {
            EXPECT_TRUE(reporter.entries.empty()) << "the report that failed is lost, no more";
        } else {
            ASSERT_EQ(reporter.entries.size(), 1u);
            EXPECT_EQ(reporter.entries[0].description, "Out of memory");
            EXPECT_EQ(reporter.entries[0].line, 130);
        }
    }
}

}  // namespace
}  // namespace tarnwell
