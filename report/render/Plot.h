// Pictures of the analysed files: per file a data file and a gnuplot script beside it in
// the plot folder, rendered to PNG by gnuplot when it is on the PATH. The pictures are made
// to be read at a glance: each channel its colour, marker and dash; a flagged channel thick
// with its flag in the legend; axes over where the data lie; a file without any hit a
// picture that says so.
#pragma once

#include <optional>
#include <string>
#include <vector>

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
// "-3", ... when two inputs share it or when a plot file would replace an input file.
// The pictures are PNG; pictureExtension ".svg" makes them SVG (for the report's page).
std::vector<PlotFiles> PlotNames(const std::vector<AnalysedFile>& files, const std::string& folder,
                                 const std::string& pictureExtension = ".png");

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
