/*
 * Stands in for the window's dialogs in a command line run, writing what a user would see to one
 * stream. Questions get a fixed answer, and file dialogs take their paths from a queue.
 */
#include "cli/ConsoleUserInterface.h"

namespace vm::cli {

// Keeps a message on one line. Backslashes are not doubled, so the text cannot be turned back with
// certainty.
std::string ConsoleUserInterface::escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

void ConsoleUserInterface::information(const std::string& title, const std::string& text)
{
    err_ << title << ": " << escape(text) << std::endl;
}

void ConsoleUserInterface::showReport(const std::string& title, const std::string& text)
{
    err_ << title << ":\n" << text;
    if (!text.empty() && text.back() != '\n')
        err_ << '\n';
    err_.flush();
}

bool ConsoleUserInterface::question(const std::string& title, const std::string& text)
{
    err_ << title << ": " << escape(text) << " -> " << (yes_ ? "Yes" : "No") << std::endl;
    return yes_;
}

std::string ConsoleUserInterface::nextPath()
{
    // The empty string stands for a cancelled dialog.
    if (paths.empty())
        return std::string();
    std::string path = paths.front();
    paths.pop_front();
    return path;
}

// Shares its queue with saveFile, so paths must be queued in the order the dialogs open.
std::string ConsoleUserInterface::openFile(const std::string&, const std::string&, const std::string&)
{
    return nextPath();
}

std::string ConsoleUserInterface::saveFile(const std::string&, const std::string&, const std::string&)
{
    return nextPath();
}

// Not taken from the queue: repeated calls get the same folder.
std::string ConsoleUserInterface::folder(const std::string&, const std::string&)
{
    return folderAnswer;
}

void ConsoleUserInterface::openUrl(const std::string& url)
{
    err_ << "Web page: " << url << std::endl;
}

} // namespace vm::cli
