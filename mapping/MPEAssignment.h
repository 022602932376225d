#pragma once

/** One assignment of an MPE dimension to a control, copied by value. */
struct MPEAssignment
{
    int dimension = 0;
    int relativeMode = 0;
    double minimum = 0.0;
    double maximum = 1.0;
    double amount = 1.0;
    int polarity = 0;       // 1: bipolar
    float curve = 0.0f;     // 0 linear; positive bends towards 1, negative towards 0
};
