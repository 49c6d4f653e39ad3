#include "report/page/HtmlPage.h"

#include <cstddef>

namespace report {
namespace {

// The page may load nothing: no script, style or picture from outside the file itself.
const char* const kPolicy =
    "default-src 'none'; img-src data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'";

// Screen and A4 paper: a readable column, tables that fit the sheet, pictures scaled to the
// width, a section that starts on a new sheet when it would not fit.
const char* const kStyle = R"(
body { font-family: sans-serif; font-size: 11pt; margin: 1.5em auto; max-width: 60em;
       padding: 0 1em; color: #111; }
h1 { font-size: 1.5em; margin: 0 0 0.3em 0; }
h2 { font-size: 1.2em; margin: 1.6em 0 0.4em 0; border-bottom: 1px solid #888; }
h3 { font-size: 1em; margin: 1em 0 0.3em 0; }
.verdict { font-size: 1.3em; font-weight: bold; padding: 0.4em 0.6em; margin: 0.5em 0;
           border: 2px solid; }
section .verdict { font-size: 1em; }
.pass { color: #0a5c0a; background: #e6f4e6; border-color: #0a5c0a; }
.fail { color: #8b0000; background: #fbe6e6; border-color: #8b0000; }
.status { color: #444; font-style: italic; }
ul.alerts { color: #8b0000; font-weight: bold; }
table { border-collapse: collapse; font-size: 9pt; margin: 0.3em 0 0.8em 0; }
th, td { border: 1px solid #bbb; padding: 0.15em 0.5em; text-align: right; }
th { background: #eee; }
td.text, th.text { text-align: left; }
tr.marked td { background: #fbe6e6; color: #8b0000; font-weight: bold; }
table.facts th { text-align: left; }
table.facts td { text-align: left; }
figure { margin: 0.5em 0 1em 0; page-break-inside: avoid; break-inside: avoid; }
figure img { max-width: 100%; height: auto; border: 1px solid #ddd; }
figcaption { font-size: 9pt; color: #333; }
p.missing { color: #8b0000; }
section { page-break-inside: auto; }
@page { size: A4; margin: 12mm; }
@media print {
  body { max-width: none; margin: 0; padding: 0; font-size: 10pt; }
  table { font-size: 8pt; }
  h2 { page-break-before: auto; page-break-after: avoid; break-after: avoid; }
}
)";

// Each picture says when it has loaded; one that cannot be shown is replaced by a line
// that says so, so a broken picture is never a silent gap.
const char* const kScript = R"(
for (const img of document.images) {
  const mark = () => { img.dataset.loaded = img.naturalWidth > 0 ? 'yes' : 'no'; };
  if (img.complete) { mark(); } else { img.addEventListener('load', mark); }
  img.addEventListener('error', () => {
    img.dataset.loaded = 'no';
    const p = document.createElement('p');
    p.className = 'missing';
    p.textContent = 'This picture could not be shown.';
    img.replaceWith(p);
  });
}
)";

bool LooksNumeric(const std::string& text) {
    if (text.empty() || text == "-") {
        return !text.empty();
    }
    for (const char c : text) {
        if ((c < '0' || c > '9') && c != '.' && c != '-' && c != '+' && c != 'e') {
            return false;
        }
    }
    return true;
}

void Cell(std::string& html, const char* tag, const std::string& text) {
    html += "<";
    html += tag;
    html += LooksNumeric(text) ? ">" : " class=\"text\">";
    html += HtmlEscape(text);
    html += "</";
    html += tag;
    html += ">";
}

void AddTable(std::string& html, const PageTable& t) {
    if (!t.caption.empty()) {
        html += "<h3>" + HtmlEscape(t.caption) + "</h3>\n";
    }
    html += "<table>\n<tr>";
    for (const std::string& name : t.table.header) {
        Cell(html, "th", name);
    }
    html += "</tr>\n";
    for (std::size_t i = 0; i < t.table.rows.size(); ++i) {
        const bool marked = i < t.marked.size() && t.marked[i];
        html += marked ? "<tr class=\"marked\">" : "<tr>";
        for (const std::string& cell : t.table.rows[i]) {
            Cell(html, "td", cell);
        }
        html += "</tr>\n";
    }
    html += "</table>\n";
}

void AddPicture(std::string& html, const PagePicture& picture) {
    html += "<figure>\n";
    if (picture.bytes.empty()) {
        html += "<p class=\"missing\">" + HtmlEscape(picture.missing) + "</p>\n";
    } else {
        html += "<img alt=\"" + HtmlEscape(picture.caption) + "\" src=\"data:" + picture.type +
                ";base64," + Base64(picture.bytes) + "\">\n";
    }
    html += "<figcaption>" + HtmlEscape(picture.caption) + "</figcaption>\n</figure>\n";
}

void AddSection(std::string& html, const PageSection& section) {
    html += "<section>\n<h2>" + HtmlEscape(section.title) + "</h2>\n";
    if (!section.verdict.empty()) {
        html += std::string("<p class=\"verdict ") + (section.passed ? "pass" : "fail") + "\">" +
                HtmlEscape(section.verdict) + "</p>\n";
    }
    if (!section.alerts.empty()) {
        html += "<ul class=\"alerts\">\n";
        for (const std::string& alert : section.alerts) {
            html += "<li>" + HtmlEscape(alert) + "</li>\n";
        }
        html += "</ul>\n";
    }
    for (const std::string& note : section.notes) {
        html += "<p>" + HtmlEscape(note) + "</p>\n";
    }
    for (const PageTable& table : section.tables) {
        AddTable(html, table);
    }
    for (const PagePicture& picture : section.pictures) {
        AddPicture(html, picture);
    }
    html += "</section>\n";
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Base64(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += kDigits[v >> 6 & 63];
        out += kDigits[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += kDigits[v >> 6 & 63];
        out += '=';
    }
    return out;
}

std::string HtmlPage(const PageContent& content) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    html += kPolicy;
    html += "\">\n";
    if (content.refreshSeconds > 0) {
        html += "<meta http-equiv=\"refresh\" content=\"" + std::to_string(content.refreshSeconds) +
                "\">\n";
    }
    html += "<title>" + HtmlEscape(content.title) + "</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n";
    html += "<h1>" + HtmlEscape(content.title) + "</h1>\n";
    if (!content.verdict.empty()) {
        html += std::string("<p class=\"verdict ") + (content.passed ? "pass" : "fail") +
                "\" id=\"verdict\">" + HtmlEscape(content.verdict) + "</p>\n";
    }
    if (!content.status.empty()) {
        html += "<p class=\"status\" id=\"status\">" + HtmlEscape(content.status) + "</p>\n";
    }
    if (!content.facts.empty()) {
        html += "<table class=\"facts\">\n";
        for (const PageFact& fact : content.facts) {
            html += "<tr><th>" + HtmlEscape(fact.name) + "</th><td>" + HtmlEscape(fact.value) +
                    "</td></tr>\n";
        }
        html += "</table>\n";
    }
    for (const PageSection& section : content.sections) {
        AddSection(html, section);
    }
    html += "<script>";
    html += kScript;
    html += "</script>\n</body>\n</html>\n";
    return html;
}

}  // namespace report
