#include "window/Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "engine/Main.h"
#include "engine/Zip.h"
#include "inputs/AddFolder.h"
#include "inputs/InputFileList.h"
#include "inputs/Samples.h"
#include "output/OutputTarget.h"
#include "platform/qt/CursorFile.h"
#include "window/ApplicationTitle.h"
#include "window/InputFilesModel.h"
#include "window/OutwardAddresses.h"
#include "window/QtExtractionHost.h"
#include "window/ResultsModel.h"
#include "window/Settings.h"

namespace tarnwell {

namespace {

constexpr int kTwipsPerInch = 1440;
constexpr int kClientWidth = 8040;
constexpr int kClientHeight = 12165;  // the controls need 12045; the rest is the bottom margin
// The least height the controls are laid out at: the two lists shrink to about two rows
// each. A smaller window scrolls.
constexpr int kMinimumClientHeight = 9000;
// Room for the window manager's title bar and borders, where the window cannot ask for
// its real frame yet (before it first shows).
constexpr int kFrameAllowanceX = 16;
constexpr int kFrameAllowanceY = 48;
constexpr int kColumnWidth = 7000;
constexpr int kListLeft = 120;
constexpr int kListWidth = 7800;

constexpr const char* kStartCaption = "Start Extracting Addresses";
constexpr const char* kStopCaption = "Stop Extracting";

constexpr const char* kSkinFile = "x/o.cjs";
constexpr const char* kHandCursorFile = "HAND-M.CUR";

constexpr const char* kToolTip1 =
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out "
    "of window to reveal full names.";
constexpr const char* kToolTip2 =
    "Double-click item to remove it. Move | line to right and out of window to reveal full "
    "names.";

// 23 blanks, over which the count boxes sit.
constexpr const char* kOption4 = "Find zip code and extract                       lines above";
constexpr const char* kOption7 = "Find zip code and extract                       lines below";

struct OptionLayout {
    int number;
    const char* caption;
    int left, top, width, height;
};

// In the frame's order from top to bottom; Option6 heads a column of its own on the right.
constexpr OptionLayout kOptionLayout[] = {
    {1, "Find zip code and extract the line", 240, 300, 3255, 255},
    {2, "Find zip code and extract 1 line above", 240, 650, 3615, 255},
    {3, "Find zip code and extract 2 lines above", 240, 1000, 3615, 255},
    {4, kOption4, 240, 1350, 4455, 255},
    {5, "Find zip code and extract all lines above", 240, 1700, 3735, 255},
    {9, "Find zip code and extract 1 line below", 240, 2050, 3615, 255},
    {8, "Find zip code and extract 2 lines below", 240, 2400, 3615, 255},
    {7, kOption7, 240, 2750, 4455, 255},
    {10, "Find zip code and extract all lines below", 240, 3100, 3735, 255},
    {6, "(Old code) Extract all lines that look like an address", 4920, 390, 4695, 255},
};

// A narrow gap between a mode button's circle and its caption, so that the captions fit
// their buttons' widths and the count boxes sit over the blanks, as the layout intends.
class ModeButtonStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override {
        if (metric == PM_RadioButtonLabelSpacing) return 3;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QFont ArialBold(double points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    // Whole-pixel glyph advances, as the layout's widths were measured with.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/tarnwell/icons/tarnwell-%1.png").arg(size),
                     QSize(size, size));
    }
    return icon;
}

// Local files of a drag, in the drag's order; empty when the drag carries anything else.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        paths.push_back(ToUtf8(QDir::toNativeSeparators(url.toLocalFile())));
    }
    return paths;
}

// While a count box's leave is being checked, the mouse press that moved the focus out of
// it (and its release) is dropped, so the click never happens: the check's message stands
// between the press and whatever the press would have done, every time.
class ClickSwallower : public QObject {
  public:
    explicit ClickSwallower(QWidget* window) : QObject(window), window_(window) {}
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

// The row the removal commands take: the current row when it is selected, else the first
// selected row; -1 for none.
int SelectedRowOf(const QTableView* list) {
    const QItemSelectionModel* selection = list->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isSelected(current)) return current.row();
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// After a row was removed with the keyboard, the row that moved up into its place (or the
// new last row) becomes the current and selected one, so a second Delete removes it in turn.
void SelectRowAfterRemoval(QTableView* list, int removedRow) {
    const int count = list->model()->rowCount();
    if (removedRow < 0 || count == 0) return;
    const QModelIndex next = list->model()->index(std::min(removedRow, count - 1), 0);
    list->selectionModel()->setCurrentIndex(
        next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace

int KeyCodeOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return kDeleteKey;
        default:
            break;
    }
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
        return qtKey;
    }
    return 0;
}

std::string ApplicationPathFor(const QString& programFolder) {
    const QDir bin(programFolder);
    const QString data = bin.absoluteFilePath(QStringLiteral("../share/tarnwell"));
    if (QFileInfo(data).isDir()) return ToUtf8(QDir::cleanPath(data));
    return ToUtf8(QDir::cleanPath(bin.absolutePath()));
}

Form1::Form1(Form1Environment environment)
    : environment_(std::move(environment)),
      services_{environment_.dialogs,
                environment_.settings,
                environment_.files,
                environment_.shell,
                environment_.clipboard,
                *this,
                yielder_} {
    setObjectName(QStringLiteral("Form1"));
    clickSwallower_ = new ClickSwallower(this);
    BuildControls();

    settings_ = std::make_unique<tarnwell::Settings>(environment_.settings);
    modes_ = std::make_unique<Options>(static_cast<OptionControls&>(*this), *settings_,
                                       environment_.dialogs);
    inputFileList_ = std::make_unique<InputFileList>(*inputs_, services_, environment_.reporter);
    folderImport_ =
        std::make_unique<FolderImport>(*inputs_, services_, *settings_, environment_.reporter);
    sampleFiles_ =
        std::make_unique<SampleFiles>(environment_.applicationPath, services_, *settings_);
    progress_ = std::make_unique<ProgressBarDisplay>(progressBar1_);
    host_ =
        std::make_unique<QtExtractionHost>(*inputs_, *results_, *progress_, *this, yielder_,
                                           *modes_, environment_.dialogs, environment_.reporter);
    run_ = std::make_unique<ExtractionRun>(*host_);
    ownResultsCommands_ = std::make_unique<ResultsListCommands>(*results_, services_, *progress_,
                                                                environment_.reporter);
    resultsCommands_ = ownResultsCommands_.get();
    // While the window answers its events inside a run, the list takes the new rows and
    // the bar the bytes read so far, also within one large file.
    yielder_.SetBeforeEvents([this] {
        results_->AnnounceIfDue();
        if (run_->IsExtracting()) progress_->SetValue(run_->ProgressPercent());
    });

    ConnectEvents();
    SetTabOrder();
}

Form1::~Form1() {
    yielder_.SetBeforeEvents(nullptr);
}

int Form1::TwipsToPixelsX(int twips) const {
    return static_cast<int>(std::lround(double(twips) * logicalDpiX() / kTwipsPerInch));
}

int Form1::TwipsToPixelsY(int twips) const {
    return static_cast<int>(std::lround(double(twips) * logicalDpiY() / kTwipsPerInch));
}

QRect Form1::Twips(int left, int top, int width, int height) const {
    const int x = TwipsToPixelsX(left);
    const int y = TwipsToPixelsY(top);
    return QRect(x, y, TwipsToPixelsX(left + width) - x, TwipsToPixelsY(top + height) - y);
}

QSize Form1::DesignedSize() const {
    return QSize(TwipsToPixelsX(kClientWidth), TwipsToPixelsY(kClientHeight));
}

QSize Form1::MinimumLayoutSize() const {
    return QSize(TwipsToPixelsX(kClientWidth), TwipsToPixelsY(kMinimumClientHeight));
}

void Form1::Place(QWidget* control, QRect designed, Span span, Band band) {
    placements_.push_back(Placement{control, designed, span, band});
    control->setGeometry(PlaceControl(designed, span, band, canvas_->size() - DesignedSize()));
}

void Form1::Arrange() {
    const QSize extra = canvas_->size() - DesignedSize();
    for (const Placement& placement : placements_) {
        placement.control->setGeometry(
            PlaceControl(placement.designed, placement.span, placement.band, extra));
    }
}

void Form1::FitToScreen() {
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QSize available = screen->availableGeometry().size();
    QSize frame(kFrameAllowanceX, kFrameAllowanceY);
    if (isVisible()) frame = frame.expandedTo(frameGeometry().size() - size());
    setMinimumSize(AllowedMinimum(MinimumLayoutSize(), available, frame));
    resize(OpeningSize(DesignedSize(), available, frame));
}

QPushButton* Form1::MakeButton(int number, const char* text, QRect geometry, Span span, Band band) {
    auto* button = new QPushButton(QString::fromUtf8(text), canvas_);
    button->setObjectName(QStringLiteral("PushButton%1").arg(number));
    button->setFont(ArialBold(11.25));
    Place(button, geometry, span, band);
    button->setMouseTracking(true);
    button->setAutoDefault(false);
    buttons_[static_cast<std::size_t>(number)] = button;
    return button;
}

void Form1::BuildControls() {
    setFont(ArialBold(9));
    ApplyBackground();
    setAutoFillBackground(true);
    setMouseTracking(true);

    // The controls stand on a canvas inside a frameless scroll area: as large as the window
    // when the window is at least the layout's minimum, larger (and scrolled) otherwise.
    auto* frameLayout = new QVBoxLayout(this);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("Form1Scroll"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setWidgetResizable(true);
    frameLayout->addWidget(scrollArea_);
    canvas_ = new QWidget();
    canvas_->setObjectName(QStringLiteral("Form1Canvas"));
    canvas_->setAutoFillBackground(true);
    canvas_->setMouseTracking(true);
    canvas_->setMinimumSize(MinimumLayoutSize());
    canvas_->resize(DesignedSize());
    scrollArea_->setWidget(canvas_);
    setMinimumSize(MinimumLayoutSize());
    resize(DesignedSize());

    // A one-column table with a visible header and no row header: every row has the same
    // height, and the view keeps nothing per row beyond a few bytes, so millions of rows fit.
    auto makeList = [this](const char* name, const char* toolTip, QRect geometry, Band band) {
        auto* list = new QTableView(canvas_);
        list->setObjectName(QString::fromUtf8(name));
        Place(list, geometry, Span::Full, band);
        list->setToolTip(QString::fromUtf8(toolTip));
        list->verticalHeader()->hide();
        list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        list->verticalHeader()->setMinimumSectionSize(1);
        list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height());
        list->setShowGrid(false);
        list->setWordWrap(false);
        list->setCornerButtonEnabled(false);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Tab and Shift+Tab leave the list for the next control instead of walking its rows.
        list->setTabKeyNavigation(false);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // By pixels: scrolling by whole columns could never reach past the one column's start.
        list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->horizontalHeader()->setStretchLastSection(false);
        list->horizontalHeader()->setSectionsMovable(false);
        list->horizontalHeader()->setHighlightSections(false);
        list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        list->viewport()->setMouseTracking(true);
        list->horizontalHeader()->setMouseTracking(true);
        return list;
    };

    MakeButton(8, "Help", Twips(120, 120, 7800, 405), Span::Full, Band::Top);
    listView1_ = makeList("ListView1", kToolTip1, Twips(120, 630, 7800, 1815), Band::InputList);
    inputs_ = new InputFilesModel(this);
    listView1_->setModel(inputs_);
    inputs_->SetSelectionModel(listView1_->selectionModel());
    listView1_->setAcceptDrops(true);
    listView1_->setDragDropMode(QAbstractItemView::DropOnly);

    constexpr Band between = Band::BetweenLists;
    MakeButton(1, "Add File(s)", Twips(120, 2550, 3840, 405), Span::LeftHalf, between);
    MakeButton(5, "Add All File(s) In Folder", Twips(4080, 2550, 3840, 405), Span::RightHalf,
               between);
    MakeButton(3, "Clear List", Twips(120, 3060, 3840, 405), Span::LeftHalf, between);
    MakeButton(10, "Load Sample/Example Files", Twips(4080, 3060, 3840, 405), Span::RightHalf,
               between);

    // The frame widens with the window; the controls inside keep their designed places.
    frame1_ = new QGroupBox(QStringLiteral("Extract Options"), canvas_);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    Place(frame1_, Twips(120, 3540, 7800, 3495), Span::Full, between);
    frame1_->setMouseTracking(true);
    modeButtonStyle_ = new ModeButtonStyle();
    modeButtonStyle_->setParent(this);
    for (const OptionLayout& layout : kOptionLayout) {
        auto* option = new QRadioButton(QString::fromUtf8(layout.caption), frame1_);
        option->setObjectName(QStringLiteral("Option%1").arg(layout.number));
        option->setGeometry(Twips(layout.left, layout.top, layout.width, layout.height));
        option->setAutoExclusive(true);
        option->setStyle(modeButtonStyle_);
        options_[static_cast<std::size_t>(layout.number)] = option;
    }
    auto makeBox = [this](const char* name, QRect geometry) {
        auto* box = new QLineEdit(frame1_);
        box->setObjectName(QString::fromUtf8(name));
        box->setGeometry(geometry);
        box->raise();  // over the blanks of its button's caption
        return box;
    };
    text1_ = makeBox("Text1", Twips(2760, 1320, 720, 315));
    text2_ = makeBox("Text2", Twips(2760, 2720, 720, 330));

    MakeButton(2, kStartCaption, Twips(120, 7170, 7800, 405), Span::Full, between);
    listView2_ = makeList("ListView2", kToolTip2, Twips(120, 7680, 7800, 2835), Band::ResultsList);
    results_ = new ResultsModel(this);
    listView2_->setModel(results_);
    results_->SetSelectionModel(listView2_->selectionModel());
    // Rows beyond what the view can position stay in the store; the user hears so once.
    results_->SetViewRowLimit(
        ResultsModel::ViewRowLimit(listView2_->verticalHeader()->defaultSectionSize()));
    connect(
        results_, &ResultsModel::ViewLimitReached, this,
        [this](qulonglong shown) {
            Unguarded([this, shown] { environment_.dialogs.Message(ViewLimitMessage(shown)); });
        },
        Qt::QueuedConnection);

    constexpr Band bottom = Band::Bottom;
    MakeButton(6, "Save Results As Text File", Twips(120, 10605, 3840, 405), Span::LeftHalf,
               bottom);
    MakeButton(4, "Save As Comma Delimited", Twips(4080, 10605, 3840, 405), Span::RightHalf,
               bottom);
    MakeButton(9, "Copy Results To Clipboard", Twips(120, 11115, 3840, 405), Span::LeftHalf,
               bottom);
    MakeButton(7, "Clear Results", Twips(4080, 11115, 3840, 405), Span::RightHalf, bottom);

    progressBar1_ = new TextProgressBar(canvas_);
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    Place(progressBar1_, Twips(120, 11640, 7800, 405), Span::Full, bottom);
    progressBar1_->setAlignment(Qt::AlignCenter);
    progressBar1_->SetText(QString::fromUtf8(kProgressIdleText));

    // Names for screen readers: the captions, or what a list or count box holds. The mode
    // captions lose the run of blanks that the count boxes cover.
    for (QPushButton* button : buttons_) {
        if (button) button->setAccessibleName(button->text());
    }
    for (QRadioButton* option : options_) {
        if (option) option->setAccessibleName(option->text().simplified());
    }
    frame1_->setAccessibleName(frame1_->title());
    listView1_->setAccessibleName(QStringLiteral("Input files"));
    listView2_->setAccessibleName(QStringLiteral("Results"));
    text1_->setAccessibleName(QStringLiteral("Lines above"));
    text2_->setAccessibleName(QStringLiteral("Lines below"));
    progressBar1_->setAccessibleName(QString::fromUtf8(kProgressIdleText));
    BuildStrictZipBox();
}

// The strict ZIP rule, in the frame's free right-hand part below the paragraph mode.
void Form1::BuildStrictZipBox() {
    strictZip_ = new QCheckBox(QStringLiteral("Strict US ZIP codes"), frame1_);
    strictZip_->setObjectName(QStringLiteral("StrictZip"));
    strictZip_->setGeometry(Twips(4920, 750, 2760, 255));
    strictZip_->setAccessibleName(strictZip_->text());
    strictZip_->setToolTip(
        QStringLiteral("Count a line only when it ends in a state (code or name) and a 5-digit "
                       "or 9-digit ZIP code"));
}

void Form1::SetTabOrder() {
    // The designer's tab indexes: the lists first, then the buttons, the frame's controls.
    const std::vector<QWidget*> order = {
        listView1_,  listView2_,  buttons_[1], buttons_[5], buttons_[3], buttons_[2],
        buttons_[8], buttons_[6], buttons_[4], buttons_[7], buttons_[9], buttons_[10],
        options_[1], options_[2], options_[3], options_[4], options_[5], text1_,
        options_[6], text2_,      options_[7], options_[8], options_[9], options_[10]};
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    setTabOrder(options_[10], strictZip_);  // the strict rule follows the last mode
}

void Form1::ConnectEvents() {
    // Every command starts with a fresh pace of yielding (see QtYielder::StartOperation).
    for (int n = 1; n <= 10; ++n) {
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
        start->setAccessibleName(start->text());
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
        connect(options_[static_cast<std::size_t>(n)], &QRadioButton::toggled, this,
                [this] { ++changes_; });
    }
    connect(strictZip_, &QCheckBox::toggled, this, [this] { ++changes_; });
    connect(text1_, &QLineEdit::textChanged, this, [this] { ++changes_; });
    connect(text2_, &QLineEdit::textChanged, this, [this] { ++changes_; });

    canvas_->installEventFilter(this);
    frame1_->installEventFilter(this);
    for (int n = 1; n <= 10; ++n) buttons_[static_cast<std::size_t>(n)]->installEventFilter(this);
    for (QTableView* list : {listView1_, listView2_}) {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
        list->horizontalHeader()->installEventFilter(this);
    }
    text1_->installEventFilter(this);
    text2_->installEventFilter(this);
}

void Form1::CallResults(void (ResultsCommands::*command)()) {
    if (resultsCommands_) (resultsCommands_->*command)();
}

void Form1::Unguarded(const std::function<void()>& handler) {
    try {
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
    const std::string folder = environment_.applicationPath + Main::kPathSeparator;
    trap(100, [&] {
        const std::string skin = folder + kSkinFile;
        if (QFileInfo::exists(FromUtf8(skin))) ApplySkin(skin);
    });
    bool hasCursorFile = false;
    trap(102, [&] { hasCursorFile = environment_.files.PathExists(folder + kHandCursorFile); });
    if (hasCursorFile) {
        trap(104, [&] { handCursor_ = platform::qt::LoadCursorFile(folder + kHandCursorFile); });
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
    trap(128, [&] { listView1_->setColumnWidth(0, TwipsToPixelsX(kColumnWidth)); });
    trap(130, [&] { results_->SetHeaderText(QStringLiteral("Results")); });
    trap(132, [&] { FollowResultsWidth(true); });
    modes_->Restore(trap);
}

void Form1::FollowResultsWidth(bool always) {
    // The designed column, widened by as much as the list is wider than designed.
    const int designed = Twips(kListLeft, 0, kListWidth, 0).width();
    const int extra = std::max(0, listView2_->width() - designed);
    const int width = TwipsToPixelsX(kColumnWidth) + extra;
    // A column the user has sized by hand keeps its width.
    if (!always && listView2_->columnWidth(0) != resultsColumnWidth_) return;
    resultsColumnWidth_ = width;
    listView2_->setColumnWidth(0, width);
}

void Form1::AddFromOutside(const std::vector<std::string>& paths) {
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
    skinned_ = true;
    ApplyBackground();
    QFile file(FromUtf8(skinPath));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        throw Failure(ToUtf8(file.errorString()));
    }
    setStyleSheet(QString::fromUtf8(file.readAll()));
}

// The pointer ---------------------------------------------------------------------------

void Form1::SetState(platform::PointerState state) {
    if (state == pointerState_) return;
    pointerState_ = state;
    ApplyPointer();
}

void Form1::ApplyPointer() {
    switch (pointerState_) {
        case platform::PointerState::Busy:
            setCursor(Qt::WaitCursor);
            text1_->setCursor(Qt::WaitCursor);
            text2_->setCursor(Qt::WaitCursor);
            return;
        case platform::PointerState::Custom:
            if (handCursor_) {
                setCursor(*handCursor_);
            } else {
                unsetCursor();
            }
            break;
        case platform::PointerState::Default:
            unsetCursor();
            break;
    }
    text1_->setCursor(Qt::IBeamCursor);
    text2_->setCursor(Qt::IBeamCursor);
}

void Form1::PointerOverButton() {
    if (pointerState_ != platform::PointerState::Busy) SetState(platform::PointerState::Custom);
}

void Form1::PointerOverBackground() {
    if (pointerState_ != platform::PointerState::Busy) SetState(platform::PointerState::Default);
}

// The option controls --------------------------------------------------------------------

QLineEdit* Form1::Box(int box) const {
    if (box == 1) return text1_;
    if (box == 2) return text2_;
    throw Failure("Index out of bounds");
}

bool Form1::IsSelected(int n) {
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
    const bool validating = validatingBox_;
    validatingBox_ = true;  // the other box's loss of focus is ours, not the user's
    Box(box)->setFocus(Qt::OtherFocusReason);
    validatingBox_ = validating;
}

bool Form1::IsStrictZipChecked() {
    return strictZip_->isChecked();
}

void Form1::SetStrictZipChecked(bool checked) {
    strictZip_->setChecked(checked);
}

// Events ---------------------------------------------------------------------------------

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool hover = type == QEvent::Enter || type == QEvent::MouseMove;

    for (int n = 1; n <= 10; ++n) {
        QPushButton* button = buttons_[static_cast<std::size_t>(n)];
        if (watched == button) {
            if (hover) PointerOverButton();
            // Enter and Return press the focused button, as Space does.
            if (type == QEvent::KeyPress) {
                const auto* key = static_cast<QKeyEvent*>(event);
                if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                    (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                    if (!key->isAutoRepeat()) button->click();
                    return true;
                }
            }
            return false;
        }
    }
    if (watched == canvas_ && type == QEvent::Resize) Arrange();
    if (watched == canvas_ || watched == frame1_) {
        // Only the background itself: moves over the option buttons reach here too.
        if (type == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            auto* self = static_cast<QWidget*>(watched);
            if (self->childAt(move->position().toPoint()) == nullptr) PointerOverBackground();
        }
        return false;
    }
    for (QTableView* list : {listView1_, listView2_}) {
        if (watched == list->horizontalHeader() || watched == list->viewport()) {
            if (hover) PointerOverBackground();
        }
    }

    if (watched == text1_ || watched == text2_) {
        if (type == QEvent::FocusOut && !validatingBox_) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Leaving the window or opening a menu is no move to another control.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                const int box = watched == text1_ ? 1 : 2;
                // A click that leaves a box holding no number does not happen: the check
                // answers it. The press is on its way right after this focus change.
                auto* swallower = static_cast<ClickSwallower*>(clickSwallower_);
                if (reason == Qt::MouseFocusReason &&
                    !Zip::IsNumeric(ToUtf8(static_cast<QLineEdit*>(watched)->text()))) {
                    swallower->Arm();
                }
                QMetaObject::invokeMethod(
                    this,
                    [this, box, swallower] {
                        validatingBox_ = true;
                        Unguarded([this, box] { modes_->BoxLostFocus(box); });
                        validatingBox_ = false;
                        swallower->Disarm();
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

    if (watched == listView1_ && type == QEvent::KeyPress) {
        const int code = KeyCodeOf(static_cast<QKeyEvent*>(event)->key());
        const int before = listView1_->model()->rowCount();
        const int row = SelectedRowOf(listView1_);
        Unguarded([this, code] { inputFileList_->ListView1_KeyDown(code); });
        if (listView1_->model()->rowCount() < before) SelectRowAfterRemoval(listView1_, row);
        return code == kDeleteKey;
    }
    if (watched == listView2_ && type == QEvent::Resize) FollowResultsWidth(false);
    if (watched == listView2_ && type == QEvent::KeyPress) {
        const int code = KeyCodeOf(static_cast<QKeyEvent*>(event)->key());
        const int before = listView2_->model()->rowCount();
        const int row = SelectedRowOf(listView2_);
        if (resultsCommands_) {
            Unguarded([this, code] { resultsCommands_->ListView2_KeyDown(code); });
        }
        if (listView2_->model()->rowCount() < before) SelectRowAfterRemoval(listView2_, row);
        return code == kDeleteKey;
    }
    if (watched == listView1_->viewport()) {
        switch (type) {
            case QEvent::MouseButtonDblClick:
                Unguarded([this] { inputFileList_->ListView1_DblClick(); });
                return true;
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (DroppedPaths(drag->mimeData()).empty()) {
                    drag->ignore();
                } else {
                    drag->acceptProposedAction();
                }
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const std::vector<std::string> paths = DroppedPaths(drop->mimeData());
                if (paths.empty()) {
                    drop->ignore();
                    return true;
                }
                drop->acceptProposedAction();
                yielder_.StartOperation();
                Unguarded([this, &paths] { inputFileList_->ListView1_OLEDragDrop(paths); });
                return true;
            }
            default:
                return false;
        }
    }
    if (watched == listView2_->viewport() && type == QEvent::MouseButtonDblClick) {
        if (resultsCommands_) Unguarded([this] { resultsCommands_->ListView2_DblClick(); });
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
    QWidget::keyPressEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing in the middle of an operation (it is processing events from inside a run, a
    // walk or a save) ends the program there: nothing of the operation may run on. The
    // settings are already on disk.
    if (yielder_.InsideYield() && environment_.endProgram) {
        RemoveUnfinishedOutputs();  // a save cut short leaves no temporary file behind
        environment_.endProgram();
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace tarnwell
