// Pictures of the analysed files: per file a data file and a gnuplot script beside it in
// the plot folder, rendered to PNG by gnuplot when it is on the PATH. The pictures are made
// to be read at a glance: each channel its colour, marker and dash; a flagged channel thick
// with its flag in the legend; axes over where the data lie; a file without any hit a
// picture that says so.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "guard/WriteGuard.h"
#include "report/analysis/Analysis.h"

namespace report {

struct PlotFiles {
    std::string data;     // the values, TAB-separated, "?" for a missing cell
    std::string script;   // the gnuplot script
    std::string picture;  // the picture the script draws
    // A second picture that the same script draws, for the measurements that have one (the
    // spread of a count scan's channels, the map of the out-of-window counts); else empty.
    std::string second;
};

// The names of the plot files for each input file inside folder: the input's name without
// its extension (the second picture's with "-spread" or "-map" after it), made unique with "-2",
// "-3", ... when two inputs share it or when the write guard refuses one of its files (an
// input of the report, a file the stand keeps, something that is no plain file). The pictures
// are PNG; pictureExtension ".svg" makes them SVG (for the report's page). When no name is free
// (a record there cannot be read, or every name tried is taken) the names stop short of files
// and reason says why.
std::vector<PlotFiles> PlotNames(const std::vector<AnalysedFile>& files, const std::string& folder,
                                 guard::WriteGuard& guard, std::string& reason,
                                 const std::string& pictureExtension = ".png");
// PlotNames with a guard that keeps the analysed files' result and RMS files as inputs.
std::vector<PlotFiles> PlotNames(const std::vector<AnalysedFile>& files, const std::string& folder,
                                 const std::string& pictureExtension = ".png");

// Keeps the analysed files' result and RMS files as inputs of the report in guard.
void KeepInputs(const std::vector<AnalysedFile>& files, guard::WriteGuard& guard);

// Whether every file of files may be written (the pictures gnuplot is told to draw among
// them): the guard's verdict on the first that may not, with message saying why.
guard::Verdict PlotFilesFree(const PlotFiles& files, guard::WriteGuard& guard,
                             std::string& message);

// The gnuplot script that draws analysed from the data file into the picture. False, with
// reason, for a path gnuplot could not be given safely (a control character in it).
bool GnuplotScript(const AnalysedFile& analysed, const PlotFiles& files, std::string& script,
                   std::string& reason);
// The data file's text: the key and the 16 values per line, a missing time as "?".
std::string PlotData(const AnalysedFile& analysed);

// Writes the data file and the script. False, with reason, when one cannot be written.
bool WritePlotFiles(const AnalysedFile& analysed, const PlotFiles& files, std::string& reason);

// A text as a gnuplot string in single quotes, nothing in it interpreted. False (the text
// shown with '?') when it holds a control character, which a path may not.
bool GnuplotString(const std::string& text, std::string& quoted);
// The lines a picture's script begins with: the terminal of its kind (PNG, or SVG when the
// quoted output ends in .svg) at width by height, the output, TAB-separated data.
std::string PictureOpening(int width, int height, const std::string& quotedOutput);

// The full path of gnuplot on the PATH (gnuplot.exe on Windows), or nothing.
std::optional<std::string> FindGnuplot();

// Runs program with the script as its one argument, without a shell, and waits for it.
// False, with reason, when it could not be started or did not end with status 0.
bool RunGnuplot(const std::string& program, const std::string& script, std::string& reason);

}  // namespace report
