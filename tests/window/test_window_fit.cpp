// The window on a screen smaller than its design: run under the offscreen platform with a
// 1366x768 virtual screen (see CMakeLists.txt), once at scale 1 and once at scale 2.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <map>

#include "WindowFakes.h"
#include "window/ResultsView.h"
#include "window/WindowLayout.h"

namespace tarnwell {
namespace {

using namespace testing_fakes;

// Every control that stands on the window itself, as the designer names them.
const char* const kControls[] = {"PushButton8", "ListView1",    "PushButton1", "PushButton5",
                                 "PushButton3", "PushButton10", "Frame1",      "PushButton2",
                                 "ListView2",   "PushButton6",  "PushButton4", "PushButton9",
                                 "PushButton7", "ProgressBar1"};

TEST(WindowLayoutTest, ExtraSizeGoesToTheListsAndAcross) {
    const QRect designed(8, 40, 256, 27);
    const QSize extra(100, 90);
    const struct {
        Span span;
        Band band;
        QRect expected;
    } cases[] = {
        {Span::Full, Band::Top, QRect(8, 40, 356, 27)},
        {Span::LeftHalf, Band::BetweenLists, QRect(8, 70, 306, 27)},
        {Span::RightHalf, Band::BetweenLists, QRect(58, 70, 306, 27)},
        {Span::Full, Band::InputList, QRect(8, 40, 356, 57)},
        {Span::Full, Band::ResultsList, QRect(8, 70, 356, 87)},
        {Span::RightHalf, Band::Bottom, QRect(58, 130, 306, 27)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlaceControl(designed, c.span, c.band, extra), c.expected)
            << int(c.span) << " " << int(c.band);
        EXPECT_EQ(PlaceControl(designed, c.span, c.band, QSize(0, 0)), designed);
    }
    // Less height takes the lists' rows away in the same shares.
    EXPECT_EQ(PlaceControl(designed, Span::Full, Band::Bottom, QSize(0, -30)).top(), 10);
    // An odd extra width leaves no gap: the right half ends where the full width ends.
    const QRect right(136, 0, 128, 27);
    EXPECT_EQ(PlaceControl(right, Span::RightHalf, Band::Top, QSize(7, 0)).right(),
              PlaceControl(QRect(8, 0, 256, 27), Span::Full, Band::Top, QSize(7, 0)).right());
}

// Shorter than designed, the margin below the controls goes first, then the lists' rows
// down to their floors (in proportion to what each has above it), then some of the four
// gaps between the bands; past that the lists shrink in their usual shares.
TEST(WindowLayoutTest, ShorterWindowTakesTheMarginTheListsAndTheGapsInTurn) {
    const Slack slack{.bottomMargin = 8, .inputList = 40, .resultsList = 120, .perGap = 3};
    const QRect input(8, 40, 520, 121);
    const QRect between(8, 170, 520, 27);
    const QRect results(8, 512, 520, 189);
    const QRect bottom(8, 707, 520, 27);
    auto at = [&](int shorter, const QRect& designed, Band band) {
        return PlaceControl(designed, Span::Full, band, QSize(0, -shorter), slack);
    };
    // The margin alone: nothing moves.
    EXPECT_EQ(at(8, bottom, Band::Bottom), bottom);
    EXPECT_EQ(at(8, results, Band::ResultsList), results);
    // Then the lists, a quarter and three quarters here.
    EXPECT_EQ(at(8 + 80, input, Band::InputList).height(), 121 - 20);
    EXPECT_EQ(at(8 + 80, results, Band::ResultsList).height(), 189 - 60);
    EXPECT_EQ(at(8 + 80, between, Band::BetweenLists).top(), 170 - 20);
    EXPECT_EQ(at(8 + 80, bottom, Band::Bottom).top(), 707 - 80);
    // Then the gaps: the lists stay at their floors and each band moves up by the gaps
    // above it.
    const int all = 8 + 160 + 12;
    EXPECT_EQ(at(all, input, Band::InputList), QRect(8, 37, 520, 81));
    EXPECT_EQ(at(all, between, Band::BetweenLists).top(), 170 - 40 - 6);
    EXPECT_EQ(at(all, results, Band::ResultsList), QRect(8, 512 - 40 - 9, 520, 69));
    EXPECT_EQ(at(all, bottom, Band::Bottom).top(), 707 - 160 - 12);
    // Past all slack, a third and two thirds again.
    EXPECT_EQ(at(all + 30, input, Band::InputList).height(), 81 - 10);
    EXPECT_EQ(at(all + 30, results, Band::ResultsList).height(), 69 - 20);
    // Taller, the slack plays no part.
    EXPECT_EQ(at(-90, bottom, Band::Bottom),
              PlaceControl(bottom, Span::Full, Band::Bottom, QSize(0, 90)));
}

TEST(WindowLayoutTest, OpeningSizeKeepsToTheFreeArea) {
    const QSize frame(16, 48);
    const QSize designed(536, 811);
    const QSize minimum(536, 633);
    const struct {
        QSize available;
        QSize expected;
    } cases[] = {
        {QSize(1920, 1040), QSize(536, 811)},
        {QSize(1366, 768), QSize(536, 720)},
        // Shorter than the minimum: the contents scroll, and the window is the scroll bar
        // wider where the screen has the room.
        {QSize(683, 384), QSize(551, 336)},
        {QSize(560, 384), QSize(544, 336)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpeningSize(designed, minimum, c.available, frame, 15), c.expected)
            << c.available.width() << "x" << c.available.height();
    }
    EXPECT_EQ(AllowedMinimum(QSize(536, 600), QSize(1366, 768), frame), QSize(536, 600));
    EXPECT_EQ(AllowedMinimum(QSize(536, 600), QSize(683, 384), frame), QSize(536, 336));
}

class WindowFitTest : public testing::Test, protected WindowFakes {
  protected:
    Form1& Open() {
        form = std::make_unique<Form1>(Environment([] { return 50; }, [] {}));
        form->Form_Load();
        form->FitToScreen();
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }
    QWidget* Find(const char* name) {
        auto* widget = form->findChild<QWidget*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
};

// It opens inside the screen's free area with room for a title bar, and scrolling brings
// every control fully into view.
TEST_F(WindowFitTest, OpensInsideTheScreenWithEveryControlReachable) {
    Open();
    const QRect available = form->screen()->availableGeometry();
    // The laptop's screen, in logical pixels at the scale the test runs at.
    const qreal scale = form->screen()->devicePixelRatio();
    EXPECT_EQ(qRound(available.height() * scale), 768);
    EXPECT_LE(form->height(), available.height() - 48);
    EXPECT_LE(form->width(), available.width());
    EXPECT_LE(form->minimumHeight(), 640);
    if (form->screen()->devicePixelRatio() == 1.0 && available.height() <= 768) {
        EXPECT_LE(form->height(), 720);
    }
    auto* scroll = form->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The screen is wide enough: only the height scrolls, if anything.
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    for (const char* name : kControls) {
        QWidget* control = Find(name);
        scroll->ensureWidgetVisible(control, 0, 0);
        const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << name;
        EXPECT_GE(control->height(), 20) << name;
    }
}

// Larger, the lists take the extra height (a third and two thirds) and every control the
// extra width; the button rows keep their order. Smaller down to the minimum, the lists
// give the height back and nothing overlaps.
TEST_F(WindowFitTest, ResizingStretchesTheListsAndTheRows) {
    Open();
    auto designed = [this](const char* name) { return Find(name)->geometry(); };
    form->resize(form->DesignedSize());
    QCoreApplication::processEvents();
    std::map<std::string, QRect> before;
    for (const char* name : kControls) before[name] = designed(name);

    form->resize(form->DesignedSize() + QSize(120, 90));
    QCoreApplication::processEvents();
    EXPECT_EQ(designed("ListView1").height(), before["ListView1"].height() + 30);
    EXPECT_EQ(designed("ListView2").height(), before["ListView2"].height() + 60);
    EXPECT_EQ(designed("ProgressBar1").top(), before["ProgressBar1"].top() + 90);
    EXPECT_EQ(designed("Frame1").width(), before["Frame1"].width() + 120);
    EXPECT_EQ(designed("PushButton1").width(), before["PushButton1"].width() + 60);
    EXPECT_EQ(designed("PushButton5").right(), designed("Frame1").right());
    EXPECT_LT(designed("PushButton1").right(), designed("PushButton5").left());
    EXPECT_EQ(designed("PushButton1").top(), designed("PushButton5").top());

    form->resize(QSize(form->DesignedSize().width(), form->minimumHeight()));
    QCoreApplication::processEvents();
    for (std::size_t i = 1; i < std::size(kControls); ++i) {
        const QRect above = designed(kControls[i - 1]);
        const QRect below = designed(kControls[i]);
        if (above.top() != below.top()) {
            EXPECT_LE(above.bottom(), below.top()) << kControls[i];
        }
    }
    // At the least height each list still shows four whole rows under its header.
    auto* inputs = static_cast<QTableView*>(Find("ListView1"));
    EXPECT_GE(inputs->viewport()->height(), 4 * inputs->verticalHeader()->defaultSectionSize());
    auto* results = static_cast<ResultsView*>(Find("ListView2"));
    EXPECT_GE(results->PageRows(), 4u);
}

}  // namespace
}  // namespace tarnwell
