// The jobs qovaprint writes stay byte for byte what they were: a text of
// several pages, the test page and the sample pictures, each compared with
// the digest of the job the code wrote before the font, text and spooling
// paths were made faster. Only what differs from run to run is set aside:
// the PJL date and time, the user and host the PJL header names, and the
// time stamps and elapsed times of the stream's comments.
//
// QOVA_JOB_DIGESTS=FILE writes the digests of this build to FILE, for when
// a deliberate change of the job makes new ones.
#include "qovaprint_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Replaces the value of an "@PJL COMMENT KEY=" line up to its line end.
void blankPjl(std::string& job, const std::string& key) {
    const std::string head = "@PJL COMMENT " + key + "=";
    for (size_t at = job.find(head); at != std::string::npos; at = job.find(head, at + 1)) {
        size_t from = at + head.size(), end = job.find('\n', from);
        if (end == std::string::npos) break;
        job.erase(from, end - from);
        job.insert(from, 1, '*');
    }
}

bool digits(const std::string& s, size_t from, size_t n) {
    if (from + n > s.size()) return false;
    for (size_t i = from; i < from + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// A comment's text is a ubyte array (0xC8 0xC1, a 16-bit length) whose text
// starts with "[...]": a time stamp "[YYYY/MM/DD,hh:mm:ss]" or an elapsed
// time "[Nms]". The bracket becomes "[*]" and the array's length follows.
void blankStreamTimes(std::string& job) {
    for (size_t at = 4; at < job.size(); ++at) {
        if (job[at] != '[' || (unsigned char)job[at - 4] != 0xC8 ||
            (unsigned char)job[at - 3] != 0xC1)
            continue;
        size_t close = job.find(']', at);
        if (close == std::string::npos) break;
        size_t inner = close - at - 1;
        bool stamp = inner == 19 && digits(job, at + 1, 4) && job[at + 5] == '/' &&
                     job[at + 11] == ',' && job[at + 14] == ':';
        bool elapsed =
            inner >= 3 && job.compare(close - 2, 2, "ms") == 0 && digits(job, at + 1, inner - 2);
        if (!stamp && !elapsed) continue;
        unsigned len = (unsigned char)job[at - 2] | (unsigned char)job[at - 1] << 8;
        if (len < inner) continue;
        len -= (unsigned)inner - 1;
        job.erase(at + 1, inner);
        job.insert(at + 1, 1, '*');
        job[at - 2] = (char)(len & 0xFF);
        job[at - 1] = (char)(len >> 8);
    }
}

std::string normalised(const std::vector<uint8_t>& bytes) {
    std::string job(bytes.begin(), bytes.end());
    for (const char* key : {"DATE", "TIME", "UNAME", "HNAME", "UID", "IP"})
        blankPjl(job, key);
    blankStreamTimes(job);
    return job;
}

uint64_t fnv1a(const std::string& s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// Pages of the benchmark's line, a page that wraps and one of other scripts.
std::string sampleText() {
    std::string t;
    for (int page = 0; page < 3; ++page) {
        for (int line = 1; line <= 60; ++line)
            t += "Line " + std::to_string(page * 60 + line) +
                 ": Sphinx of black quartz, judge my vow. The quick brown fox jumps over the "
                 "lazy dog 0123456789.\n";
        t += "\f";
    }
    for (int i = 0; i < 12; ++i)
        t += "A long line that the layout wraps at the last blank that fits the width. ";
    t += "\r\n\tTabbed\tcolumns\there\r\n\f";
    t += "Gr\xC3\xB6\xC3\x9F"
         "e fa\xC3\xA7"
         "ade na\xC3\xAFve \xE2\x80\x93 \xE2\x82\xAC 5 \xCE\xB1\xCE\xB2\xCE\xB3 "
         "\xD0\xB4\xD0\xB0\n";
    return t;
}

struct Job {
    const char* name;
    uint64_t digest;
    size_t size;
};

// Made by the code before the faster paths; a change here is a change of
// what the printer receives. The text jobs draw shaped glyph runs with their
// advances, and the test page's angled labels start at a circle.
const Job kJobs[] = {
    {"text", 0xfc87fc707d520591ull, 164732},        {"text-9pt", 0x8c8384178abd354dull, 129399},
    {"test-page", 0x4714ed81d033a4a0ull, 210391},   {"picture-png", 0x851c78f327d4a2beull, 50603},
    {"picture-jpeg", 0x263ab0ffc6af4f53ull, 57427},
};

std::vector<std::string> argsOf(const std::string& name, const qt::QovaprintRun& q) {
    const std::string samples = qt::sourceDir() + "/samples/";
    if (name == "text") return {q.input(sampleText())};
    if (name == "text-9pt") return {"--font-size", "9", q.input(sampleText())};
    if (name == "test-page") return {"--test-page"};
    if (name == "picture-png") return {samples + "picture.png"};
    return {samples + "picture.jpg"};
}

TEST(QovaprintJobBytes, EveryJobIsTheOneTheEarlierCodeWrote) {
    const char* record = std::getenv("QOVA_JOB_DIGESTS");
    std::ofstream out;
    if (record) out.open(record);
    for (const Job& j : kJobs) {
        SCOPED_TRACE(j.name);
        qt::QovaprintRun q;
        qt::Printed p = q.run(argsOf(j.name, q));
        ASSERT_EQ(p.status, 0) << p.err;
        std::string job = normalised(qt::readFile(q.output()));
        uint64_t digest = fnv1a(job);
        if (record) {
            char line[128];
            std::snprintf(line, sizeof line, "    {\"%s\", 0x%016llxull, %zu},\n", j.name,
                          (unsigned long long)digest, job.size());
            out << line;
            continue;
        }
        EXPECT_EQ(job.size(), j.size);
        EXPECT_EQ(digest, j.digest) << std::hex << digest;
    }
}

// A text that wraps within and across pages, breaks pages at form feeds
// (at a line's start, within it, twice over, at the end), has right to left
// lines that wrap and a line of more than 4096 UTF-16 units, in several
// faces, and lines met twice.
std::string pagedText() {
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D ";
    std::string t;
    for (int line = 1; line <= 55; ++line)
        t += "Line " + std::to_string(line) + " of the first page.\n";
    // Wrapped parts on both sides of the page's end.
    for (int i = 0; i < 20; ++i)
        t += "Words that wrap across the end of the page " + std::to_string(i) + ". ";
    t += "\n\fAfter a feed at the line's start\n";
    t += "before a feed\fafter it on the same line\n\f\f";
    // Right to left, wrapped, with Latin and digits in it, then one that is
    // right to left only by its first strong character.
    for (int i = 0; i < 30; ++i)
        t += hebrew + "abc " + std::to_string(1000 + i) + " ";
    t += "\n123 " + hebrew + "\n\xCE\xB1\xCE\xB2\xCE\xB3 \xD0\xB4\xD0\xB0\n";
    std::string longLine;
    for (int i = 0; longLine.size() < 6000; ++i) // some 5700 units
        longLine += (i % 40 == 39 ? hebrew : "") + "unit" + std::to_string(i) + " ";
    t += longLine + "\n";
    // A face first met on a late page; lines whose paragraph direction is
    // not their first strong character's: right to left only inside an
    // isolate, and two paragraphs in one line.
    t += "\xE4\xB8\xAD\xE6\x96\x87 CJK\n\xE2\x81\xA7" + hebrew + "\xE2\x81\xA9 abc def\n";
    t += "abc \xE2\x80\xA9" + hebrew + "abc def\n";
    t += "The same line twice.\nThe same line twice.\n" + hebrew + "\n" + hebrew + "\n\f";
    return t;
}

// A text printed with every page in order is laid out as it is drawn; asked
// for pages or progress, it is paginated whole first. The jobs are the same.
TEST(QovaprintJobBytes, TextLaidOutAsDrawnIsTheTextPaginatedFirst) {
    struct Path {
        const char* what;
        std::vector<std::string> args;
        bool terminal;
    };
    const Path whole[] = {{"every page chosen", {"--pages", "1-"}, false},
                          {"progress told", {}, true}};
    for (const char* size : {"10", "7"}) {
        SCOPED_TRACE(std::string("font size ") + size);
        qt::QovaprintRun first;
        const std::string input = first.input(pagedText());
        qt::Printed p = first.run({"--font-size", size, input});
        ASSERT_EQ(p.status, 0) << p.err;
        const std::string drawn = normalised(qt::readFile(first.output()));
        for (const Path& path : whole) {
            SCOPED_TRACE(path.what);
            qt::QovaprintRun q;
            std::vector<std::string> args = path.args;
            args.insert(args.end(), {"--font-size", size, input});
            qt::Printed w = q.run(args, true, path.terminal);
            ASSERT_EQ(w.status, 0) << w.err;
            // The path asked for was the one taken.
            EXPECT_EQ(w.err.find("page 1 of ") != std::string::npos, path.terminal) << w.err;
            const std::string paginated = normalised(qt::readFile(q.output()));
            ASSERT_EQ(drawn.size(), paginated.size());
            const size_t at =
                std::mismatch(drawn.begin(), drawn.end(), paginated.begin()).first - drawn.begin();
            EXPECT_EQ(at, drawn.size()) << "the jobs differ from byte " << at;
        }
    }
}

// One file line wrapped over four pages at a large size, a tab and a form
// feed in it, and short lines after it; printed whole and with pages
// chosen from it, as the code wrote them before a wrapped line was kept
// for the pages it runs over.
TEST(QovaprintJobBytes, ALineWrappedOverPagesIsTheJobTheEarlierCodeWrote) {
    std::string line;
    for (int i = 0; line.size() < 1300; ++i)
        line += (i % 9 == 8 ? "\t" : i % 5 ? "word" : "AVAST ") + std::to_string(i) + " ";
    line.insert(900, "\f");
    const std::string text = line + "\nafter\nthe line\n";
    const Job jobs[] = {
        {"1-", 0x63be8d619e11c91bull, 42820},
        {"2", 0x05c0cab856663890ull, 9632},
        {"1,3-", 0xced6829bc1b701afull, 34285},
    };
    const char* record = std::getenv("QOVA_JOB_DIGESTS");
    std::ofstream out;
    if (record) out.open(record, std::ios::app);
    for (const Job& j : jobs) {
        SCOPED_TRACE(j.name);
        qt::QovaprintRun q;
        qt::Printed p = q.run({"--font-size", "40", "--pages", j.name, q.input(text)});
        ASSERT_EQ(p.status, 0) << p.err;
        std::string job = normalised(qt::readFile(q.output()));
        uint64_t digest = fnv1a(job);
        if (record) {
            char entry[128];
            std::snprintf(entry, sizeof entry, "        {\"%s\", 0x%016llxull, %zu},\n", j.name,
                          (unsigned long long)digest, job.size());
            out << entry;
            continue;
        }
        EXPECT_EQ(job.size(), j.size);
        EXPECT_EQ(digest, j.digest) << std::hex << digest;
    }
    // Printed as drawn, without --pages, the job is the one of every page
    // chosen.
    qt::QovaprintRun q;
    ASSERT_EQ(q.run({"--font-size", "40", q.input(text)}).status, 0);
    std::string job = normalised(qt::readFile(q.output()));
    if (!record) {
        EXPECT_EQ(fnv1a(job), jobs[0].digest);
    }
}

// The normalisation sets aside the varying times and nothing else.
TEST(QovaprintJobBytes, OnlyTheTimesAreSetAside) {
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const std::string arr = "\xC8\xC1";
    std::string a = "@PJL COMMENT TIME=04:14:44\n" + arr + std::string("\x0F\x00", 2) +
                    "[12ms]BeginPage" + arr + std::string("\x15\x00", 2) + "[2026/12/17,04:14:44]";
    std::string b = "@PJL COMMENT TIME=23:59:59\n" + arr + std::string("\x0E\x00", 2) +
                    "[7ms]BeginPage" + arr + std::string("\x15\x00", 2) + "[2027/01/01,00:00:00]";
    EXPECT_EQ(normalised(bytes(a)), normalised(bytes(b)));
    std::string n = normalised(bytes(b));
    EXPECT_EQ(n.substr(n.find(arr), 4 + 12), arr + std::string("\x0C\x00", 2) + "[*]BeginPage");
    // Any other change shows.
    std::string c = b;
    c.replace(c.find("BeginPage"), 9, "BeginPagf");
    EXPECT_NE(normalised(bytes(c)), normalised(bytes(b)));
    std::string d = b;
    d.replace(d.find("[7ms]"), 5, "[7xs]");
    EXPECT_NE(normalised(bytes(d)), normalised(bytes(b)));
}

} // namespace
