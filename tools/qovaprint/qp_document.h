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
    // Page `index` from 0. False with a message.
    virtual bool drawPage(HDC dc, unsigned index, std::string& error) = 0;
};

// The DC's last error, as messages quote it.
std::string gdiError(const char* call);

} // namespace qp
