#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ExtractionRun.h"
#include "output/ResultsCommands.h"
#include "platform/Platform.h"
#include "window/ErrorReport.h"
#include "window/Options.h"
#include "window/QtYielder.h"
#include "window/WindowLayout.h"
#include "window/WindowPointer.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QStyle;
class QTableView;

namespace tarnwell {

class CountBoxCheck;
class FolderImport;
class InputFileList;
class InputFilesModel;
class ProgressBarDisplay;
class QtExtractionHost;
class ResultsModel;
class ResultsView;
class SampleFiles;
class Settings;
class TextProgressBar;

// What the window takes from outside: the platform services that tests replace, where
// the program lives, the draw of the occasional home-page visit and the way to end.
struct Form1Environment {
    platform::Dialogs& dialogs;
    platform::SettingsStore& settings;
    platform::FileSystem& files;
    platform::Shell& shell;
    platform::Clipboard& clipboard;
    ErrorReporter& reporter;
    std::string applicationPath;  // without a trailing separator
    std::function<int()> drawOneToHundred;
    std::function<void()> endProgram;  // ends the process at once, running nothing more
};

// The program's one window: its controls (built in Form1Controls.cpp), the start-up
// (Form_Load) and the routing of the controls' events to the logic. The layout and its
// resizing, the lists' events, the pointer and the count boxes' checks each have a class of
// their own.
class Form1 : public QWidget, private OptionControls {
    Q_OBJECT

  public:
    explicit Form1(Form1Environment environment);
    ~Form1() override;

    // The start-up sequence; the window shows afterwards.
    void Form_Load();

    // Files and folders handed over from outside (the command line, a file manager's "Open
    // With"): added to the input list as a drop of the same paths adds them.
    void AddFromOutside(const std::vector<std::string>& paths);

    // The window's pointer state, which doubles as its busy marker.
    platform::PointerState State() { return pointer_.State(); }
    void SetState(platform::PointerState state) { pointer_.SetState(state); }
    bool HasCustomCursor() const { return pointer_.HasCustomCursor(); }

    // What the results commands work with.
    void SetResultsCommands(ResultsCommands* commands) { resultsCommands_ = commands; }
    platform::Services& Services() { return services_; }
    ResultsModel& Results() { return *results_; }
    InputFilesModel& Inputs() { return *inputs_; }
    ProgressBarDisplay& Progress() { return *progress_; }
    ErrorReporter& Reporter() { return environment_.reporter; }
    platform::qt::QtYielder& Yielder() { return yielder_; }
    ExtractionRun& Run() { return *run_; }

    // Twips of the layout at the window's logical resolution.
    int TwipsToPixelsX(int twips) const { return layout_->TwipsToPixelsX(twips); }
    int TwipsToPixelsY(int twips) const { return layout_->TwipsToPixelsY(twips); }

    // The size the layout is drawn for (see WindowLayout).
    QSize DesignedSize() const { return layout_->DesignedSize(); }
    // Sizes the window for the screen it opens on. Call before the first show.
    void FitToScreen() { layout_->FitToScreen(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // OptionControls
    bool IsSelected(int n) override;
    std::optional<std::uint64_t> ChangeCount() override { return changes_; }
    void Select(int n) override;
    std::string BoxText(int box) override;
    void SetBoxText(int box, const std::string& text) override;
    void FocusBox(int box) override;
    bool IsStrictZipChecked() override;
    void SetStrictZipChecked(bool checked) override;

    // Form1Controls.cpp
    void BuildControls();
    void BuildStrictZipBox();
    void SetTabOrder();
    QPushButton* MakeButton(int number, const char* text, QRect geometry, Span span, Band band);
    QTableView* MakeList(const char* name, const char* toolTip, QRect geometry, Band band);
    // The lists' least heights for the layout.
    void KeepListRows();

    void ConnectEvents();
    void ApplySkin(const std::string& skinPath);
    // The window's face colour, from the palette (see the definition).
    void ApplyBackground();
    QLineEdit* Box(int box) const;
    void CallResults(void (ResultsCommands::*command)());
    // While a run, a save or the copy goes on, the commands that would conflict with it are
    // disabled (Stop and Escape remain); afterwards they are enabled again.
    void SetCommandsBusy(bool busy);
    // Copies the selected results to the clipboard, as Copy Results To Clipboard copies all.
    void CopySelectedResults();
    // Removes the selected results, the next row selected after them.
    void DeleteSelectedResults();
    // The results list's context menu at a point of its viewport.
    void ShowResultsMenu(QPoint at);
    // Runs a handler that has no error report of its own; a failure is shown plainly.
    void Unguarded(const std::function<void()>& handler);

    Form1Environment environment_;
    platform::qt::QtYielder yielder_;
    WindowPointer pointer_;
    platform::Services services_;
    bool skinned_ = false;  // the skin file was applied
    ResultsCommands* resultsCommands_ = nullptr;
    static constexpr const char* kStartCaption = "&Start Extracting Addresses";
    static constexpr const char* kStopCaption = "&Stop Extracting";

    WindowLayout* layout_ = nullptr;  // owned by the window
    // Owned by the window, and removed before its controls so that none of them watches
    // a control while it is taken down.
    CountBoxCheck* countBoxes_ = nullptr;
    std::array<QObject*, 2> listEvents_{};

    // Controls, owned by the widget tree.
    std::array<QPushButton*, 11> buttons_{};   // [1] .. [10]
    std::array<QRadioButton*, 11> options_{};  // [1] .. [10]
    QGroupBox* frame1_ = nullptr;
    QStyle* modeButtonStyle_ = nullptr;  // owned by the window
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QCheckBox* strictZip_ = nullptr;
    std::uint64_t changes_ = 0;  // changes of the mode buttons, count boxes and check box
    bool commandsBusy_ = false;  // a run, a save or the copy goes on
    QTableView* listView1_ = nullptr;
    ResultsView* listView2_ = nullptr;
    QMenu* resultsMenu_ = nullptr;  // Copy Selected, Delete
    QAction* copySelected_ = nullptr;
    QAction* deleteSelected_ = nullptr;
    TextProgressBar* progressBar1_ = nullptr;

    InputFilesModel* inputs_ = nullptr;
    ResultsModel* results_ = nullptr;
    std::unique_ptr<ProgressBarDisplay> progress_;
    std::unique_ptr<tarnwell::Settings> settings_;
    std::unique_ptr<Options> modes_;
    std::unique_ptr<InputFileList> inputFileList_;
    std::unique_ptr<FolderImport> folderImport_;
    std::unique_ptr<SampleFiles> sampleFiles_;
    std::unique_ptr<QtExtractionHost> host_;
    std::unique_ptr<ExtractionRun> run_;
    std::unique_ptr<ResultsCommands> ownResultsCommands_;
};

// A caption without its mnemonic marks, as screen readers and messages name the control.
QString PlainCaption(QString caption);

// The program's folder: beside the program, or share/tarnwell of an installed program.
std::string ApplicationPathFor(const QString& programFolder);

}  // namespace tarnwell
