#include "window/CountBoxCheck.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QWidget>

#include "window/Options.h"

namespace tarnwell {

// While a count box's leave is being checked, the mouse press that moved the focus out of
// it (and its release) is dropped, so the click never happens: the check's message stands
// between the press and whatever the press would have done, every time.
class ClickSwallower : public QObject {
  public:
    explicit ClickSwallower(QWidget& window) : QObject(&window), window_(&window) {}
    ~ClickSwallower() override { Disarm(); }

    void Arm() {
        if (armed_) return;
        armed_ = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
    void Disarm() {
        if (!armed_) return;
        armed_ = false;
        QCoreApplication::instance()->removeEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick: {
                auto* widget = qobject_cast<QWidget*>(watched);
                return widget && widget->window() == window_;
            }
            default:
                return false;
        }
    }

  private:
    QWidget* window_;
    bool armed_ = false;
};

CountBoxCheck::CountBoxCheck(QWidget& window, std::array<QLineEdit*, 2> boxes,
                             std::function<void(int box)> check)
    : QObject(&window),
      boxes_(boxes),
      check_(std::move(check)),
      swallower_(new ClickSwallower(window)) {
    for (QLineEdit* box : boxes_) box->installEventFilter(this);
}

CountBoxCheck::~CountBoxCheck() = default;

void CountBoxCheck::Focus(QLineEdit* box) {
    const bool checking = checking_;
    checking_ = true;
    box->setFocus(Qt::OtherFocusReason);
    checking_ = checking;
}

bool CountBoxCheck::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusOut || checking_) return false;
    const int box = watched == boxes_[0] ? 1 : watched == boxes_[1] ? 2 : 0;
    if (box == 0) return false;
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Leaving the window or opening a menu is no move to another control.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    // The press that moved the focus is on its way right after this focus change.
    if (reason == Qt::MouseFocusReason &&
        CountBoxProblem(boxes_[static_cast<std::size_t>(box - 1)]->text().toStdString())) {
        swallower_->Arm();
    }
    QMetaObject::invokeMethod(
        this,
        [this, box] {
            checking_ = true;
            check_(box);
            checking_ = false;
            swallower_->Disarm();
        },
        Qt::QueuedConnection);
    return false;
}

}  // namespace tarnwell
