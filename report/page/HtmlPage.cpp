#include "report/page/HtmlPage.h"

#include <cctype>
#include <cstddef>
#include <string>

#include "guard/WriteGuard.h"
#include "report/page/DecisionSheet.h"

namespace report {
namespace {

// The page may load nothing: no script, style or picture from outside the file itself.
const char* const kPolicy =
    "default-src 'none'; img-src data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'";

// Screen and A4 paper. The first sheet is the decision: the grid of chip by measurement, the
// failures, the files not judged, the runs; the details begin on a sheet of their own. A
// heading never stands at a sheet's foot (it keeps with what follows), a table split over two
// sheets repeats its header row, a picture is never cut, and on paper the pictures of a file
// stand side by side and its two small tables beside each other, so that a chip pair's
// details take a few sheets.
const char* const kStyle = R"(
body { font-family: sans-serif; font-size: 11pt; margin: 1.5em auto; max-width: 60em;
       padding: 0 1em; color: #111; }
h1 { font-size: 1.5em; margin: 0 0 0.3em 0; }
h2 { font-size: 1.2em; margin: 1.6em 0 0.4em 0; border-bottom: 1px solid #888; }
h3 { font-size: 1em; margin: 1em 0 0.3em 0; }
h1, h2, h3 { break-after: avoid; page-break-after: avoid; }
.verdict { font-size: 1.3em; font-weight: bold; padding: 0.4em 0.6em; margin: 0.5em 0;
           border: 2px solid; }
section .verdict { font-size: 1em; }
.pass { color: #0a5c0a; background: #e6f4e6; border-color: #0a5c0a; }
.fail { color: #8b0000; background: #fbe6e6; border-color: #8b0000; }
.open { color: #6b4e00; background: #fdf3d8; border-color: #6b4e00; }
.provisional { color: #333; background: #f2f2f2; border-color: #777; border-style: dashed; }
.none { color: #777; }
.status { color: #444; font-style: italic; }
ul.alerts { color: #8b0000; font-weight: bold; }
ul.unjudged { color: #6b4e00; }
table { border-collapse: collapse; font-size: 9pt; margin: 0.3em 0 0.8em 0; }
thead { display: table-header-group; }
tr { break-inside: avoid; page-break-inside: avoid; }
th, td { border: 1px solid #bbb; padding: 0.15em 0.5em; text-align: right; }
th { background: #eee; }
td.text, th.text { text-align: left; }
tr.marked td { background: #fbe6e6; color: #8b0000; font-weight: bold; }
table.facts th { text-align: left; }
table.facts td { text-align: left; }
table.grid { font-size: 10pt; }
table.grid td.cell { text-align: left; font-weight: bold; }
table.grid th { white-space: nowrap; }
.block { break-inside: avoid; page-break-inside: avoid; }
figure { margin: 0.5em 0 1em 0; page-break-inside: avoid; break-inside: avoid; }
figure img, figure svg { max-width: 100%; height: auto; border: 1px solid #ddd; }
figcaption { font-size: 9pt; color: #333; }
p.missing { color: #8b0000; }
section { page-break-inside: auto; }
@page { size: A4; margin: 12mm; }
@media print {
  body { max-width: none; margin: 0; padding: 0; font-size: 9pt; }
  h1 { font-size: 14pt; }
  h2 { font-size: 10pt; margin: 0.8em 0 0.2em 0; }
  h3 { font-size: 8pt; margin: 0.3em 0 0.1em 0; }
  table { font-size: 6.5pt; margin: 0.1em 0 0.3em 0; }
  table.grid, table.facts { font-size: 8pt; }
  th, td { padding: 0 0.3em; }
  section .verdict { padding: 0.1em 0.3em; margin: 0.2em 0; }
  section ul, section p { margin: 0.2em 0; font-size: 7.5pt; }
  .details { break-before: page; page-break-before: always; }
  section { break-inside: avoid; page-break-inside: avoid; }
  section .body { column-count: 2; column-gap: 5mm; }
  section .body th { overflow-wrap: anywhere; }
  figure { margin: 0.2em 0; }
  figcaption { font-size: 6.5pt; }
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

// A table under its caption. A small table is kept whole with its caption on one sheet (and
// on paper stands beside the next small one); a longer one may be split, and repeats its
// header row on the next sheet.
void AddTable(std::string& html, const PageTable& t) {
    const bool small = t.table.rows.size() <= 12;
    html += small ? "<div class=\"block small\">\n" : "<div>\n";
    if (!t.caption.empty()) {
        html += "<h3>" + HtmlEscape(t.caption) + "</h3>\n";
    }
    html += "<table>\n<thead><tr>";
    for (const std::string& name : t.table.header) {
        Cell(html, "th", name);
    }
    html += "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < t.table.rows.size(); ++i) {
        const bool marked = i < t.marked.size() && t.marked[i];
        html += marked ? "<tr class=\"marked\">" : "<tr>";
        for (const std::string& cell : t.table.rows[i]) {
            Cell(html, "td", cell);
        }
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n</div>\n";
}

// A picture gnuplot drew as SVG, as markup in the page: without its XML prolog, each of its
// ids (and what refers to them) prefixed with the picture's own, so that the pictures of one
// page never share an id.
std::string InlineSvg(const std::string& svg, int number) {
    const std::size_t start = svg.find("<svg");
    if (start == std::string::npos) {
        return "";
    }
    const std::string prefix = "pic" + std::to_string(number) + "_";
    std::string out;
    out.reserve(svg.size() - start + 1024);
    static const char* const kOpeners[] = {"id='", "id=\"", "href='#", "href=\"#", "url(#"};
    for (std::size_t i = start; i < svg.size();) {
        bool replaced = false;
        for (const char* opener : kOpeners) {
            const std::size_t length = std::char_traits<char>::length(opener);
            if (svg.compare(i, length, opener) == 0 &&
                (opener[0] == 'u' || std::isspace(static_cast<unsigned char>(svg[i - 1])) != 0 ||
                 svg[i - 1] == ':')) {
                out.append(opener, length);
                out += prefix;
                i += length;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += svg[i];
            ++i;
        }
    }
    return out;
}

void AddPicture(std::string& html, const PagePicture& picture, int& number) {
    html += "<figure>\n";
    const std::string svg = picture.type == "image/svg+xml" && !picture.bytes.empty()
                                ? InlineSvg(picture.bytes, ++number)
                                : "";
    if (picture.bytes.empty()) {
        html += "<p class=\"missing\">" + HtmlEscape(picture.missing) + "</p>\n";
    } else if (!svg.empty()) {
        // In the page as it stands: a third smaller than its base64, and searchable.
        html += "<div role=\"img\" aria-label=\"" + HtmlEscape(picture.caption) +
                "\" class=\"svg\">" + svg + "</div>\n";
    } else {
        html += "<img alt=\"" + HtmlEscape(picture.caption) + "\" src=\"data:" + picture.type +
                ";base64," + Base64(picture.bytes) + "\">\n";
    }
    html += "<figcaption>" + HtmlEscape(picture.caption) + "</figcaption>\n</figure>\n";
}

// How a verdict is drawn: a provisional one neither as a pass nor as a fail.
template <typename Judged>
const char* VerdictClass(const Judged& judged) {
    if (judged.provisional) {
        return "provisional";
    }
    return judged.passed ? "pass" : "fail";
}

void AddSection(std::string& html, const PageSection& section, int& pictures) {
    html += "<section>\n<h2>" + HtmlEscape(section.title) + "</h2>\n";
    if (!section.verdict.empty()) {
        html += std::string("<p class=\"verdict ") + VerdictClass(section) + "\">" +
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
    // Tables and pictures: on paper in two columns.
    html += section.wide ? "<div class=\"wide\">\n" : "<div class=\"body\">\n";
    for (const PageTable& table : section.tables) {
        AddTable(html, table);
    }
    for (const PagePicture& picture : section.pictures) {
        AddPicture(html, picture, pictures);
    }
    html += "</div>\n</section>\n";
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
    // The marker first: a later page replaces only a file that begins with it.
    std::string html = guard::kPageMarker;
    html += "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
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
    if (content.decision &&
        (content.verdict.empty() || content.verdict == content.decision->banner)) {
        const Decision& d = *content.decision;
        const char* kind = d.passed ? "pass" : d.banner.rfind("FAIL", 0) == 0 ? "fail" : "open";
        html += std::string("<p class=\"verdict ") + kind + "\" id=\"verdict\">" +
                HtmlEscape(d.banner) + "</p>\n";
    } else if (!content.verdict.empty()) {
        // A verdict of the page's own (a plan's) stands first; the decision's grid follows.
        html += std::string("<p class=\"verdict ") + VerdictClass(content) + "\" id=\"verdict\">" +
                HtmlEscape(content.verdict) + "</p>\n";
    }
    if (!content.status.empty()) {
        html += "<p class=\"status\" id=\"status\">" + HtmlEscape(content.status) + "</p>\n";
    }
    if (content.decision) {
        html += DecisionSheetHtml(*content.decision);
    }
    if (!content.facts.empty()) {
        html += "<table class=\"facts\">\n";
        for (const PageFact& fact : content.facts) {
            html += "<tr><th>" + HtmlEscape(fact.name) + "</th><td>" + HtmlEscape(fact.value) +
                    "</td></tr>\n";
        }
        html += "</table>\n";
    }
    for (const PageTable& table : content.overview) {
        AddTable(html, table);
    }
    // The details: on paper they begin on the sheet after the decision.
    html += content.decision ? "<div class=\"details\">\n" : "<div>\n";
    int pictures = 0;
    for (const PageSection& section : content.sections) {
        AddSection(html, section, pictures);
    }
    html += "</div>\n";
    html += "<script>";
    html += kScript;
    html += "</script>\n</body>\n</html>\n";
    return html;
}

}  // namespace report
