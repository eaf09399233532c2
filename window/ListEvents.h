#pragma once

#include <QObject>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractScrollArea;
class QWidget;
class QTableView;

namespace tarnwell {

class ResultsView;

// The key code of a key as the list handlers know it (46 for Delete); 0 for keys they
// have no code for.
int KeyCodeOf(int qtKey);

// What a list does with its keys, double-clicks and drops of files. Each handler reports
// its own failures; a handler left empty leaves its events to the list.
struct ListHandlers {
    std::function<void(int keyCode)> keyDown;
    std::function<void()> doubleClick;
    std::function<void(const std::vector<std::string>& paths)> drop;  // local files only
    std::function<void()> copy;                                       // the copy key (Ctrl+C)
};

// Hands a list's key presses, double-clicks and file drops to its handlers. Delete goes no
// further than the handler; after a key or a double-click removed rows, the row that moved
// up into the first removed one's place (or the new last row) is current and selected, so a
// second Delete removes it in turn.
class ListEvents : public QObject {
  public:
    ListEvents(QTableView* list, ListHandlers handlers);
    ListEvents(ResultsView* list, ListHandlers handlers);

    // Runs a removal of the selected rows (a key's, a double-click's or a menu's) and then
    // selects the row that moved up into the first removed one's place.
    void RemoveAndSelectNext(const std::function<void()>& removal);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // How the list's rows and selection are read and set, by row index.
    struct Selection {
        std::function<std::size_t()> rowCount;
        std::function<std::optional<std::size_t>()> firstSelected;
        std::function<void(std::size_t row)> selectOnly;
    };
    ListEvents(QAbstractScrollArea* list, ListHandlers handlers, Selection selection);

    bool KeyPressed(int qtKey);
    bool Dragged(QEvent* event);

    QObject* list_;  // compared only: events still come while the list is destroyed
    QWidget* viewport_;
    ListHandlers handlers_;
    Selection selection_;
};

}  // namespace tarnwell
