#include "report/analysis/SCurveFit.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Core>
#include <unsupported/Eigen/NonLinearOptimization>

namespace report {
namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kSqrtPi = 1.7724538509055159;

// The residuals of the points, each divided by its binomial error, for Eigen's
// Levenberg-Marquardt: parameters (halfPoint, width[, plateau]).
class ErfResiduals {
  public:
    ErfResiduals(const std::vector<SCurvePoint>& points, std::optional<double> plateau,
                 double errorScale)
        : points(points), fixedPlateau(plateau) {
        for (const SCurvePoint& p : points) {
            const double fraction = std::clamp(p.hits / errorScale, 0.0, 1.0);
            // Binomial variance of the count, plus one so that points at 0 and at the plateau
            // keep a finite weight.
            errors.push_back(std::sqrt(errorScale * fraction * (1 - fraction) + 1));
        }
    }

    int inputs() const { return fixedPlateau ? 2 : 3; }
    int values() const { return static_cast<int>(points.size()); }

    int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double z = (points[i].code - x[0]) / (kSqrt2 * Width(x));
            const double model = Plateau(x) / 2 * (1 + std::erf(z));
            residuals[static_cast<Eigen::Index>(i)] = (model - points[i].hits) / errors[i];
        }
        return 0;
    }

    int df(const Eigen::VectorXd& x, Eigen::MatrixXd& jacobian) const {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto row = static_cast<Eigen::Index>(i);
            const double z = (points[i].code - x[0]) / (kSqrt2 * Width(x));
            // d model / d z = plateau / sqrt(pi) * exp(-z^2)
            const double slope = Plateau(x) / kSqrtPi * std::exp(-z * z);
            jacobian(row, 0) = slope * (-1 / (kSqrt2 * Width(x))) / errors[i];
            jacobian(row, 1) = slope * (-z / Width(x)) / errors[i];
            if (!fixedPlateau) {
                jacobian(row, 2) = (1 + std::erf(z)) / 2 / errors[i];
            }
        }
        return 0;
    }

  private:
    // The width, kept away from zero: the minimiser may try a step there.
    static double Width(const Eigen::VectorXd& x) {
        return std::fabs(x[1]) < 1e-6 ? (x[1] < 0 ? -1e-6 : 1e-6) : x[1];
    }
    double Plateau(const Eigen::VectorXd& x) const { return fixedPlateau ? *fixedPlateau : x[2]; }

    const std::vector<SCurvePoint>& points;
    std::optional<double> fixedPlateau;
    std::vector<double> errors;
};

// The code where the sorted points first reach level, interpolated between two points.
std::optional<double> Crossing(const std::vector<SCurvePoint>& sorted, double level) {
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i].hits >= level) {
            if (i == 0) {
                return sorted[0].code;
            }
            const SCurvePoint& a = sorted[i - 1];
            const SCurvePoint& b = sorted[i];
            return a.code + (level - a.hits) / (b.hits - a.hits) * (b.code - a.code);
        }
    }
    return std::nullopt;
}

}  // namespace

SCurveFit FitSCurve(const std::vector<SCurvePoint>& points, std::optional<double> plateau,
                    int evaluationLimit) {
    SCurveFit fit;
    fit.points = static_cast<int>(points.size());
    std::vector<SCurvePoint> sorted = points;
    std::sort(sorted.begin(), sorted.end(),
              [](const SCurvePoint& a, const SCurvePoint& b) { return a.code < b.code; });
    double highest = 0;
    for (const SCurvePoint& p : sorted) {
        highest = std::max(highest, p.hits);
    }
    const double start = plateau ? *plateau : highest;
    const int parameters = plateau ? 2 : 3;
    if (start <= 0 || fit.points <= parameters) {
        return fit;
    }
    const std::optional<double> half = Crossing(sorted, start / 2);
    if (!half) {
        return fit;
    }
    // The width from the 16 % and 84 % points (one standard deviation either side); at
    // least a quarter of the smallest code step, so that a step from 0 to the plateau
    // between two codes still starts the minimisation from a finite slope.
    double step = 0;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const double d = sorted[i].code - sorted[i - 1].code;
        if (d > 0 && (step == 0 || d < step)) {
            step = d;
        }
    }
    if (step == 0) {
        return fit;
    }
    double width = step;
    const std::optional<double> low = Crossing(sorted, start * 0.16);
    const std::optional<double> high = Crossing(sorted, start * 0.84);
    if (low && high && *high > *low) {
        width = (*high - *low) / 2;
    }
    width = std::max(width, step / 4);

    Eigen::VectorXd x(parameters);
    x[0] = *half;
    x[1] = width;
    if (!plateau) {
        x[2] = start;
    }
    ErfResiduals residuals(sorted, plateau, std::max(start, highest));
    Eigen::LevenbergMarquardt<ErfResiduals> minimiser(residuals);
    minimiser.parameters.maxfev = evaluationLimit;
    const auto status = minimiser.minimize(x);
    using Status = Eigen::LevenbergMarquardtSpace::Status;
    const bool converged = status == Status::RelativeReductionTooSmall ||
                           status == Status::RelativeErrorTooSmall ||
                           status == Status::RelativeErrorAndReductionTooSmall ||
                           status == Status::CosinusTooSmall || status == Status::XtolTooSmall ||
                           status == Status::FtolTooSmall || status == Status::GtolTooSmall;
    Eigen::VectorXd r(fit.points);
    residuals(x, r);
    fit.halfPoint = x[0];
    fit.width = std::fabs(x[1]);
    fit.plateau = plateau ? *plateau : x[2];
    fit.chi2PerDof = r.squaredNorm() / (fit.points - parameters);
    // A 50 % point outside the codes measured, or a rise wider than their whole range, is no
    // S-curve of this scan: such a number would be a guess far outside it.
    const double first = sorted.front().code;
    const double last = sorted.back().code;
    fit.fitted = converged && std::isfinite(fit.halfPoint) && std::isfinite(fit.width) &&
                 std::isfinite(fit.chi2PerDof) && fit.halfPoint >= first && fit.halfPoint <= last &&
                 fit.width <= last - first;
    return fit;
}

double SCurveAt(const SCurveFit& fit, double code) {
    return fit.plateau / 2 * (1 + std::erf((code - fit.halfPoint) / (kSqrt2 * fit.width)));
}

CountFlags FlagChannel(const std::vector<SCurvePoint>& points, double pulses) {
    CountFlags flags;
    if (points.empty()) {
        flags.dead = true;
        return flags;
    }
    double highest = 0;
    bool everyCode = true;
    for (const SCurvePoint& p : points) {
        highest = std::max(highest, p.hits);
        everyCode = everyCode && 2 * p.hits >= pulses;
    }
    flags.dead = 2 * highest < pulses || pulses <= 0;
    flags.stuck = !flags.dead && everyCode;
    flags.hot = 10 * highest > 11 * pulses;
    return flags;
}

}  // namespace report
