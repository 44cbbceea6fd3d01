// The grey formula (picture.h), stated once for the methods and the
// automatic choice; its callers set the rounding (picture_rounding.h).
#pragma once

inline double picture_grey_formula(unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    double a = alpha / 255.0;
    double white = 255 * (1 - a);
    return 0.299 * (red * a + white) + 0.587 * (green * a + white) + 0.114 * (blue * a + white);
}
