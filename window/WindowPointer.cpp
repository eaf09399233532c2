/*
 * Keeps the window's pointer in step with a busy, custom or default state. Apply pushes the stored
 * state onto the window and the text boxes, and SetState calls it only when the state changes. The
 * Watch methods turn on mouse tracking and install this object as event filter, so enter and move
 * events reach eventFilter, which routes them through Hover.
 */
#include "window/WindowPointer.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <algorithm>

namespace tarnwell {

namespace {

bool Holds(const std::vector<QObject*>& objects, const QObject* object) {
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

}  // namespace

void WindowPointer::SetState(platform::PointerState state) {
    if (state == state_) return;
    state_ = state;
    Apply();
}

void WindowPointer::Apply() {
    switch (state_) {
        case platform::PointerState::Busy:
            window_.setCursor(Qt::WaitCursor);
            // Returning here skips the I-beam loop below, so text boxes show the wait cursor too.
            for (QWidget* box : textBoxes_) box->setCursor(Qt::WaitCursor);
            return;
        case platform::PointerState::Custom:
            if (hand_) {
                window_.setCursor(*hand_);
            } else {
                window_.unsetCursor();
            }
            break;
        case platform::PointerState::Default:
            window_.unsetCursor();
            break;
    }
    // Reached for Custom and Default, giving back the I-beam the Busy case replaced.
    for (QWidget* box : textBoxes_) box->setCursor(Qt::IBeamCursor);
}

void WindowPointer::Hover(platform::PointerState state) {
    // A busy window ignores hovering; only a direct SetState call leaves Busy.
    if (state_ != platform::PointerState::Busy) SetState(state);
}

void WindowPointer::WatchButton(QWidget* button) {
    button->setMouseTracking(true);
    buttons_.push_back(button);
    button->installEventFilter(this);
}

void WindowPointer::WatchBackground(QWidget* background) {
    background->setMouseTracking(true);
    backgrounds_.push_back(background);
    background->installEventFilter(this);
}

void WindowPointer::WatchList(QAbstractScrollArea* list, QWidget* header) {
    for (QWidget* part : {list->viewport(), header}) {
        part->setMouseTracking(true);
        listParts_.push_back(part);
        part->installEventFilter(this);
    }
}

bool WindowPointer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool hover = type == QEvent::Enter || type == QEvent::MouseMove;
    if (!hover) return false;
    if (Holds(buttons_, watched) || Holds(listParts_, watched)) {
        // A widget in both lists counts as a button.
        Hover(Holds(buttons_, watched) ? platform::PointerState::Custom
                                       : platform::PointerState::Default);
    } else if (type == QEvent::MouseMove && Holds(backgrounds_, watched)) {
        // Only the background itself: moves over the children reach here too.
        const auto* move = static_cast<QMouseEvent*>(event);
        // childAt takes the position local to the watched widget and gives null only over the bare
        // background.
        if (static_cast<QWidget*>(watched)->childAt(move->position().toPoint()) == nullptr) {
            Hover(platform::PointerState::Default);
        }
    }
    // Returning false lets every event still reach the watched widget.
    return false;
}

}  // namespace tarnwell
