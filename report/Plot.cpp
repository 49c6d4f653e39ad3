/*
 * Turns an analysed result file into a tab-separated data file and a gnuplot script, and has
 * gnuplot draw the picture from them. PlotNames chooses the three file names, WritePlotFiles
 * writes what PlotData and GnuplotScript build, and RunGnuplot then starts the program, for which
 * FindGnuplot searches the PATH, and waits for it to end. Data and script depend on one layout:
 * the key in column 1, channel n in column n + 2, and ? for a missing value. A change to one of
 * the two builders must be matched in the other.
 */
#include "report/Plot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#if defined(_WIN32)
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves the declaration of environ to the program; posix_spawn below needs it to hand this
// process's environment to gnuplot.
extern char** environ;
#endif

namespace report {
namespace {

namespace fs = std::filesystem;

// Sixteen colours that can be told apart, one per channel of a slot.
const char* const kColours[16] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b",
                                  "#e377c2", "#7f7f7f", "#bcbd22", "#17becf", "#000080", "#808000",
                                  "#00c000", "#ff00ff", "#804000", "#00a0a0"};

// A text as a gnuplot string in single quotes: nothing in it is interpreted, a quote is
// doubled. A control character cannot be given that way: it is shown as '?' and the result
// is false (a label may stand so, a path may not).
bool Quote(const std::string& text, std::string& quoted) {
    quoted = "'";
    bool exact = true;
    for (const char c : text) {
        // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative
        // there, hence below 32, and would be taken for control characters.
        if (static_cast<unsigned char>(c) < 32 || c == 127) {
            quoted += '?';
            exact = false;
            continue;
        }
        quoted += c;
        // The quote itself was added just above, so this second one doubles it: it's becomes
        // 'it''s'.
        if (c == '\'') {
            quoted += '\'';
        }
    }
    quoted += "'";
    return exact;
}

// GnuplotScript asks this twice: for the axis, and for leaving out zero values, which have no
// place on a logarithmic axis. Both must follow the same answer.
bool LogScale(Measurement m) {
    return m == Measurement::kCountVsTime || m == Measurement::kOutOfWindowVsDac ||
           m == Measurement::kOutOfWindowVsThresholdUp ||
           m == Measurement::kOutOfWindowVsThresholdDown;
}

struct Axes {
    std::string x;
    std::string y;
};

Axes AxesOf(const AnalysedFile& a) {
    // With 200 pulses known, the count axis reads "hits in the time window (200 pulses per
    // point)"; without a pulse count it ends in "per point".
    const std::string per =
        a.pulses ? " (" + std::to_string(*a.pulses) + " pulses per point)" : " per point";
    switch (a.measurement) {
        case Measurement::kCountVsDac:
            return {"generator DAC code", "hits in the time window" + per};
        case Measurement::kTimeVsDac:
            return {"generator DAC code", "mean hit time (ns)"};
        case Measurement::kTimeVsDelay:
            return {"delay code", "mean hit time (ns)"};
        case Measurement::kCountVsTime:
            return {"hit time (ns)", "hits per bin"};
        case Measurement::kOutOfWindowVsDac:
            return {"generator DAC code", "hits outside the time window" + per};
        case Measurement::kOutOfWindowVsThresholdUp:
        case Measurement::kOutOfWindowVsThresholdDown:
        default:
            return {"threshold DAC code", "hits outside the time window" + per};
    }
}

// Six significant digits, for the data file and the script alike: 0.25 stays 0.25, while 1234567
// becomes 1.23457e+06.
std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

}  // namespace

namespace {

// Whether path names one of the input files (a result file or an RMS file), which a plot
// file must never replace.
bool IsInput(const fs::path& path, const std::vector<AnalysedFile>& files) {
    std::error_code error;
    // A file that does not exist yet cannot be an input, and equivalent would only report an error
    // for it.
    if (!fs::exists(path, error)) {
        return false;
    }
    for (const AnalysedFile& a : files) {
        // Compares the files themselves, not the spelling of their paths, so an input reached by a
        // relative path or through a link is recognised too.
        if (fs::equivalent(path, a.file.path, error) ||
            (a.rms && fs::equivalent(path, a.rms->path, error))) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Returns one entry per input, in the order of files. All plots go into the one folder, so inputs
// of the same name from different folders have to be told apart: a/1_1.txt and b/1_1.txt give 1_1
// and 1_1-2. An existing file that is not an input does not block a name, so a repeated run writes
// over its earlier plots.
std::vector<PlotFiles> PlotNames(const std::vector<AnalysedFile>& files,
                                 const std::string& folder) {
    std::vector<PlotFiles> names;
    std::set<std::string> used;
    for (const AnalysedFile& a : files) {
        std::string stem = fs::path(a.file.path).stem().string();
        if (stem.empty()) {
            stem = "plot";
        }
        std::string name = stem;
        for (int n = 2;; ++n) {
            const std::string base = (fs::path(folder) / name).string();
            const PlotFiles candidate{base + ".dat", base + ".gp", base + ".png"};
            // All three names must be clear of the inputs. With the input out/run.dat and the
            // folder out, the data file run.dat would be the input itself, so the plot becomes
            // run-2.
            if (used.count(name) == 0 && !IsInput(candidate.data, files) &&
                !IsInput(candidate.script, files) && !IsInput(candidate.picture, files)) {
                used.insert(name);
                names.push_back(candidate);
                break;
            }
            name = stem + "-" + std::to_string(n);
        }
    }
    return names;
}

std::string PlotData(const AnalysedFile& a) {
    std::string text = "# " + a.file.path + " (" + MeasurementName(a.measurement) +
                       "): the key, then channels 0 to 15; ? where a channel had no hit\n";
    // Among times, 0 stands for a channel without a hit and is written as ?, which the script
    // declares as the missing value. Among counts, 0 is a measured result and stays 0.
    const bool times = a.file.content == Content::kTimes;
    for (const ResultRow& row : a.file.rows) {
        text += Number(row.key);
        for (const double value : row.values) {
            text += '\t';
            text += times && value == 0 ? "?" : Number(value);
        }
        text += '\n';
    }
    return text;
}

// Builds the script as text and writes nothing to disk. The file must have at least one row, since
// the x range starts from the first one. On false, problem says why and script is not set.
bool GnuplotScript(const AnalysedFile& a, const PlotFiles& files, std::string& script,
                   std::string& problem) {
    std::string picture;
    std::string data;
    std::string title;
    // Here the result of Quote counts: with a character replaced, gnuplot would open a different
    // file from the one meant.
    if (!Quote(files.picture, picture) || !Quote(files.data, data)) {
        problem = "cannot name the plot files of " + a.file.path +
                  " to gnuplot: a control character in the path";
        return false;
    }
    std::string heading = a.file.path + ": " + MeasurementName(a.measurement);
    if (a.measurement == Measurement::kCountVsDac) {
        heading += " (points: measured; lines: error-function fits, 50 % point +- width in codes)";
    } else if (a.measurement == Measurement::kTimeVsDelay) {
        heading += " (points: measured; lines: straight-line fits)";
    }
    // The results for title and axis labels are ignored, because a '?' in a label only changes how
    // it looks.
    Quote(heading, title);
    std::string xLabel;
    std::string yLabel;
    const Axes axes = AxesOf(a);
    Quote(axes.x, xLabel);
    Quote(axes.y, yLabel);

    double low = a.file.rows.front().key;
    double high = low;
    // The rows need not be in order of their keys, so both ends are searched for.
    for (const ResultRow& row : a.file.rows) {
        low = std::min(low, row.key);
        high = std::max(high, row.key);
    }
    // Keeps the outer points off the frame: keys 0 to 15 give a margin of 0.45 and the range -0.45
    // to 15.45. A single key 7 gives 6.5 to 7.5, as a range of no width could not be drawn.
    const double margin = high > low ? (high - low) * 0.03 : 0.5;

    script = "# Draws " + a.file.path + "; run it with: gnuplot " + files.script + "\n";
    // With noenhanced, an underscore in a file name such as 1_1.txt is printed as it is instead of
    // making a subscript.
    script += "set terminal pngcairo size 900,540 noenhanced font ',9'\n";
    script += "set output " + picture + "\n";
    script += "set datafile separator \"\\t\"\n";
    script += "set datafile missing '?'\n";
    script += "set title " + title + "\n";
    script += "set xlabel " + xLabel + "\n";
    script += "set ylabel " + yLabel + "\n";
    script += "set key outside right top\n";
    script += "set grid\n";
    script += "set samples 500\n";
    script += "set xrange [" + Number(low - margin) + ":" + Number(high + margin) + "]\n";
    // The log scale is tested first because the out-of-window measurements hold kCounts as well,
    // and a range starting at 0 does not fit a logarithmic axis.
    if (LogScale(a.measurement)) {
        script += "set logscale y\n";
    } else if (a.file.content == Content::kCounts) {
        script += "set yrange [0:*]\n";
    }
    // Line types count from 1, so channel 0 has type 1. The points and the fit of a channel name
    // the same type below and so share its colour.
    for (int ch = 0; ch < 16; ++ch) {
        script +=
            "set linetype " + std::to_string(ch + 1) + " lc rgb '" + kColours[ch] + "' lw 1.5\n";
    }
    // The S-curve with the fit's parameters: at x = half, erf is 0 and the value is half the
    // plateau. With a plateau of 200 that is 100, and one width further on it is about 168.
    script +=
        "erfcurve(x, half, width, plateau) = plateau / 2 * (1 + erf((x - half) / "
        "(sqrt(2) * width)))\n";
    // The values of a log-scale plot that are zero are left out rather than warned about.
    const bool log = LogScale(a.measurement);
    std::ostringstream plot;
    plot << "plot ";
    for (int ch = 0; ch < 16; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        const int lt = ch + 1;
        // Column 1 is the key, so channel 0 is read from column 2 and channel 15 from column 17.
        const int column = ch + 2;
        std::ostringstream y;
        if (log) {
            y << "(column(" << column << ") > 0 ? column(" << column << ") : NaN)";
        } else {
            y << column;
        }
        if (ch > 0) {
            // The comma separates the curves of a single plot command, and the backslash before
            // the line break carries the command on to the next line.
            plot << ", \\\n     ";
        }
        std::string label = "ch " + std::to_string(ch);
        std::string quotedLabel;
        switch (a.measurement) {
            case Measurement::kCountVsDac: {
                const SCurveFit& fit = a.fits[c];
                if (fit.fitted) {
                    label.append(": ").append(Fixed(fit.halfPoint, 2));
                    label.append(" +- ").append(Fixed(fit.width, 2));
                }
                Quote(label, quotedLabel);
                // The legend shows the fitted curve's colour; a channel without a fit
                // shows its points there.
                plot << data << " using 1:" << y.str() << " with points lt " << lt
                     << " pt 7 ps 0.8 " << (fit.fitted ? "notitle" : "title " + quotedLabel);
                if (fit.fitted) {
                    plot << ", \\\n     erfcurve(x, " << Number(fit.halfPoint) << ", "
                         << Number(fit.width) << ", " << Number(fit.plateau) << ") with lines lt "
                         << lt << " title " << quotedLabel;
                }
                break;
            }
            case Measurement::kTimeVsDelay: {
                const DelayLine& line = a.lines[c];
                // A straight line takes at least two points; with fewer, the channel shows its
                // points and a plain label. The legend entry stays with the points here, so the
                // line is drawn with notitle.
                if (line.points >= 2) {
                    label.append(": ").append(Fixed(line.slope, 3)).append(" ns/code");
                }
                Quote(label, quotedLabel);
                plot << data << " using 1:" << y.str() << " with points lt " << lt
                     << " pt 7 ps 0.8 title " << quotedLabel;
                if (line.points >= 2) {
                    plot << ", \\\n     " << Number(line.intercept) << " + " << Number(line.slope)
                         << " * x with lines lt " << lt << " notitle";
                }
                break;
            }
            // The other measurements have no fitted curve; their points are joined by lines
            // instead.
            default:
                Quote(label, quotedLabel);
                plot << data << " using 1:" << y.str() << " with linespoints lt " << lt
                     << " pt 7 ps 0.6 title " << quotedLabel;
                break;
        }
    }
    script += plot.str() + "\n";
    // An empty set output closes the picture file, so that it is complete on disk.
    script += "set output\n";
    return true;
}

bool WritePlotFiles(const AnalysedFile& a, const PlotFiles& files, std::string& problem) {
    std::string script;
    // The script is built before any file is opened, so a path that cannot be quoted leaves
    // nothing behind.
    if (!GnuplotScript(a, files, script, problem)) {
        return false;
    }
    const std::pair<const std::string*, std::string> outputs[] = {{&files.data, PlotData(a)},
                                                                  {&files.script, script}};
    for (const auto& each : outputs) {
        errno = 0;
        // Binary mode keeps the line ends as they were built, on Windows too.
        std::FILE* out = std::fopen(each.first->c_str(), "wb");
        if (out == nullptr) {
            problem = "cannot write " + *each.first + ": " + std::strerror(errno);
            return false;
        }
        const bool written =
            std::fwrite(each.second.data(), 1, each.second.size(), out) == each.second.size();
        // Keeps the cause of a short write before fclose can change errno.
        const int reason = errno;
        // fclose stands first in the condition so that the file is closed even after a short
        // write. Its own result counts as well, since buffered bytes may reach the disk only then.
        if (std::fclose(out) != 0 || !written) {
            problem = "cannot write " + *each.first + ": " +
                      (reason != 0 ? std::strerror(reason) : "the file was not written completely");
            return false;
        }
    }
    return true;
}

// Returns the first match in the order of the PATH, or nothing when PATH is not set or no folder
// in it has the program.
std::optional<std::string> FindGnuplot() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
#if defined(_WIN32)
    const char separator = ';';
    const char* const name = "gnuplot.exe";
#else
    const char separator = ':';
    const char* const name = "gnuplot";
#endif
    std::string list = path;
    std::size_t start = 0;
    // The end of the list counts as a separator, so the last folder is looked at too: for "/a:/b",
    // of length 5, start goes 0, 3, 6 and the loop ends.
    while (start <= list.size()) {
        std::size_t end = list.find(separator, start);
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string folder = list.substr(start, end - start);
        start = end + 1;
        if (folder.empty()) {
            continue;
        }
        const fs::path candidate = fs::path(folder) / name;
        std::error_code error;
        if (!fs::is_regular_file(candidate, error)) {
            continue;
        }
#if !defined(_WIN32)
        // A file of the right name that this user may not execute is passed over, and the search
        // goes on.
        if (access(candidate.c_str(), X_OK) != 0) {
            continue;
        }
#endif
        return candidate.string();
    }
    return std::nullopt;
}

#if defined(_WIN32)
namespace {

// One argument as the C runtime of the started program splits it again: in double quotes,
// backslashes doubled where a quote follows them.
std::string WindowsArgument(const std::string& text) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : text) {
        // Backslashes are held back until the next character shows whether a quote follows: before
        // an ordinary character they go out as they are, before a quote one backslash becomes
        // three, the last of which escapes the quote.
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows these, so they are doubled; otherwise a folder name ending in a
    // backslash would escape it.
    quoted.append(backslashes * 2, '\\');
    quoted += "\"";
    return quoted;
}

}  // namespace

bool RunGnuplot(const std::string& program, const std::string& script, std::string& problem) {
    const std::string name = WindowsArgument(program);
    const std::string argument = WindowsArgument(script);
    // _spawnv joins the arguments with spaces into one command line, which is why each is quoted
    // first. The path of the program itself is passed unquoted.
    const char* const argv[] = {name.c_str(), argument.c_str(), nullptr};
    errno = 0;
    const intptr_t status = _spawnv(_P_WAIT, program.c_str(), argv);
    if (status == -1) {
        problem = "cannot start " + program + ": " + std::strerror(errno);
        return false;
    }
    if (status != 0) {
        problem = "gnuplot ended with status " + std::to_string(status) + " on " + script;
        return false;
    }
    return true;
}
#else
bool RunGnuplot(const std::string& program, const std::string& script, std::string& problem) {
    std::string name = program;
    std::string argument = script;
    // The arguments reach gnuplot one by one, without a shell, so they need no quoting. They are
    // copies because argv takes pointers to writable text.
    char* const argv[] = {name.data(), argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawn returns the error number itself, so the message is made from started, not from
    // errno.
    const int started = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
    if (started != 0) {
        problem = "cannot start " + program + ": " + std::strerror(started);
        return false;
    }
    int status = 0;
    // A signal to this process can interrupt the wait while gnuplot is still drawing; EINTR
    // therefore means to wait again.
    while (waitpid(child, &status, 0) == -1) {
        if (errno != EINTR) {
            problem = "cannot wait for " + program + ": " + std::strerror(errno);
            return false;
        }
    }
    // The exit status has a meaning only when the program ended by itself, so WIFEXITED is asked
    // first, here and in the message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        problem =
            "gnuplot did not draw " + script +
            (WIFEXITED(status) ? ": it ended with status " + std::to_string(WEXITSTATUS(status))
                               : ": it was ended by a signal");
        return false;
    }
    return true;
}
#endif

}  // namespace report
