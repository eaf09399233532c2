// The window's controls: their captions, fonts and designed places, names for screen
// readers and the tab order.

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "window/Form1.h"
#include "window/InputFilesModel.h"
#include "window/QtExtractionHost.h"
#include "window/ResultsModel.h"

namespace tarnwell {

namespace {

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

}  // namespace

QString PlainCaption(QString caption) {
    // "&&" is a literal ampersand; a single one marks the mnemonic.
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return caption;
}

QPushButton* Form1::MakeButton(int number, const char* text, QRect geometry, Span span, Band band) {
    auto* button = new QPushButton(QString::fromUtf8(text), layout_->Canvas());
    button->setObjectName(QStringLiteral("PushButton%1").arg(number));
    button->setFont(ArialBold(11.25));
    layout_->Place(button, geometry, span, band);
    button->setAutoDefault(false);
    buttons_[static_cast<std::size_t>(number)] = button;
    return button;
}

// A one-column table with a visible header and no row header: every row has the same
// height (the input list; the results list is a ResultsView).
QTableView* Form1::MakeList(const char* name, const char* toolTip, QRect geometry, Band band) {
    auto* list = new QTableView(layout_->Canvas());
    list->setObjectName(QString::fromUtf8(name));
    layout_->Place(list, geometry, Span::Full, band);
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
    return list;
}

void Form1::BuildControls() {
    setFont(ArialBold(9));
    ApplyBackground();
    setAutoFillBackground(true);
    setMouseTracking(true);

    // The controls stand on a canvas that scrolls when the window is too small.
    layout_ = new WindowLayout(*this);
    QWidget* canvas = layout_->Canvas();

    MakeButton(8, "&Help", layout_->Twips(120, 120, 7800, 405), Span::Full, Band::Top);
    listView1_ =
        MakeList("ListView1", kToolTip1, layout_->Twips(120, 630, 7800, 1815), Band::InputList);
    inputs_ = new InputFilesModel(this);
    listView1_->setModel(inputs_);
    inputs_->SetSelectionModel(listView1_->selectionModel());
    listView1_->setAcceptDrops(true);
    listView1_->setDragDropMode(QAbstractItemView::DropOnly);

    constexpr Band between = Band::BetweenLists;
    MakeButton(1, "&Add File(s)", layout_->Twips(120, 2550, 3840, 405), Span::LeftHalf, between);
    MakeButton(5, "Add All File(s) In &Folder", layout_->Twips(4080, 2550, 3840, 405),
               Span::RightHalf, between);
    MakeButton(3, "Clear &List", layout_->Twips(120, 3060, 3840, 405), Span::LeftHalf, between);
    MakeButton(10, "Load Sa&mple/Example Files", layout_->Twips(4080, 3060, 3840, 405),
               Span::RightHalf, between);

    // The frame widens with the window; the controls inside keep their designed places.
    frame1_ = new QGroupBox(QStringLiteral("Extract Options"), canvas);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    layout_->Place(frame1_, layout_->Twips(120, 3540, 7800, 3495), Span::Full, between);
    modeButtonStyle_ = new ModeButtonStyle();
    modeButtonStyle_->setParent(this);
    for (const OptionLayout& layout : kOptionLayout) {
        auto* option = new QRadioButton(QString::fromUtf8(layout.caption), frame1_);
        option->setObjectName(QStringLiteral("Option%1").arg(layout.number));
        option->setGeometry(layout_->Twips(layout.left, layout.top, layout.width, layout.height));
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
    text1_ = makeBox("Text1", layout_->Twips(2760, 1320, 720, 315));
    text2_ = makeBox("Text2", layout_->Twips(2760, 2720, 720, 330));

    MakeButton(2, kStartCaption, layout_->Twips(120, 7170, 7800, 405), Span::Full, between);
    // The results list reads its rows from the store by index, so it shows every row the
    // store holds, however many.
    listView2_ = new ResultsView(layout_->Canvas());
    listView2_->setObjectName(QStringLiteral("ListView2"));
    layout_->Place(listView2_, layout_->Twips(120, 7680, 7800, 2835), Span::Full,
                   Band::ResultsList);
    listView2_->setToolTip(QString::fromUtf8(kToolTip2));
    results_ = new ResultsModel(this);
    results_->SetView(listView2_);

    constexpr Band bottom = Band::Bottom;
    MakeButton(6, "Save Results As &Text File", layout_->Twips(120, 10605, 3840, 405),
               Span::LeftHalf, bottom);
    MakeButton(4, "Save As &Comma Delimited", layout_->Twips(4080, 10605, 3840, 405),
               Span::RightHalf, bottom);
    MakeButton(9, "Co&py Results To Clipboard", layout_->Twips(120, 11115, 3840, 405),
               Span::LeftHalf, bottom);
    MakeButton(7, "Clea&r Results", layout_->Twips(4080, 11115, 3840, 405), Span::RightHalf,
               bottom);

    progressBar1_ = new TextProgressBar(canvas);
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    layout_->Place(progressBar1_, layout_->Twips(120, 11640, 7800, 405), Span::Full, bottom);
    progressBar1_->setAlignment(Qt::AlignCenter);
    progressBar1_->SetText(QString::fromUtf8(kProgressIdleText));

    // Names for screen readers: the captions, or what a list or count box holds. The mode
    // captions lose the run of blanks that the count boxes cover.
    for (QPushButton* button : buttons_) {
        if (button) button->setAccessibleName(PlainCaption(button->text()));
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
    KeepListRows();
}

void Form1::KeepListRows() {
    // At the window's least height each list still shows its header and four whole rows.
    constexpr int kRows = 4;
    const int inputs = 2 * listView1_->frameWidth() +
                       listView1_->horizontalHeader()->sizeHint().height() +
                       kRows * listView1_->verticalHeader()->defaultSectionSize();
    const int results = 2 * listView2_->frameWidth() + listView2_->Header()->sizeHint().height() +
                        kRows * listView2_->RowHeight();
    layout_->SetListFloors(inputs, results);
}

// The strict ZIP rule, in the frame's free right-hand part below the paragraph mode.
void Form1::BuildStrictZipBox() {
    strictZip_ = new QCheckBox(QStringLiteral("Strict US ZIP codes"), frame1_);
    strictZip_->setObjectName(QStringLiteral("StrictZip"));
    strictZip_->setGeometry(layout_->Twips(4920, 750, 2760, 255));
    strictZip_->setAccessibleName(strictZip_->text());
    strictZip_->setToolTip(
        QStringLiteral("Count a line only when it ends in a state (code or name) and a 5-digit "
                       "or 9-digit ZIP code"));
}

void Form1::SetTabOrder() {
    // As the window reads from top to bottom: Help, the input list and its buttons, the
    // options (each count box after its mode), Start, the results and their buttons.
    const std::vector<QWidget*> order = {
        buttons_[8], listView1_,  buttons_[1],  buttons_[5], buttons_[3], buttons_[10], options_[1],
        options_[2], options_[3], options_[4],  text1_,      options_[5], options_[9],  options_[8],
        options_[7], text2_,      options_[10], options_[6], strictZip_,  buttons_[2],  listView2_,
        buttons_[6], buttons_[4], buttons_[9],  buttons_[7]};
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

}  // namespace tarnwell
