#pragma once

#include <QCursor>
#include <QObject>
#include <optional>
#include <vector>

#include "platform/Platform.h"

class QAbstractScrollArea;
class QWidget;

namespace tarnwell {

// The window's mouse pointer, which doubles as its busy marker: the hand (the program's own
// cursor file, where it has one) over the buttons, the default pointer over the background
// and the lists, and the hourglass everywhere while the window is busy, text boxes
// included. Under the busy pointer, moving the mouse changes nothing.
class WindowPointer : public QObject, public platform::Pointer {
  public:
    explicit WindowPointer(QWidget& window) : window_(window) {}

    platform::PointerState State() override { return state_; }
    void SetState(platform::PointerState state) override;

    // The hand shown for the custom state; without one, the default pointer.
    void SetHandCursor(std::optional<QCursor> hand) { hand_ = std::move(hand); }
    bool HasCustomCursor() const { return hand_.has_value(); }

    // Text boxes keep their I-beam except while the window is busy.
    void SetTextBoxes(std::vector<QWidget*> boxes) { textBoxes_ = std::move(boxes); }
    // The pointer turns to the hand over a button, and back to the default over the bare
    // background (not over its children) or a list's rows or header.
    void WatchButton(QWidget* button);
    void WatchBackground(QWidget* background);
    void WatchList(QAbstractScrollArea* list, QWidget* header);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Apply();
    void Hover(platform::PointerState state);

    QWidget& window_;
    platform::PointerState state_ = platform::PointerState::Default;
    std::optional<QCursor> hand_;
    std::vector<QWidget*> textBoxes_;
    std::vector<QObject*> buttons_;
    std::vector<QObject*> backgrounds_;
    std::vector<QObject*> listParts_;
};

}  // namespace tarnwell
