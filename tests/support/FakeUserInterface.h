#pragma once
#include "core/UserInterface.h"

#include <array>
#include <deque>
#include <string>
#include <vector>

namespace vm::test {

// A scripted user: records every message, answers questions and dialogs from
// queues (No and cancel once a queue runs dry).
class FakeUserInterface : public UserInterface {
public:
    struct Message {
        std::string title;
        std::string text;
    };
    struct Dialog {
        std::string kind; // "open", "save" or "folder"
        std::string caption;
        std::string dir;
        std::string filter;
    };
    struct Shown {
        Display display;
        bool valid;
        cv::Mat map;
    };

    std::vector<Message> messages;
    std::vector<Message> questions;
    std::vector<Message> reports;
    std::vector<Dialog> dialogs;
    std::vector<Shown> shown;
    std::vector<std::string> urls;
    std::vector<std::string> progress; // "show 0", "set 0 50", "hide 0"
    std::vector<std::string> statuses; // stage lines, as given
    std::vector<Message> notes;        // figures under a tab's map: title "warning" or "" and the text

    std::vector<Message> asked;        // askText and askColour: title and label ("" for a colour)

    std::deque<bool> answers;
    std::deque<std::string> paths;
    std::deque<std::string> texts;     // askText's answers ("" once it runs dry)
    std::deque<std::array<int, 3>> colours; // askColour's (cancel once it runs dry)

    void information(const std::string& title, const std::string& text) override;
    void showReport(const std::string& title, const std::string& text) override;
    bool question(const std::string& title, const std::string& text) override;
    std::string openFile(const std::string& caption, const std::string& dir, const std::string& filter) override;
    std::string saveFile(const std::string& caption, const std::string& dir, const std::string& filter) override;
    std::string folder(const std::string& caption, const std::string& dir) override;
    std::string askText(const std::string& title, const std::string& label, const std::string& initial) override;
    bool askColour(const std::string& title, std::array<int, 3>& colour) override;
    void showProgress(ProgressBar bar) override;
    void setProgress(ProgressBar bar, int value) override;
    void hideProgress(ProgressBar bar) override;
    void showMap(const cv::Mat& map, Display display, bool valid) override;
    void openUrl(const std::string& url) override;
    void status(const std::string& text) override { statuses.push_back(text); }
    void note(Display, const std::string& text, bool warning) override { notes.push_back({warning ? "warning" : "", text}); }

    // Titles of the information boxes so far, in order.
    std::vector<std::string> titles() const;
    const Message* lastMessage() const { return messages.empty() ? nullptr : &messages.back(); }

private:
    std::string nextPath();
};

} // namespace vm::test
