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
// what the printer receives.
const Job kJobs[] = {
    {"text", 0x07ad2f683dd6a55cull, 164642},        {"text-9pt", 0xe68e145b8e104c9cull, 129309},
    {"test-page", 0xdeac15b95f5c7734ull, 202305},   {"picture-png", 0x851c78f327d4a2beull, 50603},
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
