#include "window/WindowLayout.h"

#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include "window/ResultsView.h"

namespace tarnwell {

namespace {

constexpr int kTwipsPerInch = 1440;
constexpr int kClientWidth = 8040;
constexpr int kClientHeight = 12165;  // the controls need 12045; the rest is the bottom margin
// The least height the controls are laid out at: the two lists shrink to about two rows
// each. A smaller window scrolls.
constexpr int kMinimumClientHeight = 9000;
// Room for the window manager's title bar and borders, where the window cannot ask for
// its real frame yet (before it first shows).
constexpr int kFrameAllowanceX = 16;
constexpr int kFrameAllowanceY = 48;
constexpr int kColumnWidth = 7000;
constexpr int kListLeft = 120;
constexpr int kListWidth = 7800;

}  // namespace

QRect PlaceControl(const QRect& designed, Span span, Band band, QSize extra) {
    QRect place = designed;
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
    const int inputShare = extra.height() / 3;
    const int resultsShare = extra.height() - inputShare;
    switch (band) {
        case Band::Top:
            break;
        case Band::InputList:
            place.setHeight(designed.height() + inputShare);
            break;
        case Band::BetweenLists:
            place.moveTop(designed.top() + inputShare);
            break;
        case Band::ResultsList:
            place.moveTop(designed.top() + inputShare);
            place.setHeight(designed.height() + resultsShare);
            break;
        case Band::Bottom:
            place.moveTop(designed.top() + extra.height());
            break;
    }
    return place;
}

QSize OpeningSize(QSize designed, QSize available, QSize frame) {
    return designed.boundedTo(available - frame).expandedTo(QSize(1, 1));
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
    canvas_->setMinimumSize(MinimumLayoutSize());
    canvas_->resize(DesignedSize());
    scrollArea_->setWidget(canvas_);
    window.setMinimumSize(MinimumLayoutSize());
    window.resize(DesignedSize());
    canvas_->installEventFilter(this);
}

int WindowLayout::TwipsToPixelsX(int twips) const {
    return static_cast<int>(std::lround(double(twips) * window_.logicalDpiX() / kTwipsPerInch));
}

int WindowLayout::TwipsToPixelsY(int twips) const {
    return static_cast<int>(std::lround(double(twips) * window_.logicalDpiY() / kTwipsPerInch));
}

QRect WindowLayout::Twips(int left, int top, int width, int height) const {
    const int x = TwipsToPixelsX(left);
    const int y = TwipsToPixelsY(top);
    return QRect(x, y, TwipsToPixelsX(left + width) - x, TwipsToPixelsY(top + height) - y);
}

QSize WindowLayout::DesignedSize() const {
    return QSize(TwipsToPixelsX(kClientWidth), TwipsToPixelsY(kClientHeight));
}

QSize WindowLayout::MinimumLayoutSize() const {
    return QSize(TwipsToPixelsX(kClientWidth), TwipsToPixelsY(kMinimumClientHeight));
}

int WindowLayout::DesignedColumnWidth() const {
    return TwipsToPixelsX(kColumnWidth);
}

void WindowLayout::Place(QWidget* control, QRect designed, Span span, Band band) {
    placements_.push_back(Placement{control, designed, span, band});
    control->setGeometry(PlaceControl(designed, span, band, canvas_->size() - DesignedSize()));
}

void WindowLayout::Arrange() {
    const QSize extra = canvas_->size() - DesignedSize();
    for (const Placement& placement : placements_) {
        placement.control->setGeometry(
            PlaceControl(placement.designed, placement.span, placement.band, extra));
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
    window_.resize(OpeningSize(DesignedSize(), available, frame));
}

void WindowLayout::FollowColumnWidth(ResultsView* list) {
    if (followed_ != list) {
        if (followed_) followed_->removeEventFilter(this);
        followed_ = list;
        list->installEventFilter(this);
    }
    SetFollowedWidth(true);
}

void WindowLayout::SetFollowedWidth(bool always) {
    // The designed column, widened by as much as the list is wider than designed.
    const int designed = Twips(kListLeft, 0, kListWidth, 0).width();
    const int extra = std::max(0, followed_->width() - designed);
    const int width = DesignedColumnWidth() + extra;
    // A column the user has sized by hand keeps its width.
    if (!always && followed_->ColumnWidth() != followedWidth_) return;
    followedWidth_ = width;
    followed_->SetColumnWidth(width);
}

bool WindowLayout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == canvas_) Arrange();
        if (followed_ && watched == followed_) SetFollowedWidth(false);
    }
    return false;
}

}  // namespace tarnwell
