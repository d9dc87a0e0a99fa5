/*
 * Shows facts about the map pixel under the cursor or the one last clicked. The constructor gives
 * each page that has a display a hidden line and panel and wires the display's signals. From then
 * on hovering and clicking both go through refresh(), which rebuilds the shared lookup if its
 * sources have changed, and describe(), which joins the lookup with the colour on screen. A
 * rebuild also rewrites the panels still pinned on other pages. One Esc shortcut serves all panels
 * and is enabled only while one is showing.
 */
#include "app/Readout.h"

#include "app/MainWindow.h"
#include "app/MapDisplay.h"
#include "pipeline/Pipeline.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace app {

namespace {

constexpr int kLineHeight = 20;
constexpr int kPanelWidth = 250;

QString toQt(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

} // namespace

Readout::Readout(MainWindow& window, const std::array<QWidget*, 12>& pages) : QObject(&window), window_(window)
{
    for (std::size_t tab = 0; tab < pages.size(); ++tab) {
        QWidget* page = pages[tab];
        // Pages without a display directly on them are skipped, so an index into pages_ can be
        // lower than the tab number used in the object names.
        auto* display = page ? page->findChild<MapDisplay*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        if (display == nullptr)
            continue;
        Page p;
        p.display = display;
        const QRect area = display->geometry();

        // Over the display's lower edge, clear of the progress bar there.
        p.line = new QLabel(page);
        p.line->setObjectName(QStringLiteral("ReadoutLine%1").arg(tab));
        p.line->setStyleSheet(
            QStringLiteral("QLabel { background: rgba(255, 255, 255, 225); border: 1px solid #888; padding: 0 4px; }"));
        // For a display 600 pixels high at the top of its page, bottom() is 599 and the line
        // starts at 550, which leaves 30 pixels below it. The width is a placeholder until hover()
        // fits it to the text.
        p.line->setGeometry(area.left() + 4, area.bottom() - 29 - kLineHeight, kLineHeight, kLineHeight);
        p.line->setAttribute(Qt::WA_TransparentForMouseEvents); // the display under it keeps the mouse
        p.line->hide();

        // Top right, under the stale banner.
        p.panel = new QFrame(page);
        p.panel->setObjectName(QStringLiteral("ReadoutPanel%1").arg(tab));
        p.panel->setFrameShape(QFrame::Box);
        p.panel->setAutoFillBackground(true);
        QPalette palette = p.panel->palette();
        palette.setColor(QPalette::Window, Qt::white);
        p.panel->setPalette(palette);
        auto* layout = new QVBoxLayout(p.panel);
        layout->setContentsMargins(8, 4, 4, 8);
        auto* header = new QHBoxLayout;
        auto* title = new QLabel(QStringLiteral("<b>Pinned</b>"), p.panel);
        auto* close = new QToolButton(p.panel);
        close->setObjectName(QStringLiteral("ReadoutClose%1").arg(tab));
        close->setText(QStringLiteral("\u00d7"));
        close->setToolTip(QStringLiteral("Close (Esc)"));
        close->setAutoRaise(true);
        header->addWidget(title);
        header->addStretch(1);
        header->addWidget(close);
        layout->addLayout(header);
        p.details = new QLabel(p.panel);
        p.details->setObjectName(QStringLiteral("ReadoutDetails%1").arg(tab));
        p.details->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(p.details);
        p.panel->setFixedWidth(kPanelWidth);
        // Inside what a 1280-pixel-wide window shows of the form.
        p.panel->move(std::min(area.right() - 7, 1220) - kPanelWidth, 56);
        p.panel->hide();

        // The lambdas keep an index and not a reference, because push_back() may move the pages to
        // new memory.
        const std::size_t i = pages_.size();
        pages_.push_back(p);
        connect(display, &MapDisplay::hovered, this, [this, i](QPoint pixel) { hover(pages_[i], pixel); });
        connect(display, &MapDisplay::leftMap, this, [this, i] { pages_[i].line->hide(); });
        connect(display, &MapDisplay::clicked, this, [this, i](QPoint pixel) { pin(pages_[i], pixel); });
        connect(close, &QToolButton::clicked, this, [this, i] { hidePanel(pages_[i]); });
    }

    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape_->setEnabled(false); // Esc belongs to nobody else while no panel shows
    connect(escape_, &QShortcut::activated, this, [this] {
        for (Page& p : pages_)
            hidePanel(p);
    });
}

void Readout::setLabels(vm::inspect::StateLabels labels)
{
    // labels_ is set before the panels are rewritten, since showPinned() may rebuild the lookup
    // from it.
    labels_ = std::move(labels);
    lookup_.setLabels(labels_);
    for (Page& p : pages_)
        if (!p.panel->isHidden())
            showPinned(p);
}

bool Readout::refresh()
{
    // A press may be changing the maps: describe() asks none then.
    if (window_.busy())
        return false;
    const vm::Workspace& ws = window_.workspace();
    using vm::pipeline::MapSlot;
    // A cheap fingerprint of the lookup's sources, so an unchanged map costs a comparison and no
    // rebuild. The two flags share one number: both valid gives 1 + 2 = 3.
    const std::array<std::uint64_t, 8> from = {
        window_.pipeline().version(MapSlot::Provinces),
        window_.pipeline().version(MapSlot::States),
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(ws.ProvinceMap.data)),
        static_cast<std::uint64_t>(ws.ProvinceMapValid) | static_cast<std::uint64_t>(ws.StatesValid) << 1,
        ws.LandProvinces.size(),
        ws.SeaProvinces.size(),
        ws.LakeProvinces.size(),
        ws.StateList.size(),
    };
    if (built_ && from == builtFrom_)
        return false;
    lookup_ = vm::inspect::MapLookup(ws, labels_);
    // Recorded before the panels are rewritten: showPinned() calls refresh() again, which must
    // find nothing changed or the two would call each other without end.
    builtFrom_ = from;
    built_ = true;
    for (Page& p : pages_)
        if (!p.panel->isHidden())
            showPinned(p);
    return true;
}

vm::inspect::PixelFacts Readout::describe(const Page& page, QPoint pixel)
{
    const QSize size = page.display->mapSize();
    const QRgb colour = page.display->mapColour(pixel);
    const cv::Vec3b bgr(static_cast<uchar>(qBlue(colour)), static_cast<uchar>(qGreen(colour)),
                        static_cast<uchar>(qRed(colour)));
    // During a press the empty lookup stands in, so position and colour still come through.
    return vm::inspect::DescribePixel(window_.busy() ? none_ : lookup_, cv::Size(size.width(), size.height()), pixel.x(), pixel.y(), bgr);
}

void Readout::hover(Page& page, QPoint pixel)
{
    refresh();
    page.line->setText(toQt(vm::inspect::ReadoutLine(describe(page, pixel))));
    // Leaves 4 pixels free on either side of the display; a longer text is cut off at that width.
    const int room = page.display->width() - 8;
    page.line->resize(std::min(room, page.line->sizeHint().width()), kLineHeight);
    page.line->show();
}

void Readout::pin(Page& page, QPoint pixel)
{
    page.pinned = pixel;
    showPinned(page);
}

void Readout::showPinned(Page& page)
{
    refresh();
    // The rectangle covers 0 to width - 1 and 0 to height - 1, so a pin at x = 100 is outside a
    // map 100 pixels wide.
    if (!QRect(QPoint(0, 0), page.display->mapSize()).contains(page.pinned)) {
        hidePanel(page); // the map shown now is smaller
        return;
    }
    page.details->setText(toQt(vm::inspect::ReadoutDetails(describe(page, page.pinned))));
    page.panel->adjustSize();
    page.panel->show();
    escape_->setEnabled(true);
}

void Readout::hidePanel(Page& page)
{
    page.panel->hide();
    // Asked after the hide, so this panel no longer counts. isHidden() is also false for a panel
    // on a tab that is not in front, so Esc stays enabled for it.
    escape_->setEnabled(std::any_of(pages_.begin(), pages_.end(), [](const Page& p) { return !p.panel->isHidden(); }));
}

} // namespace app
