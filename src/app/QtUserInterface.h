#pragma once
#include "core/UserInterface.h"

#include <array>
#include <atomic>

class MainWindow;

// The window's side of the user-interface seam: message boxes and file
// dialogs parented to the main window, its progress bars and displays, and
// the system web browser. Strings cross the seam in the local 8-bit encoding.
// A press runs on the worker thread: every call is carried out on the
// window's thread, and the press waits for the answer of a question or dialog.
class QtUserInterface : public vm::UserInterface {
public:
    explicit QtUserInterface(MainWindow& window) : window_(window) {}

    void information(const std::string& title, const std::string& text) override;
    void showReport(const std::string& title, const std::string& text) override;
    bool question(const std::string& title, const std::string& text) override;
    std::string openFile(const std::string& caption, const std::string& dir, const std::string& filter) override;
    std::string saveFile(const std::string& caption, const std::string& dir, const std::string& filter) override;
    std::string folder(const std::string& caption, const std::string& dir) override;
    std::string askText(const std::string& title, const std::string& label, const std::string& initial) override;
    bool askColour(const std::string& title, std::array<int, 3>& colour) override;
    void showProgress(vm::ProgressBar bar) override;
    void setProgress(vm::ProgressBar bar, int value) override;
    void hideProgress(vm::ProgressBar bar) override;
    void showMap(const cv::Mat& map, vm::Display display, bool valid) override;
    void openUrl(const std::string& url) override;
    void status(const std::string& text) override;
    void note(vm::Display display, const std::string& text, bool warning) override;

private:
    void report(const std::string& title, const std::string& text);
    MainWindow& window_;
    // The value each bar shows or is about to: a press that reports the same
    // value many times (one per river) queues one repaint, not thousands.
    std::array<std::atomic<int>, 5> shown_{{-1, -1, -1, -1, -1}};
};
