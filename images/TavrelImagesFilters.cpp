// Resizing with filters: a separable resampler (rows first, then columns) with the classic
// kernels, on the components of any pixel class as floats. When shrinking, a kernel is widened
// by the scale so that every source pixel contributes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "images/TavrelImages.h"
#include "images/TavrelImagesInternal.h"

namespace tavrel {

namespace {

constexpr double Pi = 3.14159265358979323846;

// The branch at 0 returns the limit of sin(X) / X, since the division there would be 0/0.
double Sinc(double X) {
  if (X == 0) return 1;
  X *= Pi;
  return std::sin(X) / X;
}

// Falls from 1 at X = 0 (0.42 + 0.5 + 0.08) to 0 at X = +-Support (0.42 - 0.5 + 0.08), so a kernel
// multiplied by it ends without a step.
double BlackmanWindow(double X, double Support) {
  const double N = X / Support;  // -1..1
  return 0.42 + 0.5 * std::cos(Pi * N) + 0.08 * std::cos(2 * Pi * N);
}

// Two cubic pieces in |X| that meet at 1: with B = 1, C = 0 both give 1/6 there.
double CubicBC(double X, double B, double C) {
  X = std::fabs(X);
  if (X < 1) return ((12 - 9 * B - 6 * C) * X * X * X + (-18 + 12 * B + 6 * C) * X * X + (6 - 2 * B)) / 6;
  if (X < 2) return ((-B - 6 * C) * X * X * X + (6 * B + 30 * C) * X * X + (-12 * B - 48 * C) * X + (8 * B + 24 * C)) / 6;
  return 0;
}

// Function returns 0 beyond Support, from which Contributions sizes its window, so the two have to
// change together. The lambdas must not capture, or they would not convert to a plain pointer.
struct TKernel {
  double (*Function)(double);
  double Support;
};

TKernel KernelOf(TResizeInterpolation I) {
  switch (I) {
    case riMitchell: return {[](double X) { return CubicBC(X, 1.0 / 3, 1.0 / 3); }, 2};
    case riBlackman: return {[](double X) { return std::fabs(X) < 1 ? BlackmanWindow(X, 1) : 0.0; }, 1};
    case riBlackmanSinc: return {[](double X) { return std::fabs(X) < 4 ? Sinc(X) * BlackmanWindow(X, 4) : 0.0; }, 4};
    case riBlackmanBessel:
      return {[](double X) {
                const double A = std::fabs(X);
                if (A >= 3.2383) return 0.0;
                // The quotient tends to Pi / 4 at 0, given directly to avoid 0/0; dividing by Pi /
                // 4 below makes the centre 1.
                const double Bessel = A == 0 ? Pi / 4 : std::cyl_bessel_j(1.0, Pi * A) / (2 * A);
                return Bessel * BlackmanWindow(A, 3.2383) / (Pi / 4);
              },
              3.2383};
    case riGaussian: return {[](double X) { return std::fabs(X) < 1.25 ? std::exp(-2 * X * X) : 0.0; }, 1.25};
    case riHermite:
      return {[](double X) {
                const double A = std::fabs(X);
                return A < 1 ? (2 * A - 3) * A * A + 1 : 0.0;
              },
              1};
    case riLanczos: return {[](double X) { return std::fabs(X) < 3 ? Sinc(X) * Sinc(X / 3) : 0.0; }, 3};
    case riQuadratic:
      return {[](double X) {
                const double A = std::fabs(X);
                if (A < 0.5) return 0.75 - A * A;
                if (A < 1.5) return 0.5 * (A - 1.5) * (A - 1.5);
                return 0.0;
              },
              1.5};
    // B = 1 blends neighbours even at a source position (1/6, 2/3, 1/6); riCatmullRom is 1 at 0
    // and 0 at other integers, so it keeps the source values there.
    case riCubic: return {[](double X) { return CubicBC(X, 1, 0); }, 2};
    case riCatmullRom: return {[](double X) { return CubicBC(X, 0, 0.5); }, 2};
    case riHanning:
      return {[](double X) { return std::fabs(X) < 1 ? 0.5 + 0.5 * std::cos(Pi * X) : 0.0; }, 1};
    case riHamming:
      return {[](double X) { return std::fabs(X) < 1 ? 0.54 + 0.46 * std::cos(Pi * X) : 0.0; }, 1};
    default: return {[](double X) { return std::fabs(X) < 1 ? 1 - std::fabs(X) : 0.0; }, 1};
  }
}

// For every destination position, the first source index and the normalised weights.
struct TContributions {
  std::vector<int32_t> First;
  std::vector<int32_t> Count;
  std::vector<float> Weights;  // Stride entries per destination position
  int32_t Stride = 0;
};

// Both sizes must be above 0. Example, 4 to 2 pixels with the default triangle: Scale 2, Support
// 2, Stride 5. Position 0 has Center 0.5 and reads sources 0..3 with 0.75, 0.75, 0.25, 0, which
// are divided by their sum 1.75.
TContributions Contributions(uint32_t Source, uint32_t Dest, const TKernel& K) {
  TContributions R;
  const double Scale = double(Source) / Dest;
  const double FilterScale = std::max(1.0, Scale);
  const double Support = K.Support * FilterScale;
  R.Stride = int32_t(std::ceil(Support) * 2 + 1);
  R.First.resize(Dest);
  R.Count.resize(Dest);
  R.Weights.assign(size_t(Dest) * R.Stride, 0.0f);
  std::vector<double> W(R.Stride);
  for (uint32_t X = 0; X < Dest; ++X) {
    // Pixel centres lie at half units, so both images are aligned by their edges: from 2 to 4
    // pixels, position 0 maps to -0.25.
    const double Center = (X + 0.5) * Scale - 0.5;
    int32_t Lo = int32_t(std::floor(Center - Support));
    int32_t Hi = int32_t(std::ceil(Center + Support));
    Lo = std::max(Lo, 0);
    Hi = std::min(Hi, int32_t(Source) - 1);
    // Rounding both ends outwards can give one entry more than Stride: Support 1 and Center 0.3
    // give -1..2, four entries for three slots. The dropped source lies outside the kernel, so no
    // weight is lost.
    if (Hi - Lo + 1 > R.Stride) Hi = Lo + R.Stride - 1;
    double Sum = 0;
    int32_t N = 0;
    for (int32_t S = Lo; S <= Hi; ++S, ++N) {
      W[N] = K.Function((S - Center) / FilterScale);
      Sum += W[N];
    }
    if (N == 0 || Sum == 0) {
      // The kernel misses every source pixel: take the nearest one.
      Lo = std::clamp(int32_t(std::lround(Center)), 0, int32_t(Source) - 1);
      N = 1;
      W[0] = Sum = 1;
    }
    R.First[X] = Lo;
    R.Count[X] = N;
    // Weights that sum to 1 keep a flat colour unchanged, also at the borders where part of the
    // window was cut off.
    for (int32_t K2 = 0; K2 < N; ++K2) R.Weights[size_t(X) * R.Stride + K2] = float(W[K2] / Sum);
  }
  return R;
}

}  // namespace

// Resamples slice by slice from Source into Dest (same class, Dest already sized).
void FilteredResize(const TTavrelImage& Source, TTavrelImage& Dest, TResizeInterpolation Interpolation) {
  const uint32_t C = Source.ColorComponentsCount();
  // Four bytes per component mean floats; any other size is read as one byte per component.
  const bool Float = Source.PixelSize() == 4 * C;
  const uint32_t SW = Source.Width(), SH = Source.Height(), DW = Dest.Width(), DH = Dest.Height();
  const TKernel K = KernelOf(Interpolation);
  const TContributions Horizontal = Contributions(SW, DW, K), Vertical = Contributions(SH, DH, K);
  // Middle holds one slice, already DW wide but still SH high, and is overwritten for each Z.
  std::vector<float> SourceRow(size_t(SW) * C), Middle(size_t(DW) * SH * C);
  std::vector<float> Acc(size_t(DW) * C);
  const uint32_t Depth = std::min(Source.Depth(), Dest.Depth());
  for (uint32_t Z = 0; Z < Depth; ++Z) {
    for (uint32_t Y = 0; Y < SH; ++Y) {
      const uint8_t* Row = Source.RowPtr(Y, Z);
      if (Float) {
        std::memcpy(SourceRow.data(), Row, SourceRow.size() * 4);
      } else {
        for (size_t I = 0; I < SourceRow.size(); ++I) SourceRow[I] = Row[I];
      }
      float* Out = Middle.data() + size_t(Y) * DW * C;
      for (uint32_t X = 0; X < DW; ++X) {
        const float* W = Horizontal.Weights.data() + size_t(X) * Horizontal.Stride;
        const float* S = SourceRow.data() + size_t(Horizontal.First[X]) * C;
        for (uint32_t Ch = 0; Ch < C; ++Ch) {
          float V = 0;
          for (int32_t N = 0; N < Horizontal.Count[X]; ++N) V += W[N] * S[size_t(N) * C + Ch];
          Out[size_t(X) * C + Ch] = V;
        }
      }
    }
    for (uint32_t Y = 0; Y < DH; ++Y) {
      std::fill(Acc.begin(), Acc.end(), 0.0f);
      const float* W = Vertical.Weights.data() + size_t(Y) * Vertical.Stride;
      for (int32_t N = 0; N < Vertical.Count[Y]; ++N) {
        const float* S = Middle.data() + size_t(Vertical.First[Y] + N) * DW * C;
        const float Weight = W[N];
        for (size_t I = 0; I < Acc.size(); ++I) Acc[I] += Weight * S[I];
      }
      uint8_t* Row = Dest.RowPtr(Y, Z);
      if (Float) {
        std::memcpy(Row, Acc.data(), Acc.size() * 4);
      } else {
        // Kernels with negative lobes can overshoot, so 260 is stored as 255 and -3 as 0. Float
        // pixels above are stored unclamped.
        for (size_t I = 0; I < Acc.size(); ++I) Row[I] = imagesinternal::RoundClampByte(Acc[I]);
      }
    }
  }
}

}  // namespace tavrel
