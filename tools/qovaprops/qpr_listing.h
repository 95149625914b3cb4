// What qovaprops shows of the windows it acts on, as text: the window, then
// each of its controls in template order, one a line, and the message boxes
// shown. The format is the one --help documents.
#pragma once

#include "standin/sheets.h"
#include "standin/user32.h"

#include <string>
#include <vector>

namespace qprops {

// A modal window the interface opened, as the stand-in's script saw it.
struct Frame {
    HWND window = nullptr;
    int kind = 0; // STANDIN_MODAL_*
    int templateId = 0;
};

// Items of a list or combo shown before the rest is cut to "... N more".
constexpr size_t kItemsShown = 20;

// A text in double quotes, with \", \\, \n, \r, \t and \xHH for the other
// control characters; UTF-16 read as UTF-8.
std::string quoted(const std::u16string& text);
std::string quoted(const std::string& utf8);

// The window's text, whole (up to 32767 characters).
std::u16string windowText(HWND window);

// The window a user acts in: the current page of a sheet, else the window.
HWND actingWindow(const Frame& frame);

// "the sheet "Caption"", "the dialog "Caption"", ... for messages.
std::string frameName(const Frame& frame);

// The window's lines: its kind and caption, a sheet's pages with the current
// one marked, then the controls.
std::vector<std::string> listWindow(const Frame& frame);

// A message box as shown: caption, text on one line, buttons and the answer.
std::string messageBoxLine(const STANDIN_MESSAGEBOX& box);

// What the interface handed to the shell (which opens nothing here): the
// verb, the file or address, the parameters and directory when given, and
// the answer.
std::string shellCallLine(const STANDIN_SHELLCALL& call);

} // namespace qprops
