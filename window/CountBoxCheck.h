#pragma once

#include <QObject>
#include <array>
#include <functional>

class QLineEdit;
class QWidget;

namespace tarnwell {

class ClickSwallower;

// Leaving a count box for another control of the window has its text checked, once the
// focus has moved (`check` gets the box's number, 1 or 2). A mouse click that leaves a box
// holding no number does not happen: the check answers it. Focus moves made by the check
// itself, or by leaving the window or opening a menu, are not checked.
class CountBoxCheck : public QObject {
  public:
    CountBoxCheck(QWidget& window, std::array<QLineEdit*, 2> boxes,
                  std::function<void(int box)> check);
    ~CountBoxCheck() override;

    // Moves the focus to a box for a check: the other box's loss of focus is ours, not the
    // user's, and is not checked in turn.
    void Focus(QLineEdit* box);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::array<QLineEdit*, 2> boxes_;
    std::function<void(int box)> check_;
    ClickSwallower* swallower_;
    bool checking_ = false;  // a box is being checked: its focus moves are ours
};

}  // namespace tarnwell
