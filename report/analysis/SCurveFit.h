// The S-curve of one channel in a count scan: hits per code rising from none to the pulse
// count as the generator code passes the channel's threshold. Fitted with
//     hits(code) = plateau / 2 * (1 + erf((code - halfPoint) / (sqrt(2) * width)))
// where halfPoint is the code of 50 % efficiency and width the discriminator noise in codes.
#pragma once

#include <optional>
#include <vector>

namespace report {

struct SCurvePoint {
    double code = 0;
    double hits = 0;
};

struct SCurveFit {
    bool fitted = false;  // the minimisation converged on a curve
    double halfPoint = 0;
    double width = 0;
    double plateau = 0;     // the pulse count, as given or as fitted
    double chi2PerDof = 0;  // with binomial errors per point; near 1 for a good fit
    int points = 0;
};

// The evaluations of the curve a fit may make; a minimisation that has not converged by then
// is no result.
constexpr int kFitEvaluations = 400;

// Fits the points (any order). With plateau set the plateau is held at it, otherwise it is
// fitted too. Needs more points than free parameters and a curve that crosses half the
// plateau; otherwise, when the minimisation stops at its evaluation limit, and when its 50 %
// point lies outside the first and last code of the points or its width is above their
// distance, the result is not fitted.
SCurveFit FitSCurve(const std::vector<SCurvePoint>& points, std::optional<double> plateau,
                    int evaluationLimit = kFitEvaluations);

// The value of the fitted curve at a code.
double SCurveAt(const SCurveFit& fit, double code);

// What is wrong with a channel, judged against the pulse count (given, or the slot's usual
// plateau when not given).
// The comparisons are made in whole numbers where the counts are whole (twice the hits
// against the pulses, ten times the hits against eleven times the pulses), so that exactly
// half the pulses is not dead and exactly 10 % above them is not hot.
struct CountFlags {
    bool dead = false;   // never reaches half the pulses
    bool stuck = false;  // at least half the pulses at every code: fires whatever the code
    bool hot = false;    // more than 10 % above the pulse count somewhere: noise in the window
};
CountFlags FlagChannel(const std::vector<SCurvePoint>& points, double pulses);

}  // namespace report
