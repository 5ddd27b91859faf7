// Numbers in SVG path text. Two forms exist: the native outline writes every
// number unrounded in its shortest round-trip form; the perfect-freehand and
// nib paths round to thousandths first. Both are written exactly as
// JavaScript's Number#toString would, and never as "-0".
#pragma once

#include <string>

namespace quillex {

// Nearest thousandth, halves upwards (JavaScript's Math.round(v * 1000) / 1000).
double roundThousandth(double value);

// Appends the shortest decimal text that reads back as `value`.
// Non-finite values are the caller's fault; they are written as "0".
void appendNumber(std::string& out, double value);

// appendNumber(roundThousandth(value)).
void appendRounded(std::string& out, double value);

}  // namespace quillex
