#pragma once
#include "core/UserInterface.h"

#include <deque>
#include <ostream>
#include <string>

namespace vm::cli {

// The runner's user: prints every message and question to a stream as
// "Title: text" (line breaks as \n; a report as its title line and then its
// lines), answers every question with one fixed
// answer and file dialogs from a queue (cancel once it runs dry).
class ConsoleUserInterface : public UserInterface {
public:
    ConsoleUserInterface(std::ostream& err, bool answerYes) : err_(err), yes_(answerYes) {}

    std::deque<std::string> paths;
    std::string folderAnswer;

    void information(const std::string& title, const std::string& text) override;
    void showReport(const std::string& title, const std::string& text) override;
    bool question(const std::string& title, const std::string& text) override;
    std::string openFile(const std::string& caption, const std::string& dir, const std::string& filter) override;
    std::string saveFile(const std::string& caption, const std::string& dir, const std::string& filter) override;
    std::string folder(const std::string& caption, const std::string& dir) override;
    // Nobody types at a run: no name, no colour.
    std::string askText(const std::string&, const std::string&, const std::string&) override { return std::string(); }
    bool askColour(const std::string&, std::array<int, 3>&) override { return false; }
    void showProgress(ProgressBar) override {}
    void setProgress(ProgressBar, int) override {}
    void hideProgress(ProgressBar) override {}
    void showMap(const cv::Mat&, Display, bool) override {}
    void openUrl(const std::string& url) override;
    void status(const std::string& text) override { err_ << text << std::endl; }
    void note(Display, const std::string& text, bool warning) override
    {
        err_ << (warning ? "Warning: " : "") << text << std::endl;
    }

    static std::string escape(const std::string& text);

private:
    std::string nextPath();
    std::ostream& err_;
    bool yes_;
};

} // namespace vm::cli
