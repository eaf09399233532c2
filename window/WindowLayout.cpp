/*
 * Turns a main-window layout designed in twips into pixel geometry and keeps it current as the
 * window changes size. Free functions do the arithmetic: BandsFor splits a height difference into
 * list growth and band moves, PlaceControl applies it with the width split, and OpeningSize and
 * AllowedMinimum size the window for a screen. WindowLayout records each placed control with its
 * designed rectangle, and its event filter re-runs Arrange on each canvas resize, so controls are
 * always recomputed from the design rather than from their last place. SetListFloors derives the
 * slack and minimum height from the placements, so it must come after every Place call.
 */
#include "window/WindowLayout.h"

#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include "window/ResultsView.h"

namespace tarnwell {

namespace {

constexpr int kTwipsPerInch = 1440;
constexpr int kClientWidth = 8040;
constexpr int kClientHeight = 12165;  // the controls need 12045; the rest is the bottom margin
// How much of each gap between the bands a short window takes: the gaps are 90 to 135.
constexpr int kGapSlack = 45;
// Room for the window manager's title bar and borders, where the window cannot ask for
// its real frame yet (before it first shows).
constexpr int kFrameAllowanceX = 16;
constexpr int kFrameAllowanceY = 48;
constexpr int kColumnWidth = 7000;
constexpr int kListLeft = 120;
constexpr int kListWidth = 7800;

}  // namespace

// At 96 dpi the column is 467 px and the designed list 520 px; a 620 px list gives 467 + 100 =
// 567, and with fillView and a 600 px view, 600. A list narrower than designed keeps the designed
// column width.
int FollowedColumnWidth(int designedColumn, int designedList, int list, int view, bool fillView) {
    const int width = designedColumn + std::max(0, list - designedList);
    return fillView ? std::max(width, view) : width;
}

namespace {

// How far the bands of a window `extraHeight` pixels taller than designed (shorter where
// negative) move down, and how much taller the two lists get.
struct Bands {
    int move[5] = {};  // by Band
    int inputGrowth = 0;
    int resultsGrowth = 0;
};

Bands BandsFor(int extraHeight, const Slack& slack) {
    Bands bands;
    // Gap cuts stay zero when the window is taller, so then only list growth moves the bands.
    int gapCut[4] = {};
    if (extraHeight >= 0) {
        bands.inputGrowth = extraHeight / 3;
        bands.resultsGrowth = extraHeight - bands.inputGrowth;
    } else {
        // Example: extraHeight -200 with slack 30/60/120/3 leaves 170 after the margin; the lists
        // give 170 of their 180, input 170*60/180 = 56 and results 114, and no gap is cut.
        int shortage = -extraHeight;
        shortage -= std::min(shortage, slack.bottomMargin);
        const int listSlack = slack.inputList + slack.resultsList;
        const int fromLists = std::min(shortage, listSlack);
        shortage -= fromLists;
        int inputCut = listSlack > 0 ? fromLists * slack.inputList / listSlack : 0;
        int resultsCut = fromLists - inputCut;
        const int fromGaps = std::min(shortage, 4 * slack.perGap);
        shortage -= fromGaps;
        // Spreads the gap cut evenly, the first gaps taking the remainder: 10 gives 3, 3, 2, 2.
        for (int gap = 0; gap < 4; ++gap) gapCut[gap] = fromGaps / 4 + (gap < fromGaps % 4 ? 1 : 0);
        // Past every slack the rest comes from the lists in their growth shares, input a third,
        // rounded down.
        inputCut += shortage / 3;
        resultsCut += shortage - shortage / 3;
        bands.inputGrowth = -inputCut;
        bands.resultsGrowth = -resultsCut;
    }
    const int input = static_cast<int>(Band::InputList);
    const int between = static_cast<int>(Band::BetweenLists);
    const int results = static_cast<int>(Band::ResultsList);
    const int bottom = static_cast<int>(Band::Bottom);
    // Each band moves up by the cuts of the gaps above it and down by the growth of the list above
    // it; Band::Top stays at move 0.
    bands.move[input] = -gapCut[0];
    bands.move[between] = bands.move[input] - gapCut[1] + bands.inputGrowth;
    bands.move[results] = bands.move[between] - gapCut[2];
    bands.move[bottom] = bands.move[results] - gapCut[3] + bands.resultsGrowth;
    return bands;
}

}  // namespace

QRect PlaceControl(const QRect& designed, Span span, Band band, QSize extra, const Slack& slack) {
    QRect place = designed;
    // Division truncates toward zero: extra width 7 widens the left half by 3 and the right half
    // by 4, and -7 gives -3 and -4, so the halves always meet.
    const int leftShare = extra.width() / 2;
    switch (span) {
        case Span::Full:
            place.setWidth(designed.width() + extra.width());
            break;
        case Span::LeftHalf:
            place.setWidth(designed.width() + leftShare);
            break;
        case Span::RightHalf:
            place.moveLeft(designed.left() + leftShare);
            place.setWidth(designed.width() + extra.width() - leftShare);
            break;
    }
    const Bands bands = BandsFor(extra.height(), slack);
    place.moveTop(designed.top() + bands.move[static_cast<int>(band)]);
    if (band == Band::InputList) place.setHeight(designed.height() + bands.inputGrowth);
    if (band == Band::ResultsList) place.setHeight(designed.height() + bands.resultsGrowth);
    return place;
}

QSize OpeningSize(QSize designed, QSize minimum, QSize available, QSize frame, int scrollBar) {
    // Where the frame exceeds the free area, room goes negative, and expandedTo keeps the result
    // at least 1x1.
    const QSize room = available - frame;
    QSize size = designed;
    // The scroll bar's width is added before bounding, so a narrow screen may take it back.
    if (room.height() < minimum.height()) size.rwidth() += scrollBar;
    return size.boundedTo(room).expandedTo(QSize(1, 1));
}

QSize AllowedMinimum(QSize minimum, QSize available, QSize frame) {
    return minimum.boundedTo(available - frame).expandedTo(QSize(1, 1));
}

WindowLayout::WindowLayout(QWidget& window) : QObject(&window), window_(window) {
    auto* frameLayout = new QVBoxLayout(&window);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea_ = new QScrollArea(&window);
    scrollArea_->setObjectName(QStringLiteral("Form1Scroll"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setWidgetResizable(true);
    frameLayout->addWidget(scrollArea_);
    canvas_ = new QWidget();
    canvas_->setObjectName(QStringLiteral("Form1Canvas"));
    canvas_->setAutoFillBackground(true);
    canvas_->setMouseTracking(true);
    // The canvas minimum keeps the resizable scroll area from squeezing the controls below the
    // layout's minimum; a smaller window scrolls instead.
    canvas_->setMinimumSize(MinimumLayoutSize());
    canvas_->resize(DesignedSize());
    scrollArea_->setWidget(canvas_);
    window.setMinimumSize(MinimumLayoutSize());
    window.resize(DesignedSize());
    // Every canvas resize arrives in eventFilter, which re-arranges the placed controls.
    canvas_->installEventFilter(this);
}

int WindowLayout::TwipsToPixelsX(int twips) const {
    // At 96 dpi, 1440 twips give 96 px; lround rounds halves away from zero.
    return static_cast<int>(std::lround(double(twips) * window_.logicalDpiX() / kTwipsPerInch));
}

int WindowLayout::TwipsToPixelsY(int twips) const {
    return static_cast<int>(std::lround(double(twips) * window_.logicalDpiY() / kTwipsPerInch));
}

QRect WindowLayout::Twips(int left, int top, int width, int height) const {
    const int x = TwipsToPixelsX(left);
    const int y = TwipsToPixelsY(top);
    // Width and height are taken between converted edges, so rectangles that touch in twips also
    // touch in pixels after rounding.
    return QRect(x, y, TwipsToPixelsX(left + width) - x, TwipsToPixelsY(top + height) - y);
}

QSize WindowLayout::DesignedSize() const {
    return QSize(TwipsToPixelsX(kClientWidth), TwipsToPixelsY(kClientHeight));
}

QSize WindowLayout::MinimumLayoutSize() const {
    const QSize designed = DesignedSize();
    // Until SetListFloors runs, minimumHeight_ is 0 and the minimum is the designed size; the
    // minimum never exceeds the designed height.
    if (minimumHeight_ <= 0) return designed;
    return QSize(designed.width(), std::min(minimumHeight_, designed.height()));
}

void WindowLayout::SetListFloors(int inputList, int resultsList) {
    int lowest = 0;
    int inputHeight = 0;
    int resultsHeight = 0;
    for (const Placement& placement : placements_) {
        // QRect::bottom() is inclusive, hence the +1. Where several controls share a list band,
        // the last one's height counts.
        lowest = std::max(lowest, placement.designed.bottom() + 1);
        if (placement.band == Band::InputList) inputHeight = placement.designed.height();
        if (placement.band == Band::ResultsList) resultsHeight = placement.designed.height();
    }
    const int designed = DesignedSize().height();
    // At 96 dpi the designed height is 811 px and the controls end at 803, leaving an 8 px margin;
    // perGap is 3 px.
    slack_.bottomMargin = std::max(0, designed - lowest);
    slack_.inputList = std::max(0, inputHeight - inputList);
    slack_.resultsList = std::max(0, resultsHeight - resultsList);
    slack_.perGap = TwipsToPixelsY(kGapSlack);
    minimumHeight_ =
        designed - slack_.bottomMargin - slack_.inputList - slack_.resultsList - 4 * slack_.perGap;
    canvas_->setMinimumSize(MinimumLayoutSize());
    window_.setMinimumSize(MinimumLayoutSize());
    // Re-places every control with the new slack.
    Arrange();
}

void WindowLayout::Place(QWidget* control, QRect designed, Span span, Band band) {
    placements_.push_back(Placement{control, designed, span, band});
    // Placed at once for the canvas's current size, which may already differ from the designed
    // size.
    control->setGeometry(
        PlaceControl(designed, span, band, canvas_->size() - DesignedSize(), slack_));
}

void WindowLayout::Arrange() {
    const QSize extra = canvas_->size() - DesignedSize();
    for (const Placement& placement : placements_) {
        placement.control->setGeometry(
            PlaceControl(placement.designed, placement.span, placement.band, extra, slack_));
    }
}

void WindowLayout::FitToScreen() {
    const QScreen* screen = window_.screen();
    if (!screen) return;
    const QSize available = screen->availableGeometry().size();
    QSize frame(kFrameAllowanceX, kFrameAllowanceY);
    if (window_.isVisible())
        frame = frame.expandedTo(window_.frameGeometry().size() - window_.size());
    window_.setMinimumSize(AllowedMinimum(MinimumLayoutSize(), available, frame));
    const int scrollBar = scrollArea_->verticalScrollBar()->sizeHint().width();
    // At a fractional scale the window's width is rounded to whole device pixels and may
    // come back a pixel short, which would bring a horizontal scroll bar for that pixel.
    const qreal ratio = window_.devicePixelRatioF();
    const int rounding = ratio != std::floor(ratio) ? 1 : 0;
    QSize size = OpeningSize(DesignedSize(), MinimumLayoutSize(), available, frame, scrollBar);
    // The rounding pixel is capped at the room across, which is at least 1.
    size.rwidth() =
        std::min(size.width() + rounding, std::max(1, available.width() - frame.width()));
    window_.resize(size);
}

void WindowLayout::FollowColumnWidth(ResultsView* list) {
    Follow(Followed{list, list->viewport(), [list] { return list->ColumnWidth(); },
                    [list](int width) { list->SetColumnWidth(width); }, true});
}

void WindowLayout::FollowColumnWidth(QTableView* list) {
    Follow(Followed{list, list->viewport(), [list] { return list->columnWidth(0); },
                    [list](int width) { list->setColumnWidth(0, width); }, false});
}

void WindowLayout::Follow(Followed followed) {
    for (Followed& known : followed_) {
        // Following the same list again only reapplies its width; the filter is not installed
        // twice.
        if (known.list == followed.list) {
            SetFollowedWidth(known, true);
            return;
        }
    }
    // The view changes size with the list and also when a scroll bar comes or goes.
    followed.view->installEventFilter(this);
    followed_.push_back(std::move(followed));
    SetFollowedWidth(followed_.back(), true);
}

void WindowLayout::SetFollowedWidth(Followed& followed, bool always) {
    // A width that differs from the one last set here is kept; forced calls ignore it, and the
    // first call from Follow is always forced.
    if (!always && followed.width() != followed.lastSet) return;
    const int width = FollowedColumnWidth(
        TwipsToPixelsX(kColumnWidth), Twips(kListLeft, 0, kListWidth, 0).width(),
        followed.list->width(), followed.view->width(), followed.fillView);
    followed.lastSet = width;
    followed.setWidth(width);
}

bool WindowLayout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == canvas_) Arrange();
        for (Followed& followed : followed_) {
            // Each followed view is matched by pointer, so a list may be both placed on the canvas
            // and followed.
            if (watched == followed.view) SetFollowedWidth(followed, false);
        }
    }
    // Returning false lets every resize reach the watched widget as well.
    return false;
}

}  // namespace tarnwell
