// The report as one self-contained HTML page: every table and every picture is inside the
// file (pictures as data URIs), so the page opens in any browser without a server, without
// the network and without a file beside it, and prints on A4.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/analysis/Analysis.h"
#include "report/analysis/ChipDecision.h"

namespace report {

// A picture of the page: its caption and the picture gnuplot drew (its bytes and their
// media type, "image/png" or "image/svg+xml"); empty bytes stand for a picture that could
// not be drawn, with why in missing.
struct PagePicture {
    std::string caption;
    std::string bytes;
    std::string type;
    std::string missing;
};

// One table of a section; the rows marked (by index, where marked has an entry) stand out.
struct PageTable {
    std::string caption;
    Table table;
    std::vector<bool> marked;
};

// What the page shows of one result file: its description, the lines the eye must fall on
// first (failed limits, flagged channels), its tables and its pictures.
struct PageSection {
    std::string title;
    // The chip's verdict against the criteria ("pass", or what failed); empty: not judged.
    std::string verdict;
    bool passed = true;
    // The verdict so far of a run still running: drawn neither as a pass nor as a fail.
    bool provisional = false;
    std::vector<std::string> alerts;
    std::vector<std::string> notes;
    std::vector<PageTable> tables;
    std::vector<PagePicture> pictures;
    // A section of wide tables (every chip of a production): on paper in one column, not
    // two.
    bool wide = false;
};

// A line of the page's header: a name and its value ("chips", "101 (slot 1), 7 (slot 2)").
struct PageFact {
    std::string name;
    std::string value;
};

struct PageContent {
    std::string title;
    // The verdict over every chip ("both chips passed"), shown first; empty: no verdict.
    std::string verdict;
    bool passed = true;
    bool provisional = false;  // as PageSection's
    std::vector<PageFact> facts;
    // Tables under the facts, before the files' sections (a test plan's steps).
    std::vector<PageTable> overview;
    // The decision over the chips, the page's first sheet: the grid of chip by measurement,
    // the failures, the files not judged. Its banner stands in place of the verdict.
    std::optional<Decision> decision;
    std::vector<PageSection> sections;
    // A page that follows a running scan reloads itself every refreshSeconds; 0: never.
    int refreshSeconds = 0;
    std::string status;  // one line under the title ("watching 3_1.txt: 12 of 64 rows")
};

// The page's HTML text.
std::string HtmlPage(const PageContent& content);

// The text with &, <, >, " and ' written as HTML entities.
std::string HtmlEscape(const std::string& text);
// The bytes in base64 (RFC 4648, with padding).
std::string Base64(const std::string& bytes);

}  // namespace report
