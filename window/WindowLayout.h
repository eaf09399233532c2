#pragma once

#include <QRect>
#include <QSize>

namespace tarnwell {

// How a control of the main window follows the window's size. The window is designed at
// one size; every control keeps its designed place at that size, and a larger or smaller
// window moves and stretches the controls by the difference ("extra", negative when
// smaller).

// Across: a control spans the whole width, or one of the two halves of a button row.
enum class Span { Full, LeftHalf, RightHalf };

// Down: the two lists take the extra height, the input list a third and the results list
// the rest; what lies between or below them moves down with them.
enum class Band { Top, InputList, BetweenLists, ResultsList, Bottom };

// Where a control designed at `designed` stands when the window has `extra` pixels more
// (or fewer) than its designed size.
QRect PlaceControl(const QRect& designed, Span span, Band band, QSize extra);

// The size a window designed at `designed`, never smaller than `minimum`, opens at on a
// screen whose free area is `available`, leaving `frame` for the window manager's
// decorations: the designed size where it fits, else as much as fits.
QSize OpeningSize(QSize designed, QSize available, QSize frame);

// The smallest size the window allows: its own minimum, or less where the screen's free
// area (less the frame) is smaller still; the rest is then reached by scrolling.
QSize AllowedMinimum(QSize minimum, QSize available, QSize frame);

}  // namespace tarnwell
