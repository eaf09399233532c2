#include "window/WindowLayout.h"

#include <algorithm>

namespace tarnwell {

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

}  // namespace tarnwell
