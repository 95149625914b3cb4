// The watermark geometry's own tangent, sine and cosine. Positions are
// truncations of products that fall near whole numbers, so this file is
// built without floating-point contraction: a fused multiply-add would move
// a result across an integer on some machines and not on others.
#include "watermark/ui_watermark.h"

#include <cmath>

namespace {
constexpr double kHalfPi = 1.5707963267948966;
// pi/2 split in two for the argument reduction.
constexpr double kHalfPiHigh = 1.57080078125;
constexpr double kHalfPiLow = 4.454455103380769e-6;
} // namespace

// The tangent of x reduced by `quadrant` quarter turns, by its continued
// fraction.
double ur_tan(double x, int* quadrant) {
    int n = (int)(x / kHalfPi + (x >= 0 ? 0.5 : -0.5));
    double r = (x - n * kHalfPiHigh) + n * kHalfPiLow;
    double r2 = r * r;
    double f = 0;
    for (int k = 19; k >= 3; k -= 2)
        f = r2 / (k - f);
    if (quadrant) *quadrant = n;
    return r / (1 - f);
}

double lsin(double x) {
    int n = 0;
    double t = ur_tan(x / 2, &n);
    double s = 2 * t / (t * t + 1);
    return (n % 2 != 0) ? -s : s;
}

double lcos(double x) {
    return lsin(kHalfPi - std::fabs(x));
}
