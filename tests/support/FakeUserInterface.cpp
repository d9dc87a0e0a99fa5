/*
 * Plays the user without opening a window: calls are written to public lists and return at once,
 * with replies taken from the front of queues. A test therefore fills the queues before it runs
 * the code and reads the lists afterwards. The open, save and folder dialogs draw on one shared
 * queue of paths, so paths must be queued in the order the dialogs will appear, whatever their
 * kind.
 */
#include "support/FakeUserInterface.h"

namespace vm::test {

void FakeUserInterface::information(const std::string& title, const std::string& text)
{
    messages.push_back({title, text});
}

void FakeUserInterface::showReport(const std::string& title, const std::string& text)
{
    reports.push_back({title, text});
}

bool FakeUserInterface::question(const std::string& title, const std::string& text)
{
    // Recorded before the queue is looked at, so a question nobody scripted still shows up in the
    // list.
    questions.push_back({title, text});
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

// The suggested text is ignored: a dry queue gives an empty string, not the initial value.
std::string FakeUserInterface::askText(const std::string& title, const std::string& label, const std::string&)
{
    asked.push_back({title, label});
    if (texts.empty())
        return std::string();
    std::string text = texts.front();
    texts.pop_front();
    return text;
}

bool FakeUserInterface::askColour(const std::string& title, std::array<int, 3>& colour)
{
    asked.push_back({title, ""});
    // On cancel the caller's colour keeps the value it came with.
    if (colours.empty())
        return false;
    colour = colours.front();
    colours.pop_front();
    return true;
}

std::string FakeUserInterface::nextPath()
{
    if (paths.empty())
        return std::string();
    std::string path = paths.front();
    paths.pop_front();
    return path;
}

std::string FakeUserInterface::openFile(const std::string& caption, const std::string& dir, const std::string& filter)
{
    dialogs.push_back({"open", caption, dir, filter});
    return nextPath();
}

std::string FakeUserInterface::saveFile(const std::string& caption, const std::string& dir, const std::string& filter)
{
    dialogs.push_back({"save", caption, dir, filter});
    return nextPath();
}

std::string FakeUserInterface::folder(const std::string& caption, const std::string& dir)
{
    dialogs.push_back({"folder", caption, dir, std::string()});
    return nextPath();
}

void FakeUserInterface::showProgress(ProgressBar bar)
{
    // The bar is logged as its enum number, in one list with the other progress calls, so their
    // relative order can be checked.
    progress.push_back("show " + std::to_string(static_cast<int>(bar)));
}

void FakeUserInterface::setProgress(ProgressBar bar, int value)
{
    progress.push_back("set " + std::to_string(static_cast<int>(bar)) + " " + std::to_string(value));
}

void FakeUserInterface::hideProgress(ProgressBar bar)
{
    progress.push_back("hide " + std::to_string(static_cast<int>(bar)));
}

void FakeUserInterface::showMap(const cv::Mat& map, Display display, bool valid)
{
    // Copying a cv::Mat shares its pixels, so a later in-place write to the caller's map would
    // also change the recorded one.
    shown.push_back({display, valid, map});
}

void FakeUserInterface::openUrl(const std::string& url)
{
    urls.push_back(url);
}

std::vector<std::string> FakeUserInterface::titles() const
{
    std::vector<std::string> result;
    for (const auto& m : messages)
        result.push_back(m.title);
    return result;
}

} // namespace vm::test
