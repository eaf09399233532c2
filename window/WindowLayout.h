#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <functional>
#include <vector>

class QAbstractScrollArea;
class QScrollArea;
class QTableView;
class QWidget;

namespace tarnwell {

class ResultsView;

// How a control of the main window follows the window's size. The window is designed at
// one size; every control keeps its designed place at that size, and a larger or smaller
// window moves and stretches the controls by the difference ("extra", negative when
// smaller).

// Across: a control spans the whole width, or one of the two halves of a button row.
enum class Span { Full, LeftHalf, RightHalf };

// Down: the two lists take the extra height, the input list a third and the results list
// the rest; what lies between or below them moves down with them.
enum class Band { Top, InputList, BetweenLists, ResultsList, Bottom };

// What the layout gives up, in pixels, where the window is shorter than designed, in this
// order: the margin below the last control; then the lists' heights above their floors
// (enough for a few rows), each list in proportion to what it has above its floor; then
// some of each of the four gaps between the bands, evenly. Past all of that the lists
// shrink further, in the shares they grow by. Without slack, the lists give up everything.
struct Slack {
    int bottomMargin = 0;
    int inputList = 0;
    int resultsList = 0;
    int perGap = 0;
};

// Where a control designed at `designed` stands when the window has `extra` pixels more
// (or fewer) than its designed size.
QRect PlaceControl(const QRect& designed, Span span, Band band, QSize extra,
                   const Slack& slack = {});

// The size a window designed at `designed` opens at on a screen whose free area is
// `available`, leaving `frame` for the window manager's decorations: the designed size where
// it fits, else as much as fits. Where it opens shorter than `minimum`, its contents scroll
// up and down, and it is `scrollBar` wider where the screen allows, so that the scroll bar
// takes no width from the contents.
QSize OpeningSize(QSize designed, QSize minimum, QSize available, QSize frame, int scrollBar);

// How wide a list's followed column is: its designed width plus however much wider the list
// is than designed; with `fillView`, at least as wide as the list's view, so that a row is
// cut only where it is wider than what the list shows.
int FollowedColumnWidth(int designedColumn, int designedList, int list, int view, bool fillView);

// The smallest size the window allows: its own minimum, or less where the screen's free
// area (less the frame) is smaller still; the rest is then reached by scrolling.
QSize AllowedMinimum(QSize minimum, QSize available, QSize frame);

// The main window's layout, measured in twips (1440 to the inch) at the window's logical
// resolution. The controls stand on a canvas inside a frameless scroll area that fills the
// window: the canvas is as large as the window when the window is at least the layout's
// minimum, larger (and scrolled) otherwise. Every placed control is moved and stretched
// when the canvas changes size, and a followed list column takes the list's extra width.
class WindowLayout : public QObject {
  public:
    // Makes the scroll area and the canvas on `window` and gives the window its designed
    // size.
    explicit WindowLayout(QWidget& window);

    QWidget* Canvas() const { return canvas_; }

    int TwipsToPixelsX(int twips) const;
    int TwipsToPixelsY(int twips) const;
    QRect Twips(int left, int top, int width, int height) const;

    // The size the layout is drawn for, and the smallest the controls are laid out at
    // (the lists shorter); a smaller window scrolls.
    QSize DesignedSize() const;
    QSize MinimumLayoutSize() const;

    // The least heights of the two lists: a shorter window takes the margin below the
    // controls, the lists' rows down to these heights and a little of the gaps between the
    // bands, and the layout's minimum becomes the height where all of that is used up. Call
    // once every control is placed.
    void SetListFloors(int inputList, int resultsList);

    // Puts a control of the canvas at its designed place and keeps it there on resizes.
    void Place(QWidget* control, QRect designed, Span span, Band band);

    // Sizes the window for the screen it opens on: the designed size where it fits, else
    // the screen's free area less the window frame. Call before the first show.
    void FitToScreen();

    // The list's one column takes the list's extra width (FollowedColumnWidth), now and
    // whenever the list or its view changes size; a column the user has sized by hand keeps
    // its width. The results column fills the view; the input list's only follows.
    void FollowColumnWidth(ResultsView* list);
    void FollowColumnWidth(QTableView* list);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Placement {
        QWidget* control;
        QRect designed;
        Span span;
        Band band;
    };
    struct Followed {
        QAbstractScrollArea* list;
        QWidget* view;  // kept: the list may be on its way out when its view reports
        std::function<int()> width;
        std::function<void(int)> setWidth;
        bool fillView;
        int lastSet = -1;  // the column's width as last set here
    };
    void Arrange();
    void Follow(Followed followed);
    void SetFollowedWidth(Followed& followed, bool always);

    QWidget& window_;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* canvas_ = nullptr;  // holds every control
    std::vector<Placement> placements_;
    Slack slack_;
    int minimumHeight_ = 0;
    std::vector<Followed> followed_;
};

}  // namespace tarnwell
