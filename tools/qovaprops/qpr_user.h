// The user qovaprops plays: the stand-in's modal script, called with each
// modal window the interface opens, takes the next actions and applies them
// to the innermost window. A click that opens a child dialog or a nested
// sheet calls the script again with it, which takes the following actions
// until that window closes; the outer window then takes the rest.
#pragma once

#include "qpr_actions.h"
#include "qpr_listing.h"

#include <ostream>
#include <string>
#include <vector>

namespace qprops {

// How the outermost window closed: by the user's ok or cancel, declined when
// the actions ended with it open, or by another action that the interface
// answered by closing it.
enum class Closed { kNotOpened, kOk, kCancelled, kDeclined, kByInterface };

// Where the PNGs of the windows go: `snap NAME` writes NAME there (NAME.png
// unless it ends in .png); with `each`, the outermost window as it opened
// is 000-open.png and the innermost open window after each action
// NNN-VERB.png, NNN the action's number from 1 (at least three digits).
struct Snapshots {
    std::string dir; // an absolute host path
    bool each = false;
};

// The file of the per-action snapshot after the action `number` (from 1;
// 0 for the window as it opened) of `count`.
std::string actionSnapshotName(size_t number, size_t count, Verb verb);

class User {
  public:
    // The listing and the message boxes go to `out`, notes and refusals
    // ("qovaprops: ...") to `err`.
    User(std::vector<Action> actions, Snapshots snapshots, std::ostream& out, std::ostream& err);
    // The script is cleared.
    ~User();
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // Becomes the stand-in's script for every modal window.
    void start();

    // An action was refused or a snapshot could not be written: the run
    // stopped and what was open was declined.
    bool stopped() const { return stopped_; }
    Closed closed() const { return closed_; }
    // Message boxes shown and what was handed to the shell, not printed
    // yet, are printed.
    void printReports();
    // Called when the interface has returned: the message boxes left are
    // printed, actions not done and answers that found no message box told,
    // and the stand-in's message boxes reset.
    void finish();

  private:
    static void script(HWND window, const STANDIN_MODAL_INFO* info, void* context);
    void drive(const Frame& frame);
    bool act(const Action& a, const Frame& frame);
    bool actOnControl(const Action& a, const Frame& frame);
    bool press(const Action& a, const Frame& frame, int sheetButton, int id);
    bool refuse(const Action& a, const std::string& why);
    // The window's PNG as `name` in the snapshot directory; false, with the
    // run stopped, when it cannot be written. `what` names it for messages.
    bool snapshot(HWND window, const std::string& name, const std::string& what);
    // The per-action snapshot of the last action done, once, of the
    // innermost open window.
    bool snapshotAfter(const Frame& frame);
    // The reason the stand-in logged for a refusal since `from`.
    std::string loggedReason(size_t from) const;
    std::string where(const Action& a) const;

    std::vector<Action> actions_;
    size_t next_ = 0;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<Frame> open_; // innermost last
    Snapshots snapshots_;
    size_t snapped_ = 0; // the actions done whose per-action snapshot is taken
    bool stopped_ = false;
    bool listedAtEnd_ = false;
    Closed closed_ = Closed::kNotOpened;
    size_t boxesPrinted_ = 0;
    size_t shellPrinted_ = 0; // ShellExecuteW calls
    size_t answersQueued_ = 0, boxesBeforeAnswers_ = 0;
};

} // namespace qprops
