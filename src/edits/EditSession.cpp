/*
 * Keeps a built world in step with the workspace's list of edits, and draws it. build makes the
 * world and the table of province ids per pixel, from which findBoxes derives one box per
 * province; pixel lookups and highlights read these. apply changes the world and appends to the
 * caller's list together, saving the earlier world for undo, which moves the edit over to the redo
 * list. Until build has run, apply refuses, and picture and labels come back empty. Edits leave
 * the id table and the boxes alone, so only build has to renew them.
 */
#include "edits/EditSession.h"

#include "gamemap/PoliticalMap.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace vm {

namespace {

// Undo levels that keep the world before them; older ones build again.
constexpr std::size_t kKeptWorlds = 32;

// Edits that change which provinces make up the states (and so the numbering
// the names of the build follow).
bool reshapes(WorldEdit::Op op)
{
    using Op = WorldEdit::Op;
    return op == Op::MoveProvinces || op == Op::NewState || op == Op::MergeStates || op == Op::SplitState;
}

} // namespace

void EditSession::clear()
{
    gm_ = gamemap::GameMap();
    ids_.release();
    boxes_.clear();
    built_ = false;
    undo_.clear();
    redo_.clear();
}

void EditSession::build(const Workspace& ws, bool countries, cv::Mat ids)
{
    gm_ = gamemap::BuildGameMap(ws, countries);
    // The given ids are taken only when they have the province map's size. The Mat assignment
    // shares their pixels, so nobody may write to them afterwards.
    ids_ = ids.empty() || ids.size() != ws.ProvinceMap.size() ? gamemap::ProvinceIds(ws) : ids;
    // Needs gm_ and ids_ in place: the one gives the number of boxes, the other the pixels.
    findBoxes();
    built_ = true;
    namesCurrent_ = true;
    // The edits stay undoable, but their saved worlds date from before this build. Without them
    // undo asks the caller for another build.
    for (Level& level : undo_)
        level.before.reset();
}

void EditSession::findBoxes()
{
    const int n = static_cast<int>(gm_.model.prov.size());
    // An x1 of -1 marks a province without pixels; x0 and y0 start past the last column and row,
    // so that the first run found replaces them.
    std::vector<int> x0(n, ids_.cols), y0(n, ids_.rows), x1(n, -1), y1(n, -1);
    for (int y = 0; y < ids_.rows; ++y) {
        const int* row = ids_.ptr<int>(y);
        for (int x = 0; x < ids_.cols; ++x) {
            const int id = row[x];
            if (id <= 0 || id >= n)
                continue;
            // Runs of one province: only their ends matter.
            int end = x;
            while (end + 1 < ids_.cols && row[end + 1] == id)
                ++end;
            x0[id] = std::min(x0[id], x);
            x1[id] = std::max(x1[id], end);
            y0[id] = std::min(y0[id], y);
            // Rows are visited downwards, so the latest row is also the lowest.
            y1[id] = y;
            x = end;
        }
    }
    boxes_.assign(n, cv::Rect());
    // Both ends are inclusive, hence the + 1: columns 3 to 5 give a width of 3. Id 0 and provinces
    // without pixels keep an empty box, which highlightPieces skips.
    for (int id = 1; id < n; ++id)
        if (x1[id] >= 0)
            boxes_[id] = cv::Rect(x0[id], y0[id], x1[id] - x0[id] + 1, y1[id] - y0[id] + 1);
}

int EditSession::provinceAt(int x, int y) const
{
    if (ids_.empty() || x < 0 || y < 0 || x >= ids_.cols || y >= ids_.rows)
        return 0;
    const int id = ids_.at<int>(y, x);
    // An id the model does not know counts as none, so that stateAt can index the model with any
    // positive result.
    return id > 0 && id < static_cast<int>(gm_.model.prov.size()) ? id : 0;
}

int EditSession::stateAt(int x, int y) const
{
    const int id = provinceAt(x, y);
    return id > 0 ? gm_.model.prov[id].state : -1;
}

std::vector<int> EditSession::provincesIn(const cv::Rect& rect) const
{
    std::vector<int> out;
    // Clipping keeps the row and column indexes below inside the table; a rect wholly outside the
    // map leaves no rows and gives an empty list.
    const cv::Rect r = rect & cv::Rect(0, 0, ids_.cols, ids_.rows);
    std::vector<char> seen(gm_.model.prov.size(), 0);
    for (int y = r.y; y < r.y + r.height; ++y) {
        const int* row = ids_.ptr<int>(y);
        for (int x = r.x; x < r.x + r.width; ++x) {
            const int id = row[x];
            if (id <= 0 || id >= static_cast<int>(seen.size()) || seen[id])
                continue;
            // Marked before the land test, so that an id refused by it is not tested again at its
            // next pixel.
            seen[id] = 1;
            if (gm_.model.prov[id].type == gamemap::ProvType::Land && gm_.model.prov[id].state >= 0)
                out.push_back(id);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Takes the first name there is: the chosen one, then the generated one, then a number. state
// counts from 0 and the number from 1, so index 3 reads "State 4".
std::string EditSession::stateName(int state) const
{
    if (state < 0 || state >= static_cast<int>(gm_.model.states.size()))
        return std::string();
    if (state < static_cast<int>(gm_.chosenStateNames.size()) && !gm_.chosenStateNames[state].empty())
        return gm_.chosenStateNames[state];
    if (namesCurrent_ && state < static_cast<int>(gm_.stateNames.size()))
        return gm_.stateNames[state];
    return "State " + std::to_string(state + 1);
}

inspect::StateLabels EditSession::labels(const Workspace& ws) const
{
    // The states as the export numbers them after the edits, so that an id
    // read off the map is the one an edit names.
    (void)ws;
    inspect::StateLabels l;
    if (!built_)
        return l;
    const auto& m = gm_.model;
    l.stateOfProvince.assign(m.prov.size(), -1);
    for (std::size_t s = 0; s < m.states.size(); ++s) {
        for (int id : m.states[s])
            if (id > 0 && id < static_cast<int>(l.stateOfProvince.size()))
                l.stateOfProvince[static_cast<std::size_t>(id)] = static_cast<int>(s);
        l.sizes.push_back(static_cast<int>(m.states[s].size()));
        l.names.push_back(stateName(static_cast<int>(s)));
        inspect::Owner owner;
        if (gm_.withCountries && s < gm_.fill.size()) {
            const int c = gm_.fill[s].country;
            if (c >= 0 && c < static_cast<int>(gm_.countries.size()))
                owner = {gm_.countries[static_cast<std::size_t>(c)].tag,
                         gm_.countries[static_cast<std::size_t>(c)].name};
        }
        // Pushed even when no country was found, so that sizes, names and owners share the state's
        // index.
        l.owners.push_back(owner);
    }
    return l;
}

cv::Mat EditSession::picture() const
{
    if (!built_)
        return cv::Mat();
    return gamemap::PoliticalMap(gm_, ids_);
}

cv::Mat EditSession::highlighted(const cv::Mat& picture, const std::vector<int>& provinces) const
{
    cv::Mat out = picture.clone();
    for (const Piece& piece : highlightPieces(picture, provinces)) {
        // target is a view of out's own pixels, so writing to it changes the copy that is
        // returned.
        cv::Mat target = out(piece.box);
        for (int y = 0; y < piece.box.height; ++y) {
            const cv::Vec4b* from = piece.bgra.ptr<cv::Vec4b>(y);
            cv::Vec3b* to = target.ptr<cv::Vec3b>(y);
            for (int x = 0; x < piece.box.width; ++x)
                if (from[x][3] != 0)
                    to[x] = cv::Vec3b(from[x][0], from[x][1], from[x][2]);
        }
    }
    return out;
}

std::vector<EditSession::Piece> EditSession::highlightPieces(const cv::Mat& picture,
                                                             const std::vector<int>& provinces) const
{
    std::vector<Piece> pieces;
    // Pieces are cut by the id table's coordinates, so a picture of another size or pixel type
    // gives none, and highlighted then returns a plain copy.
    if (picture.size() != ids_.size() || picture.type() != CV_8UC3)
        return pieces;
    const cv::Vec4b edge(0, 230, 255, 255); // yellow
    for (int id : provinces) {
        if (id <= 0 || id >= static_cast<int>(boxes_.size()) || boxes_[id].empty())
            continue;
        const cv::Rect& b = boxes_[id];
        Piece piece{b, cv::Mat(b.height, b.width, CV_8UC4, cv::Scalar(0, 0, 0, 0))};
        for (int y = b.y; y < b.y + b.height; ++y) {
            const int* row = ids_.ptr<int>(y);
            const int* up = y > 0 ? ids_.ptr<int>(y - 1) : row;
            const int* down = y + 1 < ids_.rows ? ids_.ptr<int>(y + 1) : row;
            const cv::Vec3b* px = picture.ptr<cv::Vec3b>(y);
            cv::Vec4b* out = piece.bgra.ptr<cv::Vec4b>(y - b.y);
            for (int x = b.x; x < b.x + b.width; ++x) {
                if (row[x] != id)
                    continue;
                // The map wraps from left to right: the left neighbour of column 0 is the last
                // column. It does not wrap vertically; the top and bottom rows are compared with
                // themselves there, so the map's rim alone draws no outline.
                const int left = row[x > 0 ? x - 1 : ids_.cols - 1];
                const int right = row[x + 1 < ids_.cols ? x + 1 : 0];
                cv::Vec4b& o = out[x - b.x];
                // Inner pixels are lightened instead: a channel of 100 becomes (100 + 255) / 2 =
                // 177, summed as int, so nothing overflows before the cast.
                if (left != id || right != id || up[x] != id || down[x] != id) {
                    o = edge;
                } else {
                    // Halfway to white: the colours stay readable.
                    for (int c = 0; c < 3; ++c)
                        o[c] = static_cast<uchar>((px[x][c] + 255) / 2);
                    o[3] = 255;
                }
            }
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

void EditSession::carryNames(const gamemap::GameMap& before)
{
    // Each reshaped state keeps the name of the state its first province was
    // in; a second state claiming one name is called by its number until the
    // countries are shown again (the export names them afresh).
    std::vector<int> stateOf(before.model.prov.size(), -1);
    for (std::size_t o = 0; o < before.model.states.size(); ++o)
        for (int id : before.model.states[o])
            if (id >= 0 && id < static_cast<int>(stateOf.size()))
                stateOf[static_cast<std::size_t>(id)] = static_cast<int>(o);
    std::vector<std::string> names(gm_.model.states.size());
    std::vector<char> taken(before.stateNames.size(), 0);
    for (std::size_t s = 0; s < names.size(); ++s) {
        const std::vector<int>& ids = gm_.model.states[s];
        // An empty state, or one whose first province the earlier world did not know, gives -1 and
        // gets a number. If a state "Ost" held provinces 1 to 4 and is now two states, 1, 2 and 3,
        // 4, the one with the lower index keeps "Ost".
        const int o = ids.empty() || ids.front() >= static_cast<int>(stateOf.size()) ? -1 : stateOf[ids.front()];
        if (o >= 0 && o < static_cast<int>(taken.size()) && !taken[o]) {
            taken[o] = 1;
            names[s] = before.stateNames[o];
        } else {
            names[s] = "State " + std::to_string(s + 1);
        }
    }
    gm_.stateNames = std::move(names);
}

gamemap::EditResult EditSession::apply(const WorldEdit& edit, std::vector<WorldEdit>& edits)
{
    if (!built_)
        return {false, "the countries have not been shown yet (press Show Countries)"};
    // Copied first because ApplyEdit works on gm_ in place. After a refusal gm_ is not put back
    // here, so this relies on ApplyEdit leaving it untouched.
    auto before = std::make_shared<const gamemap::GameMap>(gm_);
    const gamemap::EditResult r = gamemap::ApplyEdit(gm_, edit);
    if (!r.applied)
        return r;
    edits.push_back(edit);
    // The names are renumbered along with the states, so namesCurrent_ stays set and stateName
    // goes on using them.
    if (reshapes(edit.op) && namesCurrent_)
        carryNames(*before);
    undo_.push_back({edit, std::move(before), namesCurrent_});
    // Each push adds at most one world too many, so one reset is enough: at 33 levels, index 33 -
    // 32 - 1 = 0 loses its world but keeps its edit.
    if (undo_.size() > kKeptWorlds)
        undo_[undo_.size() - kKeptWorlds - 1].before.reset();
    redo_.clear();
    return r;
}

bool EditSession::undo(std::vector<WorldEdit>& edits, bool& rebuild)
{
    rebuild = false;
    if (undo_.empty())
        return false;
    Level level = std::move(undo_.back());
    undo_.pop_back();
    if (edits.empty() || edits.back() != level.edit) {
        // The list was changed elsewhere: the levels no longer describe it.
        undo_.clear();
        redo_.clear();
        return false;
    }
    edits.pop_back();
    redo_.push_back(level.edit);
    if (level.before) {
        gm_ = *level.before;
        namesCurrent_ = level.namesCurrent;
    } else {
        // gm_ still contains the undone edit at this point; world and list agree again only after
        // the caller has run build with the shortened list.
        rebuild = true;
    }
    return true;
}

gamemap::EditResult EditSession::redo(std::vector<WorldEdit>& edits)
{
    if (redo_.empty())
        return {false, "there is nothing to redo"};
    const WorldEdit edit = redo_.back();
    // apply clears redo_, so the remaining edits are set aside and put back on success. After a
    // refusal they are dropped, because they were made on top of the refused one.
    std::vector<WorldEdit> keep = std::move(redo_);
    keep.pop_back();
    const gamemap::EditResult r = apply(edit, edits);
    if (r.applied)
        redo_ = std::move(keep);
    else
        redo_.clear();
    return r;
}

} // namespace vm
