/*
 * Builds the main window and wires its controls to the input list, folder import, sample files,
 * options, extraction run and results commands, which all share the window's services and one
 * yielder. The constructor creates these helpers in the order their references require.
 * ConnectEvents then routes every button, option, box and list event to them, mostly through
 * Unguarded, so an exception becomes a message instead of leaving a Qt handler. The yielder's
 * stoppable callback disables commands while an operation processes events, and Escape or the
 * Start button asks it to stop. Form_Load applies an optional skin and hand cursor, sets titles
 * and headers and restores the options.
 */
#include "window/Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <algorithm>

#include "engine/Main.h"
#include "engine/ProcedureTags.h"
#include "inputs/AddFolder.h"
#include "inputs/InputFileList.h"
#include "inputs/Samples.h"
#include "inputs/Settings.h"
#include "output/ClipboardCopy.h"
#include "output/OutputTarget.h"
#include "platform/OutwardAddresses.h"
#include "window/ApplicationTitle.h"
#include "window/CountBoxCheck.h"
#include "window/CursorFile.h"
#include "window/InputFilesModel.h"
#include "window/ListEvents.h"
#include "window/QtExtractionHost.h"
#include "window/ResultsModel.h"

namespace tarnwell {

namespace {

// Both files are looked up in the application folder by Form_Load, and each is optional.
constexpr const char* kSkinFile = "x/o.cjs";
constexpr const char* kHandCursorFile = "HAND-M.CUR";

// The explicit size, not a terminator, bounds the text, so NUL bytes inside it convert too; ToUtf8
// does the reverse.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Adds one resource PNG per listed size; QIcon picks among them by the size it is drawn at.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/tarnwell/icons/tarnwell-%1.png").arg(size),
                     QSize(size, size));
    }
    return icon;
}

// The selected rows of a table, as a table of their own: what Copy Selected copies.
class SelectedRows : public Table {
  public:
    // ranges hold inclusive first and last row pairs; starts_ gets the index each range's first
    // row takes among the selected rows. Example: ranges {2,4} and {9,9} give starts {0,3} and a
    // count of 4.
    SelectedRows(Table& rows, const std::vector<std::pair<std::size_t, std::size_t>>& ranges)
        : rows_(rows), ranges_(ranges) {
        std::size_t count = 0;
        for (const auto& [first, last] : ranges_) {
            starts_.push_back(count);
            count += last - first + 1;
        }
        count_ = count;
    }
    int ColumnCount() override { return rows_.ColumnCount(); }
    std::string Header(int column) override { return rows_.Header(column); }
    std::size_t RowCount() override { return count_; }
    std::string_view Cell(std::size_t row, int column) override {
        // The range that holds the row: the last one starting at or before it.
        const auto at = std::upper_bound(starts_.begin(), starts_.end(), row) - 1;
        const auto range = static_cast<std::size_t>(at - starts_.begin());
        return rows_.Cell(ranges_[range].first + (row - *at), column);
    }
    bool IsChecked(std::size_t) override { return true; }

  private:
    Table& rows_;
    std::vector<std::pair<std::size_t, std::size_t>> ranges_;
    std::vector<std::size_t> starts_;  // of each range among the selected rows
    std::size_t count_ = 0;
};

}  // namespace

// Example: a program folder /usr/bin gives /usr/share/tarnwell when that folder exists, else
// /usr/bin; either way the path is absolute and cleaned.
std::string ApplicationPathFor(const QString& programFolder) {
    const QDir bin(programFolder);
    const QString data = bin.absoluteFilePath(QStringLiteral("../share/tarnwell"));
    if (QFileInfo(data).isDir()) return ToUtf8(QDir::cleanPath(data));
    return ToUtf8(QDir::cleanPath(bin.absolutePath()));
}

Form1::Form1(Form1Environment environment)
    : environment_(std::move(environment)),
      pointer_(*this),
      services_{environment_.dialogs,
                environment_.settings,
                environment_.files,
                environment_.shell,
                environment_.clipboard,
                pointer_,
                yielder_} {
    setObjectName(QStringLiteral("Form1"));
    // The controls come first, as the helpers below are handed controls such as inputs_, results_
    // and progressBar1_.
    BuildControls();

    // settings_ must exist before the options, folder import and sample files, which hold it by
    // reference.
    settings_ = std::make_unique<tarnwell::Settings>(environment_.settings);
    modes_ = std::make_unique<Options>(static_cast<OptionControls&>(*this), *settings_,
                                       environment_.dialogs);
    inputFileList_ = std::make_unique<InputFileList>(*inputs_, services_, environment_.reporter);
    folderImport_ =
        std::make_unique<FolderImport>(*inputs_, services_, *settings_, environment_.reporter);
    sampleFiles_ =
        std::make_unique<SampleFiles>(environment_.applicationPath, services_, *settings_);
    progress_ = std::make_unique<ProgressBarDisplay>(progressBar1_);
    // host_ takes progress_ and modes_, so it follows them, and run_ works through host_.
    host_ =
        std::make_unique<QtExtractionHost>(*inputs_, *results_, *progress_, pointer_, yielder_,
                                           *modes_, environment_.dialogs, environment_.reporter);
    run_ = std::make_unique<ExtractionRun>(*host_);
    auto commands = std::make_unique<ResultsListCommands>(*results_, services_, *progress_,
                                                          environment_.reporter);
    commands->SetInputList(inputs_);
    // The window owns the commands it made; handlers go through resultsCommands_ and check it for
    // null first.
    ownResultsCommands_ = std::move(commands);
    resultsCommands_ = ownResultsCommands_.get();
    // While the window answers its events inside a run, the list takes the new rows and
    // the bar the bytes read so far, also within one large file.
    yielder_.SetBeforeEvents([this] {
        results_->AnnounceIfDue();
        if (run_->IsExtracting()) progress_->SetValue(run_->ProgressPercent());
    });

    // Commands are disabled for exactly as long as the yielder reports a stoppable operation.
    yielder_.SetOnStoppable([this](bool busy) { SetCommandsBusy(busy); });

    ConnectEvents();
    SetTabOrder();
}

Form1::~Form1() {
    // The callbacks capture this, so they are cleared before the members they use go away.
    yielder_.SetBeforeEvents(nullptr);
    yielder_.SetOnStoppable(nullptr);
    delete countBoxes_;
    for (QObject* events : listEvents_) delete events;
}

void Form1::ConnectEvents() {
    // Every command starts with a fresh pace of yielding (see QtYielder::StartOperation).
    for (int n = 1; n <= 10; ++n) {
        // Connected ahead of each button's own handler, and Qt calls slots in connection order, so
        // the pace is fresh before the command runs.
        connect(buttons_[static_cast<std::size_t>(n)], &QPushButton::clicked, this,
                [this] { yielder_.StartOperation(); });
    }
    connect(buttons_[1], &QPushButton::clicked, this,
            [this] { inputFileList_->PushButton1_Click(); });
    // During a run the Start button is its Stop button.
    connect(buttons_[2], &QPushButton::clicked, this, [this] {
        if (run_->IsExtracting()) {
            yielder_.RequestStop();
        } else {
            run_->PushButton2_Click();
        }
    });
    host_->OnRunning([this](bool running) {
        QPushButton* start = buttons_[2];
        start->setText(QString::fromUtf8(running ? kStopCaption : kStartCaption));
        // The accessible name is kept in step with the caption on every switch.
        start->setAccessibleName(PlainCaption(start->text()));
    });
    connect(buttons_[3], &QPushButton::clicked, this,
            [this] { inputFileList_->PushButton3_Click(); });
    connect(buttons_[5], &QPushButton::clicked, this,
            [this] { folderImport_->PushButton5_Click(); });
    connect(buttons_[10], &QPushButton::clicked, this,
            [this] { sampleFiles_->PushButton10_Click(*inputs_, environment_.reporter); });
    // The results commands, once they are set.
    connect(buttons_[4], &QPushButton::clicked, this,
            [this] { CallResults(&ResultsCommands::PushButton4_Click); });
    connect(buttons_[6], &QPushButton::clicked, this,
            [this] { CallResults(&ResultsCommands::PushButton6_Click); });
    connect(buttons_[7], &QPushButton::clicked, this,
            [this] { CallResults(&ResultsCommands::PushButton7_Click); });
    connect(buttons_[8], &QPushButton::clicked, this,
            [this] { CallResults(&ResultsCommands::PushButton8_Click); });
    connect(buttons_[9], &QPushButton::clicked, this,
            [this] { CallResults(&ResultsCommands::PushButton9_Click); });

    // clicked comes only from the user, not from setChecked, so the options hear only the user's
    // choices; likewise textEdited below ignores setText.
    for (int n = 1; n <= kOptionCount; ++n) {
        connect(options_[static_cast<std::size_t>(n)], &QRadioButton::clicked, this,
                [this] { Unguarded([this] { modes_->OptionClicked(); }); });
    }
    connect(strictZip_, &QCheckBox::clicked, this,
            [this] { Unguarded([this] { modes_->StrictZipClicked(); }); });
    connect(text1_, &QLineEdit::textEdited, this,
            [this] { Unguarded([this] { modes_->BoxChanged(1); }); });
    connect(text2_, &QLineEdit::textEdited, this,
            [this] { Unguarded([this] { modes_->BoxChanged(2); }); });
    // Whatever changes the mode, by the user or the program, moves the change count.
    for (int n = 1; n <= kOptionCount; ++n) {
        // Switching options toggles the old one off and the new one on, so a single change moves
        // changes_ by 2.
        connect(options_[static_cast<std::size_t>(n)], &QRadioButton::toggled, this,
                [this] { ++changes_; });
    }
    connect(strictZip_, &QCheckBox::toggled, this, [this] { ++changes_; });
    connect(text1_, &QLineEdit::textChanged, this, [this] { ++changes_; });
    connect(text2_, &QLineEdit::textChanged, this, [this] { ++changes_; });

    // Enter presses the buttons; the pointer follows what it is over.
    for (int n = 1; n <= 10; ++n) {
        // The window filters each button's key presses for Enter; see eventFilter.
        buttons_[static_cast<std::size_t>(n)]->installEventFilter(this);
        pointer_.WatchButton(buttons_[static_cast<std::size_t>(n)]);
    }
    pointer_.WatchBackground(layout_->Canvas());
    pointer_.WatchBackground(frame1_);
    pointer_.WatchList(listView1_, listView1_->horizontalHeader());
    pointer_.WatchList(listView2_, listView2_->Header());
    pointer_.SetTextBoxes({text1_, text2_});

    // The check runs queued after the focus has moved, and through Unguarded like the other
    // handlers.
    countBoxes_ = new CountBoxCheck(*this, {text1_, text2_}, [this](int box) {
        Unguarded([this, box] { modes_->BoxLostFocus(box); });
    });
    listEvents_[0] = new ListEvents(
        listView1_,
        {.keyDown =
             [this](int code) {
                 // Keys and double clicks do nothing while an operation is busy.
                 if (commandsBusy_) return;
                 Unguarded([this, code] { inputFileList_->ListView1_KeyDown(code); });
             },
         .doubleClick =
             [this] {
                 if (commandsBusy_) return;
                 Unguarded([this] { inputFileList_->ListView1_DblClick(); });
             },
         .drop =
             [this](const std::vector<std::string>& paths) {
                 // A drop needs no busy check, since SetCommandsBusy turns dropping off on this
                 // list.
                 yielder_.StartOperation();
                 Unguarded([this, &paths] { inputFileList_->ListView1_OLEDragDrop(paths); });
             },
         .copy = nullptr});
    listEvents_[1] = new ListEvents(
        listView2_,
        {.keyDown =
             [this](int code) {
                 // Both checks are needed: the commands may be unset, and must not run during an
                 // operation.
                 if (resultsCommands_ && !commandsBusy_) {
                     Unguarded([this, code] { resultsCommands_->ListView2_KeyDown(code); });
                 }
             },
         .doubleClick =
             [this] {
                 if (resultsCommands_ && !commandsBusy_) {
                     Unguarded([this] { resultsCommands_->ListView2_DblClick(); });
                 }
             },
         .drop = nullptr,
         .copy = [this] { CopySelectedResults(); }});

    resultsMenu_ = new QMenu(this);
    resultsMenu_->setObjectName(QStringLiteral("ResultsMenu"));
    copySelected_ = resultsMenu_->addAction(QStringLiteral("&Copy Selected"));
    copySelected_->setObjectName(QStringLiteral("CopySelected"));
    copySelected_->setShortcut(QKeySequence::Copy);  // shown; the list answers the key
    deleteSelected_ = resultsMenu_->addAction(QStringLiteral("&Delete"));
    deleteSelected_->setObjectName(QStringLiteral("DeleteSelected"));
    deleteSelected_->setShortcut(QKeySequence::Delete);
    for (QAction* action : {copySelected_, deleteSelected_}) {
        action->setShortcutContext(Qt::WidgetShortcut);  // the menu's only
    }
    connect(copySelected_, &QAction::triggered, this, [this] { CopySelectedResults(); });
    connect(deleteSelected_, &QAction::triggered, this, [this] { DeleteSelectedResults(); });
    // The list reports the request point in its viewport's coordinates, which ShowResultsMenu maps
    // to the screen.
    listView2_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(listView2_, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { ShowResultsMenu(at); });
}

void Form1::ShowResultsMenu(QPoint at) {
    const bool selected = !results_->SelectedRanges().empty();
    copySelected_->setEnabled(selected && !commandsBusy_);
    // Delete goes through the results commands as well, so it also needs them set.
    deleteSelected_->setEnabled(selected && !commandsBusy_ && resultsCommands_);
    resultsMenu_->popup(listView2_->viewport()->mapToGlobal(at));
}

void Form1::CopySelectedResults() {
    if (commandsBusy_) return;
    const std::vector<std::pair<std::size_t, std::size_t>> ranges = results_->SelectedRanges();
    // An empty selection copies nothing and leaves the bar untouched.
    if (ranges.empty()) return;
    // rows reads results_ by reference and lives only for this call.
    SelectedRows rows(*results_, ranges);
    yielder_.StartOperation();
    Trap trap(environment_.reporter, tags::kPushButton9);
    try {
        // Its scope ends before any catch handler runs, so the stopped message is shown once the
        // operation is over.
        StoppableOperation stoppable(yielder_);
        trap(100, [&] {
            Main::CopyListviewToClipboard(rows, environment_.clipboard, yielder_, progress_.get());
        });
    } catch (const OperationStopped&) {
        trap(100, [&] { environment_.dialogs.Message(kCopyStoppedMessage); });
    } catch (const OperationAbandoned&) {
        // out of memory was reported; nothing was copied
    }
    // A finished, stopped or abandoned copy all end with the bar back at idle.
    progress_->SetValue(0.0);
    progress_->SetText(kProgressIdleText);
}

void Form1::DeleteSelectedResults() {
    if (commandsBusy_ || !resultsCommands_) return;
    // The removal itself is the results commands' Delete key handling, run inside the list events
    // object's call.
    static_cast<ListEvents*>(listEvents_[1])->RemoveAndSelectNext([this] {
        Unguarded([this] { resultsCommands_->ListView2_KeyDown(kDeleteKeyCode); });
    });
}

void Form1::SetCommandsBusy(bool busy) {
    commandsBusy_ = busy;
    // Example: busy in a run leaves Start, as Stop, enabled and shows no hint; busy in a copy
    // disables Start too and shows the Escape hint.
    const bool running = busy && run_ && run_->IsExtracting();
    // Help stays: it changes nothing. The Start button is the Stop button of a run.
    for (int n : {1, 3, 4, 5, 6, 7, 9, 10})
        buttons_[static_cast<std::size_t>(n)]->setEnabled(!busy);
    buttons_[2]->setEnabled(!busy || running);
    listView1_->setAcceptDrops(!busy);
    progress_->SetHint(busy && !running ? QStringLiteral(" (Escape stops)") : QString());
}

void Form1::CallResults(void (ResultsCommands::*command)()) {
    // Does nothing until the results commands are set.
    if (resultsCommands_) (resultsCommands_->*command)();
}

void Form1::Unguarded(const std::function<void()>& handler) {
    try {
        // OperationAbandoned was reported where it arose; any other exception is described in a
        // message, and if that throws too the error is dropped, so nothing escapes into Qt's event
        // handling.
        handler();
    } catch (const OperationAbandoned&) {
        // already reported
    } catch (...) {
        try {
            environment_.dialogs.Message(DescribeCurrentException());
        } catch (...) {
            // nothing more can be shown
        }
    }
}

void Form1::Form_Load() {
    Trap trap(environment_.reporter, tags::kFormLoad);
    // Both files below are named relative to this folder, which ends in the separator.
    const std::string folder = environment_.applicationPath + Main::kPathSeparator;
    trap(100, [&] {
        const std::string skin = folder + kSkinFile;
        // A missing skin is no error; one that exists but cannot be read throws Failure inside the
        // trap.
        if (QFileInfo::exists(FromUtf8(skin))) ApplySkin(skin);
    });
    bool hasCursorFile = false;
    // Existence is asked of the files service, while the load reads through Qt.
    trap(102, [&] { hasCursorFile = environment_.files.PathExists(folder + kHandCursorFile); });
    if (hasCursorFile) {
        trap(104, [&] {
            pointer_.SetHandCursor(platform::qt::LoadCursorFile(folder + kHandCursorFile));
        });
    }
    trap(106, [&] {
        if (environment_.drawOneToHundred && environment_.drawOneToHundred() == 7) {
            environment_.shell.Open(addresses::kHomePage);
        }
    });
    trap(106, [&] {
        if (settings_->Snapshot("").empty()) sampleFiles_->RecordSampleList();
    });
    trap(122, [&] {
        if (settings_->Snapshot("").empty()) sampleFiles_->RecordSampleList();
    });
    trap(124, [&] {
        setWindowTitle(QString::fromUtf8(kProductName));
        setWindowIcon(ProgramIcon());
    });
    trap(126, [&] { inputs_->SetHeaderText(QStringLiteral("File(s)")); });
    trap(128, [&] { layout_->FollowColumnWidth(listView1_); });
    trap(130, [&] { results_->SetHeaderText(QStringLiteral("Results")); });
    trap(132, [&] { layout_->FollowColumnWidth(listView2_); });
    // The saved mode is restored last, once the boxes and lists exist, under the same trap.
    modes_->Restore(trap);
}

void Form1::AddFromOutside(const std::vector<std::string>& paths) {
    // Paths from outside the window take the same way as a drop on the input list, with a fresh
    // pace.
    yielder_.StartOperation();
    Unguarded([this, &paths] { inputFileList_->ListView1_OLEDragDrop(paths); });
}

void Form1::ApplyBackground() {
    // The face is white, as designed, where the palette's texts are dark; a dark palette
    // keeps its own face, so that its light texts stay readable. A skin takes the
    // palette's button face.
    const QPalette system = QApplication::palette();
    QColor face = system.color(skinned_ ? QPalette::Button : QPalette::Window);
    const bool darkTexts =
        system.color(QPalette::WindowText).lightness() < system.color(QPalette::Window).lightness();
    if (!skinned_ && darkTexts) face = Qt::white;
    // setPalette below raises PaletteChange, which calls this again; returning when the face is
    // already set ends that round.
    if (palette().resolveMask() != 0 && palette().color(QPalette::Window) == face) return;
    QPalette background = palette();
    background.setColor(QPalette::Window, face);
    setPalette(background);
}

void Form1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::PaletteChange) {
        ApplyBackground();  // sets nothing when the face is right already
    }
    QWidget::changeEvent(event);
}

void Form1::ApplySkin(const std::string& skinPath) {
    // Set before ApplyBackground so the face becomes the button colour, even if reading the skin
    // then fails.
    skinned_ = true;
    ApplyBackground();
    QFile file(FromUtf8(skinPath));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        throw Failure(ToUtf8(file.errorString()));
    }
    setStyleSheet(QString::fromUtf8(file.readAll()));
    KeepListRows();  // the skin may change the lists' header and frame
}

// The option controls --------------------------------------------------------------------

QLineEdit* Form1::Box(int box) const {
    // Only boxes 1 and 2 exist; any other number throws Failure.
    if (box == 1) return text1_;
    if (box == 2) return text2_;
    throw Failure("Index out of bounds");
}

bool Form1::IsSelected(int n) {
    // Options are numbered from 1 to kOptionCount, and options_ is indexed by that number
    // directly.
    if (n < 1 || n > kOptionCount) throw Failure("Index out of bounds");
    return options_[static_cast<std::size_t>(n)]->isChecked();
}

void Form1::Select(int n) {
    if (n < 1 || n > kOptionCount) throw Failure("Index out of bounds");
    options_[static_cast<std::size_t>(n)]->setChecked(true);
}

std::string Form1::BoxText(int box) {
    return ToUtf8(Box(box)->text());
}

void Form1::SetBoxText(int box, const std::string& text) {
    Box(box)->setText(FromUtf8(text));
}

void Form1::FocusBox(int box) {
    // Going through CountBoxCheck keeps the focus leaving the other box from being checked in
    // turn.
    countBoxes_->Focus(Box(box));
}

bool Form1::IsStrictZipChecked() {
    return strictZip_->isChecked();
}

void Form1::SetStrictZipChecked(bool checked) {
    strictZip_->setChecked(checked);
}

// Enter and Return press the focused button, as Space does.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QPushButton*>(watched);
    // Only the buttons have this filter installed, and other events pass on untouched.
    if (!button || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A repeat is still consumed but clicks nothing, so holding Enter presses once.
        if (!key->isAutoRepeat()) button->click();
        return true;
    }
    return false;
}

void Form1::keyPressEvent(QKeyEvent* event) {
    // Escape stops a run, a save or the copy; the controls leave it to the window.
    if (event->key() == Qt::Key_Escape && yielder_.IsStoppable()) {
        yielder_.RequestStop();
        return;
    }
    // With nothing stoppable, Escape goes on to the usual handling.
    QWidget::keyPressEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing in the middle of an operation (it is processing events from inside a run, a
    // walk or a save) ends the program there: nothing of the operation may run on. The
    // settings are already on disk.
    if (yielder_.InsideYield() && environment_.endProgram) {
        RemoveUnfinishedOutputs();  // a save cut short leaves no temporary file behind
        environment_.endProgram();
        // The close is ignored, leaving endProgram to end the program.
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace tarnwell
