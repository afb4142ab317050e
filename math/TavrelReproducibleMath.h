// The cosine and the exponential for arithmetic that decides what happens (a view cone's limit,
// a curve of the AI), built from IEEE basic operations only: addition, subtraction,
// multiplication, division, comparison and exact scaling by powers of two. With contraction off
// they give the same bits in every build on every platform, where the C libraries' own functions
// may differ in the last bit. Both stay within two units in the last place of the exact value.
#pragma once

namespace tavrel {

// cos(X) for X in radians; accurate for |X| up to about 1e6, beyond which the whole quarter turns lose
// bits (a NaN or an infinity gives NaN).
double ReproducibleCos(double X);
// e to the power X: +infinity above about 709.78, 0 below about -745.13, NaN for NaN.
double ReproducibleExp(double X);

}  // namespace tavrel
