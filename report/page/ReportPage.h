// The report's page of a set of result files: what the page shows of each analysed file,
// its pictures drawn by gnuplot as SVG and embedded, and the page written in one step so
// that a browser that reloads it never sees half a page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "guard/WriteGuard.h"
#include "report/analysis/Analysis.h"
#include "report/page/HtmlPage.h"

namespace report {

// The section of the page for one analysed file: its description, its flagged channels and
// failed limits first, then its summary, verdict, channel table and pictures.
PageSection SectionOf(const AnalysedFile& analysed, std::vector<PagePicture> pictures);

// The pictures of the file for the page, drawn by gnuplot (when given) in a scratch folder
// of the system's temporary folder that is removed afterwards: never beside the result
// files. Without gnuplot each picture says that it needs gnuplot.
std::vector<PagePicture> PagePictures(const AnalysedFile& analysed,
                                      const std::optional<std::string>& gnuplot);

// The whole page of the files: the title, the verdict over every chip judged, the facts of
// the runs (chips, slots, runs, dates, settings), a section per file. With the files' origins
// (in the files' order; an origin not known leaves its file under its own name) the page
// begins with the decision over the chips, which stands alone on its first printed sheet.
// A plan's page names the measurements the plan was to take (planned): one a chip has no file
// of is "not measured" on it.
PageContent PageOf(const std::vector<AnalysedFile>& files, const std::vector<PageFact>& facts,
                   const std::optional<std::string>& gnuplot,
                   const std::optional<std::vector<FileOrigin>>& origins = std::nullopt,
                   const std::vector<Measurement>& planned = {});

// Marks the page's verdicts as those of a run that is still running, at howFar ("point 410
// of 2048"): each says "so far", none says that a chip passed, and none is drawn as a pass
// or a fail, for the run's last points may change them.
void MarkSoFar(PageContent& page, const std::string& howFar);

// Whether the page may be written to path, as the write guard judges it: no file the stand
// keeps (a result file, the run record, a condition file, a partial file, an input of the
// report held in guard), nothing that is no plain file, and an existing file only when it is
// a page the report wrote. role names the page in messages ("the page (-html)"). False, with
// reason naming both roles, when not.
bool PageMayBeWritten(const std::string& path, guard::WriteGuard& guard, const std::string& role,
                      std::string& reason);

// Writes the page to path in one step (a temporary file beside it, then renamed), once the
// guard has let it (PageMayBeWritten). False, with reason, when it is refused or cannot be
// written.
bool WritePage(const std::string& path, const PageContent& page, guard::WriteGuard& guard,
               const std::string& role, std::string& reason);

}  // namespace report
