// A document as the main job prints it: laid out on the printer DC once the
// job's DEVMODE is known, then drawn page by page between StartPage and
// EndPage, in the DC's device units (MM_TEXT, the printable area from 0, 0).
#pragma once

#include "common/devmode.h"
#include "win/gdi32.h"

#include <string>
#include <vector>

namespace qp {

// What the job tells its document.
struct JobFacts {
    std::u16string printer;
    const VrmDevmode* devmode = nullptr;
    // The job's settings in words, "Name: choice", when the document asks.
    std::vector<std::string> settings;
};

class Document {
  public:
    virtual ~Document() = default;
    // The settings in words are read from the printer's device data only for
    // a document that shows them.
    virtual bool showsSettings() const { return false; }
    // False with a message when the document cannot be printed on this DC.
    virtual bool layout(HDC dc, const JobFacts& facts, std::string& error) = 0;
    virtual unsigned pageCount() const = 0;
    // Asked before layout by a job that draws every page in order and needs
    // the count only at the end: the document may then lay its pages out
    // as they are drawn, and hasPage walks on to the page asked.
    virtual void drawInOrder() {}
    // Whether page `index` (from 0) is there; false with a message when the
    // document cannot tell.
    virtual bool hasPage(unsigned index, std::string& error) {
        error.clear();
        return index < pageCount();
    }
    // Page `index` from 0. False with a message.
    virtual bool drawPage(HDC dc, unsigned index, std::string& error) = 0;
};

// The DC's last error, as messages quote it.
std::string gdiError(const char* call);

} // namespace qp
