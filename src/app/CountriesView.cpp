/*
 * Puts the states and countries of the export on the map display, with a panel to select and edit
 * them. A press builds the world into session_ through buildPress and build, and showBuilt then
 * puts it up; worldNow tells whether its inputs have changed since. Clicks fill states_ or
 * provinces_, a button makes a WorldEdit of them, and commit has the session apply it and redraw
 * the view. Lists and texts follow at once, while the new picture is drawn on a pool thread and
 * comes back as a queued call. States are held here as indices from 0, but shown and put into
 * edits as numbers from 1.
 */
#include "app/CountriesView.h"

#include "app/MainWindow.h"
#include "app/MapDisplay.h"
#include "app/Readout.h"
#include "core/DisplayFrame.h"
#include "gamemap/PoliticalMap.h"
#include "gamemap/GameMap.h"
#include "pipeline/Pipeline.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QRunnable>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace app {

namespace {

// Inside what a 1280-pixel-wide window shows of the form.
constexpr QRect kPanel(925, 8, 296, 478);
// Used only to place the pinned details: 925 - 6 - 250 puts their left edge at 669, leaving a gap
// of 6 pixels before the panel.
constexpr int kReadoutPanelWidth = 250;

QString toQt(const std::string& s)
{
    return QString::fromUtf8(s.c_str());
}

// Adds x to the list, or takes it away when it is there (Shift-click).
void toggle(std::vector<int>& list, int x, bool add)
{
    // With add false the list becomes x alone, even when x was in it: {3, 5} with 5 gives {5}, but
    // {3} with add true. New entries go at the end, so the first one selected stays in front,
    // which the order of a merge depends on.
    const auto it = std::find(list.begin(), list.end(), x);
    if (!add) {
        list.assign(1, x);
        return;
    }
    if (it == list.end())
        list.push_back(x);
    else
        list.erase(it);
}

} // namespace

// Builds the panel in code and wires it up. The widgets belong to panel_ and so to the page, and
// this object belongs to the window. The page's own check box, slider and pinned details are
// looked up by object name, and one that is not found is simply left out.
CountriesView::CountriesView(MainWindow& window, QWidget* page, MapDisplay* display)
    : QObject(&window), window_(window), display_(display)
{
    pool_.setMaxThreadCount(1); // one picture at a time; a later edit's picture wins
    panel_ = new QFrame(page);
    panel_->setObjectName(QStringLiteral("CountriesPanel"));
    panel_->setGeometry(kPanel);
    panel_->setFrameShape(QFrame::StyledPanel);
    panel_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    auto* show = new QPushButton(QStringLiteral("Show Countries"), panel_);
    show->setObjectName(QStringLiteral("ButtonShowCountries"));
    show->setToolTip(QStringLiteral("The states and countries the export writes, with your edits, on this display"));
    layout->addWidget(show);
    status_ = new QLabel(panel_);
    status_->setObjectName(QStringLiteral("CountriesStatus"));
    status_->setWordWrap(true);
    layout->addWidget(status_);
    list_ = new QListWidget(panel_);
    list_->setObjectName(QStringLiteral("CountriesList"));
    list_->setIconSize(QSize(30, 20));
    layout->addWidget(list_, 1);
    selection_ = new QLabel(panel_);
    selection_->setObjectName(QStringLiteral("CountriesSelection"));
    selection_->setWordWrap(true);
    layout->addWidget(selection_);

    auto* modeRow = new QHBoxLayout;
    provinceMode_ = new QCheckBox(QStringLiteral("Provinces"), panel_);
    provinceMode_->setObjectName(QStringLiteral("CheckBoxSelectProvinces"));
    provinceMode_->setToolTip(QStringLiteral("Click selects provinces instead of states; drag a rectangle to add the "
                                             "provinces in it (Ctrl+drag in either mode)"));
    modeRow->addWidget(provinceMode_);
    modeRow->addStretch(1);
    modeRow->addWidget(new QLabel(QStringLiteral("Into state:"), panel_));
    intoState_ = new QSpinBox(panel_);
    intoState_->setObjectName(QStringLiteral("SpinIntoState"));
    intoState_->setRange(0, 99999);
    intoState_->setSpecialValueText(QStringLiteral("click"));
    intoState_->setToolTip(QStringLiteral("The state Move to State moves the provinces into; \"click\": the next "
                                          "click on the map picks it"));
    modeRow->addWidget(intoState_);
    layout->addLayout(modeRow);

    auto* grid = new QGridLayout;
    grid->setSpacing(3);
    // One row of the button table. A null edit marks Move to State, the one action that takes an
    // argument (the value of the spin box); country chooses the list the button joins, and so
    // whether follow also asks for countries before enabling it.
    struct Button {
        const char* name;
        const char* text;
        const char* tip;
        bool (CountriesView::*edit)();
        bool country;
    };
    const Button buttons[] = {
        {"ButtonMoveToState", "Move to State", "The selected provinces into the state of \"Into state\"", nullptr,
         false},
        {"ButtonNewState", "New State", "A new state of the selected provinces", &CountriesView::newState, false},
        {"ButtonMergeStates", "Merge States", "The selected states into the first one selected",
         &CountriesView::mergeStates, false},
        {"ButtonSplitState", "Split State", "The selected state into its connected parts", &CountriesView::splitState,
         false},
        {"ButtonRenameState", "Rename State...", "A name of your own for the selected state",
         &CountriesView::renameState, false},
        {"ButtonGiveToCountry", "Give to Country", "The selected states to the country selected in the list",
         &CountriesView::giveToCountry, true},
        {"ButtonNewCountry", "New Country...", "A new country of the selected states", &CountriesView::newCountry,
         true},
        {"ButtonSetCapital", "Set Capital", "The selected state becomes its country's capital",
         &CountriesView::setCapital, true},
        {"ButtonRenameCountry", "Rename Country...", "A name of your own for the country selected in the list",
         &CountriesView::renameCountry, true},
        {"ButtonCountryColour", "Colour...", "The colour of the country selected in the list",
         &CountriesView::recolourCountry, true},
    };
    int k = 0;
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), panel_);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(QString::fromLatin1(b.tip));
        grid->addWidget(button, k / 2, k % 2);
        ++k;
        if (b.edit)
            connect(button, &QPushButton::clicked, this, [this, edit = b.edit] { (this->*edit)(); });
        else
            connect(button, &QPushButton::clicked, this, [this] { moveToState(intoState_->value()); });
        (b.country ? countryButtons_ : stateButtons_).push_back(button);
    }
    undo_ = new QPushButton(QStringLiteral("Undo Edit"), panel_);
    undo_->setObjectName(QStringLiteral("ButtonUndoEdit"));
    redo_ = new QPushButton(QStringLiteral("Redo Edit"), panel_);
    redo_->setObjectName(QStringLiteral("ButtonRedoEdit"));
    // Rounding up finds the first free row of the two-column grid. The ten buttons fill rows 0 to
    // 4, and (10 + 1) / 2 is 5; an eleventh would take row 5, and this pair would move to row 6.
    grid->addWidget(undo_, (k + 1) / 2, 0);
    grid->addWidget(redo_, (k + 1) / 2, 1);
    layout->addLayout(grid);

    connect(show, &QPushButton::clicked, &window_, [this] { window_.ShowCountries_Pressed(); });
    connect(undo_, &QPushButton::clicked, this, [this] { window_.undoEdit(); });
    connect(redo_, &QPushButton::clicked, this, [this] { window_.redoEdit(); });
    connect(provinceMode_, &QCheckBox::toggled, this, [this](bool on) { setProvinceMode(on); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { selectCountry(row); });
    connect(display_, &MapDisplay::picked, this, [this](QPoint p, Qt::KeyboardModifiers m) { pick(p, m); });
    connect(display_, &MapDisplay::rectangleChosen, this, [this](QRect r) { pickRectangle(r); });
    // Matches the unticked Provinces box. setProvinceMode changes it along with the mode.
    display_->setRectangleDrag(MapDisplay::RectangleDrag::WithCtrl);
    // The switches the world is made with: a change puts the view out of date.
    if (auto* countries = window_.findChild<QCheckBox*>(QStringLiteral("CheckBoxCountries")))
        connect(countries, &QCheckBox::toggled, this, [this] { follow(); });
    if (auto* size = window_.findChild<QSlider*>(QStringLiteral("SliderCountrySize")))
        connect(size, &QSlider::valueChanged, this, [this] { follow(); });

    // The readout's pinned details go left of the panel.
    if (auto* pinned = page->findChild<QFrame*>(QStringLiteral("ReadoutPanel11")))
        pinned->move(kPanel.left() - 6 - kReadoutPanelWidth, 56);
    panel_->raise();
    follow();
}

// The key of what a world is made from: the versions of the province and state maps, the Countries
// tick and the size. With Countries unticked the last entry stays 0, so moving the slider does not
// put a states-only world out of date; with it ticked, moving the slider from 3 to 4 does.
std::array<std::uint64_t, 4> CountriesView::worldNow() const
{
    using vm::pipeline::MapSlot;
    auto* countries = window_.findChild<QCheckBox*>(QStringLiteral("CheckBoxCountries"));
    auto* size = window_.findChild<QSlider*>(QStringLiteral("SliderCountrySize"));
    const bool ticked = countries != nullptr && countries->isChecked();
    return {window_.pipeline().version(MapSlot::Provinces), window_.pipeline().version(MapSlot::States),
            static_cast<std::uint64_t>(ticked),
            // Country Size acts only with Countries ticked.
            ticked && size != nullptr ? static_cast<std::uint64_t>(size->value()) : 0};
}

bool CountriesView::upToDate() const
{
    return session_.built() && worldNow() == builtFrom_;
}

// Takes the key and the decision to rebuild at the moment of the press and carries both into the
// returned function, so builtFrom_ records what was set at the press, not what is set when the
// function runs. The function captures this, so the view must outlive it.
std::function<void()> CountriesView::buildPress(bool rebuild)
{
    const std::array<std::uint64_t, 4> now = worldNow();
    rebuild = rebuild || !upToDate();
    return [this, now, rebuild] { build(now, rebuild); };
}

// The work of a press, without touching the panel; showBuilt does that afterwards. Without
// provinces and states it empties the session, which showBuilt recognises by built() being false.
// A world that is still current is kept, with its selection, unless a rebuild is asked for.
void CountriesView::build(const std::array<std::uint64_t, 4>& now, bool rebuild)
{
    const vm::Workspace& ws = window_.workspace();
    if (!ws.ProvinceMapValid || !ws.StatesValid) {
        window_.workspace().ui.information("Show Countries",
                                           "There are no states yet: generate the provinces and the states first.");
        session_.clear();
        base_.release();
        return;
    }
    if (rebuild) {
        // Ids of the same province map are kept.
        const bool sameProvinces = session_.built() && now[0] == builtFrom_[0];
        // An empty Mat says there are no earlier ids to take over, as on the first build or when
        // the province map has a new version.
        session_.build(ws, ws.form.checked("CheckBoxCountries"),
                       sameProvinces ? session_.provinceIds() : cv::Mat());
        // Set only after the comparison above, which needs the key of the previous build.
        builtFrom_ = now;
        base_ = session_.picture();
        // The selection holds indices into the old world, which may mean other states in the new
        // one.
        states_.clear();
        provinces_.clear();
    } else if (base_.empty()) {
        base_ = session_.picture();
    }
}

// The second half of a press, after build. A move still waiting for its target click is dropped,
// since the world it was meant for may have been replaced. showSelection is what marks the
// countries as showing.
void CountriesView::showBuilt()
{
    pendingMove_ = false;
    if (!session_.built()) {
        showing_ = false;
        follow();
        return;
    }
    fillList();
    showSelection();
    window_.readout().setLabels(session_.labels(window_.workspace()));
}

void CountriesView::afterPress(const std::string& handler)
{
    // Check Mod puts its error map on this display.
    if (handler == "CheckMod_Pressed")
        showing_ = false;
    // Done after any handler, because a press may have changed a map version or taken the display,
    // and the status line and buttons depend on both.
    follow();
}

void CountriesView::redraw()
{
    // The list, the selection and the readout follow at once; the picture
    // (some 400 ms at the working size) follows when drawn.
    fillList();
    showSelection();
    window_.readout().setLabels(session_.labels(window_.workspace()));
    // Comes after showSelection, which still works with the picture from before the edit; the new
    // one replaces it when it arrives.
    drawLater();
    emit edited();
}

// Draws the political map away from the window's thread. The world is copied first, so that later
// edits to the session cannot change it while the pool thread reads it, and the label's size is
// read here because widgets belong to the window's thread.
void CountriesView::drawLater()
{
    // Makes earlier pictures stale. If two quick edits take tickets 4 and 5, the picture of 4
    // arrives while ticket_ is 5 and is dropped, so an older world cannot cover a newer one.
    const int ticket = ++ticket_;
    auto world = std::make_shared<const vm::gamemap::GameMap>(session_.world());
    const cv::Mat ids = session_.provinceIds();
    QLabel* label = window_.displayLabel(vm::Display::ExportMap);
    const int width = label->width(), height = label->height();
    pool_.start(QRunnable::create([this, ticket, world, ids, label, width, height] {
        const cv::Mat picture = vm::gamemap::PoliticalMap(*world, ids);
        const cv::Mat frame = vm::ComposeDisplayFrame(picture, width, height);
        const QImage fitted =
            frame.empty() ? QImage()
                          : QImage(frame.data, frame.cols, frame.rows, static_cast<int>(frame.step),
                                   QImage::Format_RGB888)
                                .rgbSwapped();
        const QImage full = MapDisplay::ToImage(picture);
        // Queued to the thread of this object, so base_, shown_, the ticket check and the widgets
        // are not touched from the pool thread.
        QMetaObject::invokeMethod(
            this,
            [this, ticket, picture, fitted, full, label] {
                if (ticket != ticket_ || !showing_)
                    return; // a later picture is on its way, or another map is shown
                // Both are set to the same pixels, so showSelection below finds the picture
                // already up and only lays the highlight over it again.
                base_ = picture;
                shown_ = picture;
                window_.ShowPrepared(label, fitted, full);
                showSelection();
            },
            Qt::QueuedConnection);
    }));
}

// Waiting for the pool is not enough: the finished picture is still a queued call to this object.
// Sending its posted calls puts the picture up before returning, without running the rest of the
// event loop. It must be called on the window's thread, which receives those calls.
void CountriesView::waitForPicture() const
{
    pool_.waitForDone();
    QCoreApplication::sendPostedEvents(const_cast<CountriesView*>(this), QEvent::MetaCall);
}

const cv::Mat& CountriesView::shown() const
{
    // Without the wait this could return the picture from before the last edit.
    waitForPicture();
    return shown_;
}

// Lights the selected provinces and those of the selected states: province 7 with a state of
// provinces 2 and 3 gives {7, 2, 3}. It also brings the countries back to the display when another
// map is there.
void CountriesView::showSelection()
{
    std::vector<int> lit = provinces_;
    const auto& m = session_.world().model;
    for (int s : states_)
        if (s >= 0 && s < static_cast<int>(m.states.size()))
            lit.insert(lit.end(), m.states[s].begin(), m.states[s].end());
    // The picture goes up once per world; a selection is laid over it.
    if (!showing_ || shown_.data != base_.data || display_->mapSize().isNull()) {
        // Matrices assigned from one another share their pixels, so equal data pointers in the
        // test mean base_ is the picture already up. A plain change of selection therefore skips
        // the costly full image.
        shown_ = base_;
        window_.DisplayImage(shown_, window_.displayLabel(vm::Display::ExportMap), true);
    }
    std::vector<MapDisplay::OverlayPiece> pieces;
    // The QImage only wraps the pixels of the piece, which go away after the loop; copy() gives
    // the overlay pixels of its own.
    for (const vm::EditSession::Piece& p : session_.highlightPieces(base_, lit))
        pieces.push_back({QRect(p.box.x, p.box.y, p.box.width, p.box.height),
                          QImage(p.bgra.data, p.bgra.cols, p.bgra.rows, static_cast<int>(p.bgra.step),
                                 QImage::Format_ARGB32)
                              .copy()});
    display_->setOverlay(std::move(pieces));
    // Must be set before follow, which would otherwise report another map and leave the buttons
    // disabled.
    showing_ = true;
    follow();
}

// Rebuilds the list from the world. Signals are blocked because clearing and filling move the
// current row, and each move would come back through selectCountry. A world without countries
// leaves the list empty.
void CountriesView::fillList()
{
    const QSignalBlocker blocker(list_);
    const int row = list_->currentRow();
    list_->clear();
    const vm::gamemap::GameMap& gm = session_.world();
    if (!session_.withCountries())
        return;
    for (std::size_t k = 0; k < gm.countries.size(); ++k) {
        const vm::gamemap::Country& c = gm.countries[k];
        const cv::Mat flag = vm::gamemap::FlagImage(gm, static_cast<int>(k), 30, 20);
        QIcon icon;
        if (!flag.empty())
            icon = QIcon(QPixmap::fromImage(MapDisplay::ToImage(flag)));
        QString text = QStringLiteral("%1  %2  (%3 %4)")
                           .arg(toQt(c.tag), toQt(c.name))
                           .arg(c.states.size())
                           .arg(c.states.size() == 1 ? QStringLiteral("state") : QStringLiteral("states"));
        if (c.capital >= 0)
            text += QStringLiteral("\n     \u2605 %1 (%2)").arg(toQt(session_.stateName(c.capital))).arg(c.capital + 1);
        auto* item = new QListWidgetItem(icon, text, list_);
        item->setToolTip(QStringLiteral("Capital (the ringed dot on the map): state %1").arg(c.capital + 1));
    }
    // The selection is kept by row number, not by tag. If row 4 was current and only rows 0 to 3
    // remain, nothing is selected.
    if (row >= 0 && row < list_->count())
        list_->setCurrentRow(row);
}

// The index of the country that owns a state, or -1 when the world has no countries or the index
// is out of range. tagOf accepts that -1, so the two can be chained without a check between them.
int CountriesView::ownerOf(int state) const
{
    const vm::gamemap::GameMap& gm = session_.world();
    return session_.withCountries() && state >= 0 && state < static_cast<int>(gm.fill.size()) ? gm.fill[state].country
                                                                                              : -1;
}

// An empty string stands for no country, which covers both an unowned state and a list without a
// current row (-1). A tag that is not empty also proves that the index can be used on countries.
std::string CountriesView::tagOf(int country) const
{
    const auto& countries = session_.world().countries;
    return country >= 0 && country < static_cast<int>(countries.size()) ? countries[country].tag : std::string();
}

// Brings the texts and the enabled state of the buttons into line with the session, the inputs and
// the selection; it changes none of them, so it can be called at any time. The status tests run
// from the most basic obstacle down, and the first that holds gives the text.
void CountriesView::follow()
{
    const bool fresh = upToDate();
    const bool editable = fresh && showing_ && !window_.busy();
    QString text;
    if (!session_.built())
        text = QStringLiteral("Press Show Countries to see the states and countries the export writes.");
    else if (!fresh)
        text = QStringLiteral("Out of date: the provinces, states, Countries or Country Size have changed. Press "
                              "Show Countries.");
    else if (!showing_)
        text = QStringLiteral("The display shows another map. Press Show Countries to go back to the countries.");
    else if (pendingMove_)
        text = QStringLiteral("Click the state the selected provinces go into.");
    else if (!session_.withCountries())
        text = QStringLiteral("States only: tick Countries (and Show Countries) for the countries.");
    else
        text = QStringLiteral("%1 countries, %2 states. Click a state; Shift-click adds.")
                   .arg(session_.world().countries.size())
                   .arg(session_.world().model.states.size());
    status_->setText(text);
    // Red marks a built world that is stale or not on display. Before the first build the hint
    // stays in the normal colour.
    status_->setStyleSheet(session_.built() && (!fresh || !showing_) ? QStringLiteral("color: rgb(170, 20, 20);")
                                                                     : QString());

    QString chosen;
    if (!provinces_.empty()) {
        chosen = QStringLiteral("Provinces:");
        for (std::size_t i = 0; i < provinces_.size() && i < 12; ++i)
            chosen += QStringLiteral(" %1").arg(provinces_[i]);
        // Of 15 provinces the first 12 are listed, then "... (15)": the number is the total, not
        // the rest. States below work the same way with a limit of 6.
        if (provinces_.size() > 12)
            chosen += QStringLiteral(" ... (%1)").arg(provinces_.size());
    }
    if (!states_.empty()) {
        QStringList names;
        for (std::size_t i = 0; i < states_.size() && i < 6; ++i) {
            const int s = states_[i];
            const std::string tag = tagOf(ownerOf(s));
            names << QStringLiteral("%1 %2%3")
                         .arg(s + 1)
                         .arg(toQt(session_.stateName(s)))
                         .arg(tag.empty() ? QString() : QStringLiteral(" (%1)").arg(toQt(tag)));
        }
        if (states_.size() > 6)
            names << QStringLiteral("... (%1)").arg(states_.size());
        chosen = QStringLiteral("States: ") + names.join(QStringLiteral(", "));
    }
    selection_->setText(chosen.isEmpty() ? QStringLiteral("Nothing selected") : chosen);

    for (QPushButton* b : stateButtons_)
        b->setEnabled(editable);
    for (QPushButton* b : countryButtons_)
        b->setEnabled(editable && session_.withCountries());
    // Depends only on countries being there, so the list can still be browsed when the view is out
    // of date.
    list_->setEnabled(session_.withCountries());
    undo_->setEnabled(editable && session_.canUndo());
    redo_->setEnabled(editable && session_.canRedo());
}

// A click on the map. It is ignored while the world is stale, hidden or being worked on, because
// the pixel would be looked up in a world that does not match. A plain click on nothing clears the
// selection of the current mode; a Shift-click there keeps it.
void CountriesView::pick(QPoint pixel, Qt::KeyboardModifiers modifiers)
{
    if (!showing_ || !upToDate() || window_.busy())
        return;
    const bool add = modifiers & Qt::ShiftModifier;
    if (pendingMove_) {
        // The wait ends with this click whatever it hits: a click outside the states calls the
        // move off but keeps the provinces selected.
        pendingMove_ = false;
        const int s = session_.stateAt(pixel.x(), pixel.y());
        if (s < 0) {
            follow();
            return;
        }
        // Index 41 becomes state 42. Index 0 becomes 1, so a picked state cannot be taken for the
        // 0 that asks for a click.
        moveToState(s + 1);
        return;
    }
    if (provinceMode_->isChecked()) {
        // Only a province that belongs to a state can be selected; others count as a click on
        // nothing.
        const int id = session_.provinceAt(pixel.x(), pixel.y());
        if (id > 0 && session_.world().model.prov[id].state >= 0)
            toggle(provinces_, id, add);
        else if (!add)
            provinces_.clear();
    } else {
        const int s = session_.stateAt(pixel.x(), pixel.y());
        if (s >= 0)
            toggle(states_, s, add);
        else if (!add)
            states_.clear();
    }
    showSelection();
}

void CountriesView::pickRectangle(QRect pixels)
{
    if (!showing_ || !upToDate() || window_.busy())
        return;
    // A rectangle picks provinces: the mode follows.
    if (!provinceMode_->isChecked())
        provinceMode_->setChecked(true);
    // Ticking the mode above runs setProvinceMode at once and clears the old selection, so the
    // adding has to come after it. When the mode was already on, the rectangle adds to what is
    // selected, and provinces already there are not doubled.
    for (int id : session_.provincesIn(cv::Rect(pixels.x(), pixels.y(), pixels.width(), pixels.height())))
        if (std::find(provinces_.begin(), provinces_.end(), id) == provinces_.end())
            provinces_.push_back(id);
    showSelection();
}

// Reached from code and from the check box. A call that differs from the box only sets the box,
// and the signal brings it back here to do the work once. A change of mode empties both lists, so
// states and provinces are not selected together.
void CountriesView::setProvinceMode(bool on)
{
    if (provinceMode_->isChecked() != on) {
        provinceMode_->setChecked(on); // comes back here through toggled
        return;
    }
    display_->setRectangleDrag(on ? MapDisplay::RectangleDrag::Always : MapDisplay::RectangleDrag::WithCtrl);
    states_.clear();
    provinces_.clear();
    pendingMove_ = false;
    if (showing_)
        showSelection();
    else
        follow();
}

// Called by the list, when the row is already current, and directly by code. The blocker keeps the
// second case from calling this method again through the signal.
void CountriesView::selectCountry(int country)
{
    if (list_->currentRow() != country) {
        const QSignalBlocker blocker(list_);
        list_->setCurrentRow(country);
    }
    follow();
}

// Returns false so that callers can return its result directly. The reason is placed inside a
// sentence and gets its full stop here, so it must come without one: "select one state" gives "The
// edit was not made: select one state."
bool CountriesView::refuse(const char* what, const std::string& why)
{
    window_.workspace().ui.information(std::string(what) + ": Edit Refused", "The edit was not made: " + why + ".");
    return false;
}

// The common end of the editing methods. It gives up without a message when the view cannot be
// edited, and shows the session's reason when the edit itself is refused. A refused edit leaves
// the selection alone, so it can be corrected and tried again.
bool CountriesView::commit(const vm::WorldEdit& edit, const char* what)
{
    if (!showing_ || !upToDate() || window_.busy())
        return false;
    const vm::gamemap::EditResult r = session_.apply(edit, window_.workspace().Edits);
    if (!r.applied)
        return refuse(what, r.message);
    // The edit may have renumbered or removed what was selected, so the indices are dropped before
    // redraw uses them.
    states_.clear();
    provinces_.clear();
    redraw();
    return true;
}

// Takes the number shown to the user, from 1. The spin box gives 0 for "click", which makes the
// next pick supply the state; false then means that the move is still waiting, not that it was
// refused.
bool CountriesView::moveToState(int stateId)
{
    if (provinces_.empty())
        return refuse("Move to State", "select provinces first (tick Provinces and click them)");
    if (stateId <= 0) {
        pendingMove_ = true;
        follow();
        return false;
    }
    vm::WorldEdit e;
    e.op = vm::WorldEdit::Op::MoveProvinces;
    e.provinces = provinces_;
    e.state = stateId;
    return commit(e, "Move to State");
}

bool CountriesView::newState()
{
    if (provinces_.empty())
        return refuse("New State", "select provinces first (tick Provinces and click them)");
    vm::WorldEdit e;
    e.op = vm::WorldEdit::Op::NewState;
    e.provinces = provinces_;
    return commit(e, "New State");
}

bool CountriesView::mergeStates()
{
    if (states_.size() < 2)
        return refuse("Merge States", "select two states or more (Shift-click adds one)");
    vm::WorldEdit e;
    e.op = vm::WorldEdit::Op::MergeStates;
    // Keeps the order of selection, so the state selected first leads the list: indices {4, 9}
    // become states {5, 10}.
    for (int s : states_)
        e.states.push_back(s + 1);
    return commit(e, "Merge States");
}

bool CountriesView::splitState()
{
    if (states_.size() != 1)
        return refuse("Split State", "select one state");
    vm::WorldEdit e;
    e.op = vm::WorldEdit::Op::SplitState;
    e.state = states_.front() + 1;
    return commit(e, "Split State");
}

// Needs both a selection on the map and a row in the list. The edit names the country by its tag,
// so it does not depend on the order of the list.
bool CountriesView::giveToCountry()
{
    if (states_.empty())
        return refuse("Give to Country", "select states first");
    const std::string tag = tagOf(list_->currentRow());
    if (tag.empty())
        return refuse("Give to Country", "select the country in the list first");
    vm::WorldEdit e;
    e.op = vm::WorldEdit::Op::SetOwner;
    for (int s : states_)
        e.states.push_back(s + 1);
    e.country = tag;
    return commit(e, "Give to Country");
}

bool CountriesView::newCountry()
{
    if (states_.empty())
        return refuse("New Country", "select states first");
    const std::string name = window_.workspace().ui.askText("New Country", "Name of the new country:", "");
    // An empty name drops the edit without a message, unlike a missing selection, which is refused
    // with a reason. The rename methods do the same.
    if (name.empty())
        return false;
    vm::WorldEdit e;
    e.op = vm::WorldEdit::Op::NewCountry;
    for (int s : states_)
        e.states.push_back(s + 1);
    e.name = name;
    return commit(e, "New Country");
}

bool CountriesView::setCapital()
{
    if (states_.size() != 1)
        return refuse("Set Capital", "select one state");
    // The country comes from the state's owner, not from the list, so a state cannot be made the
    // capital of a country that does not own it.
    const std::string tag = tagOf(ownerOf(states_.front()));
    if (tag.empty())
        return refuse("Set Capital", "the state has no owner");
    vm::WorldEdit e;
    e.op = vm::WorldEdit::Op::SetCapital;
    e.country = tag;
    e.state = states_.front() + 1;
    return commit(e, "Set Capital");
}

bool CountriesView::renameState()
{
    if (states_.size() != 1)
        return refuse("Rename State", "select one state");
    const int s = states_.front();
    const std::string name = window_.workspace().ui.askText(
        "Rename State", "Name of state " + std::to_string(s + 1) + ":", session_.stateName(s));
    if (name.empty())
        return false;
    vm::WorldEdit e;
    e.op = vm::WorldEdit::Op::RenameState;
    e.state = s + 1;
    e.name = name;
    return commit(e, "Rename State");
}

bool CountriesView::renameCountry()
{
    const int k = list_->currentRow();
    const std::string tag = tagOf(k);
    if (tag.empty())
        return refuse("Rename Country", "select the country in the list first");
    // Indexing with k is in range here because the tag was found; with no current row the method
    // has already returned.
    const std::string name = window_.workspace().ui.askText("Rename Country", "Name of " + tag + ":",
                                                            session_.world().countries[k].name);
    if (name.empty())
        return false;
    vm::WorldEdit e;
    e.op = vm::WorldEdit::Op::RenameCountry;
    e.country = tag;
    e.name = name;
    return commit(e, "Rename Country");
}

bool CountriesView::recolourCountry()
{
    const int k = list_->currentRow();
    const std::string tag = tagOf(k);
    if (tag.empty())
        return refuse("Colour", "select the country in the list first");
    const cv::Vec3b bgr = session_.world().countries[k].colour;
    // OpenCV keeps blue first, while the dialog and the edit take red first: (10, 20, 200) becomes
    // {200, 20, 10}. The array is both the starting colour and the answer, and is used only when
    // the dialog returns true.
    std::array<int, 3> colour{{bgr[2], bgr[1], bgr[0]}};
    if (!window_.workspace().ui.askColour("Colour of " + tag, colour))
        return false;
    vm::WorldEdit e;
    e.op = vm::WorldEdit::Op::SetColour;
    e.country = tag;
    e.colour = colour;
    return commit(e, "Colour");
}

bool CountriesView::canUndo() const
{
    return session_.canUndo();
}

bool CountriesView::canRedo() const
{
    return session_.canRedo();
}

// Works even while another map is on the display, because showing the selection afterwards puts
// the countries back. When the session cannot undo, only the panel is refreshed and no message is
// shown.
bool CountriesView::undo()
{
    if (!upToDate() || window_.busy())
        return false;
    bool rebuild = false;
    if (!session_.undo(window_.workspace().Edits, rebuild)) {
        follow();
        return false;
    }
    states_.clear();
    provinces_.clear();
    // The session sets rebuild when taking the edit back needs the world made anew. That goes
    // through a full press with the rebuild forced, since the inputs are unchanged and the key
    // alone would keep the old world.
    if (rebuild)
        window_.ShowCountries_Pressed(true);
    else
        redraw();
    return true;
}

// Unlike undo, it needs the countries on display, and it can be refused with a reason, because the
// edit is applied again and may fail. The selection is cleared only after it succeeds.
bool CountriesView::redo()
{
    if (!showing_ || !upToDate() || window_.busy() || !session_.canRedo())
        return false;
    const vm::gamemap::EditResult r = session_.redo(window_.workspace().Edits);
    if (!r.applied)
        return refuse("Redo Edit", r.message);
    states_.clear();
    provinces_.clear();
    redraw();
    return true;
}

} // namespace app
