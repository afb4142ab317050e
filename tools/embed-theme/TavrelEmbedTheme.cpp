// Draws the default theme images (panels, buttons, frames, sliders, check boxes, touch controls,
// crosshairs, the loading label) and writes them as C++ constants: one run-length coded stream
// per pixel byte, the code DecompressRunLength reads. Usage: tavrel_embed_theme OUTPUT.cpp
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct TImage {
  std::string Name;
  std::string Class;  // the pixel class
  int Width, Height, Channels;
  std::vector<uint8_t> Pixels;  // interleaved, row 0 first
  TImage(std::string AName, std::string AClass, int W, int H, int C)
      : Name(std::move(AName)), Class(std::move(AClass)), Width(W), Height(H), Channels(C),
        Pixels(size_t(W) * H * C, 0) {}
  uint8_t* At(int X, int Y) { return &Pixels[(size_t(Y) * Width + X) * Channels]; }
  void Set(int X, int Y, std::initializer_list<int> V) {
    int C = 0;
    for (int B : V) At(X, Y)[C++] = static_cast<uint8_t>(std::clamp(B, 0, 255));
  }
};

std::vector<uint8_t> RunLengthCode(const std::vector<uint8_t>& Data) {
  std::vector<uint8_t> Out, Literal;
  const auto FlushLiteral = [&] {
    for (size_t P = 0; P < Literal.size();) {
      const size_t N = std::min<size_t>(127, Literal.size() - P);
      Out.push_back(static_cast<uint8_t>(128 + N));
      Out.insert(Out.end(), Literal.begin() + P, Literal.begin() + P + N);
      P += N;
    }
    Literal.clear();
  };
  for (size_t I = 0; I < Data.size();) {
    size_t Run = 1;
    while (I + Run < Data.size() && Run < 127 && Data[I + Run] == Data[I]) ++Run;
    if (Run >= 3) {
      FlushLiteral();
      Out.push_back(static_cast<uint8_t>(Run));
      Out.push_back(Data[I]);
      I += Run;
    } else {
      Literal.push_back(Data[I++]);
    }
  }
  FlushLiteral();
  return Out;
}

// Coverage (0..1) of a disc of radius R centred in a W x H image at pixel (X, Y).
double Disc(int X, int Y, double CX, double CY, double R) {
  const double D = std::hypot(X + 0.5 - CX, Y + 0.5 - CY);
  return std::clamp(R - D + 0.5, 0.0, 1.0);
}

// Coverage of a rounded square outline (or filled, Thickness 0) of side N with corner radius Rad.
double RoundedSquare(int X, int Y, int N, double Rad, double Thickness) {
  const double PX = X + 0.5, PY = Y + 0.5, Half = N / 2.0;
  const double QX = std::fabs(PX - Half) - (Half - Rad - 0.5), QY = std::fabs(PY - Half) - (Half - Rad - 0.5);
  const double Outside = std::hypot(std::max(QX, 0.0), std::max(QY, 0.0)) + std::min(std::max(QX, QY), 0.0) - Rad;
  const double Outer = std::clamp(0.5 - Outside, 0.0, 1.0);
  if (Thickness <= 0) return Outer;
  const double Inner = std::clamp(0.5 - (Outside + Thickness), 0.0, 1.0);
  return Outer - Inner;
}

TImage Button(const std::string& Name, int FillTop, int FillBottom, bool Reversed) {
  TImage I(Name, "TGrayscaleAlphaImage", 8, 256, 2);
  for (int Y = 0; Y < 256; ++Y)
    for (int X = 0; X < 8; ++X) {
      const bool Light = Reversed ? X >= 6 : X < 2, Dark = Reversed ? X < 2 : X >= 6;
      if (Light) I.Set(X, Y, {220, 255});
      else if (Dark || Y < 2) I.Set(X, Y, {70, 255});
      else I.Set(X, Y, {FillBottom + (FillTop - FillBottom) * Y / 255, 200});
    }
  return I;
}

TImage Framed(const std::string& Name, int Side, std::initializer_list<int> Fill, std::initializer_list<int> Edge) {
  TImage I(Name, Fill.size() == 3 ? "TRGBImage" : "TGrayscaleAlphaImage", Side, Side, static_cast<int>(Fill.size()));
  for (int Y = 0; Y < Side; ++Y)
    for (int X = 0; X < Side; ++X)
      I.Set(X, Y, (X == 0 || Y == 0 || X == Side - 1 || Y == Side - 1) ? Edge : Fill);
  return I;
}

TImage DiscImage(const std::string& Name, int Side, int Grey, double Radius, double Hole, int InsideAlpha) {
  TImage I(Name, "TRGBAlphaImage", Side, Side, 4);
  const double C = Side / 2.0;
  for (int Y = 0; Y < Side; ++Y)
    for (int X = 0; X < Side; ++X) {
      const double Outer = Disc(X, Y, C, C, Radius);
      const double Inner = Hole > 0 ? Disc(X, Y, C, C, Hole) : 0;
      const double A = (Outer - Inner) * 255 + Inner * InsideAlpha;
      I.Set(X, Y, {Grey, Grey, Grey, static_cast<int>(std::lround(A))});
    }
  return I;
}

// A 5 x 7 pixel face for the loading label, rows from the top.
const char* const LetterRows[][7] = {
    {"1....", "1....", "1....", "1....", "1....", "1....", "11111"},  // L
    {".....", ".....", ".111.", "1...1", "1...1", "1...1", ".111."},  // o
    {".....", ".....", ".111.", "....1", ".1111", "1...1", ".1111"},  // a
    {"....1", "....1", ".1111", "1...1", "1...1", "1...1", ".1111"},  // d
    {"..1..", ".....", ".11..", "..1..", "..1..", "..1..", ".111."},  // i
    {".....", ".....", "1111.", "1...1", "1...1", "1...1", "1...1"},  // n
    {".....", ".1111", "1...1", "1...1", ".1111", "....1", ".111."},  // g
};

TImage Loading() {
  TImage I("Loading", "TGrayscaleAlphaImage", 237, 50, 2);
  const int Word[] = {0, 1, 2, 3, 4, 5, 6}, Scale = 5, Advance = 6 * Scale + 3;
  const int Left = (237 - (7 * Advance - 3 - Scale)) / 2, Top = (50 - 7 * Scale) / 2;
  for (int Y = 0; Y < 50; ++Y)
    for (int X = 0; X < 237; ++X) I.Set(X, Y, {255, 0});
  for (int L = 0; L < 7; ++L)
    for (int R = 0; R < 7; ++R)
      for (int C = 0; C < 5; ++C) {
        if (LetterRows[Word[L]][R][C] != '1') continue;
        for (int DY = 0; DY < Scale; ++DY)
          for (int DX = 0; DX < Scale; ++DX) {
            // Pixel rows are stored bottom first.
            const int X = Left + L * Advance + C * Scale + DX, Y = 49 - (Top + R * Scale + DY);
            I.Set(X, Y, {255, 255});
          }
      }
  return I;
}

TImage Cross(const std::string& Name, bool Double) {
  TImage I(Name, "TRGBAlphaImage", 16, 16, 4);
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 16; ++X) {
      const auto OnBar = [&](int A, int B, int Margin) {
        if (Double) return ((A == 5 || A == 10) && B >= Margin && B < 16 - Margin);
        return (A >= 7 && A <= 8 && B >= 2 + Margin && B < 14 - Margin);
      };
      const bool Black = OnBar(X, Y, 0) || OnBar(Y, X, 0);
      bool Outline = false;
      if (!Black && !Double)
        for (int DY = -1; DY <= 1; ++DY)
          for (int DX = -1; DX <= 1; ++DX) {
            const int NX = X + DX, NY = Y + DY;
            if (NX >= 0 && NY >= 0 && NX < 16 && NY < 16 && (OnBar(NX, NY, 0) || OnBar(NY, NX, 0))) Outline = true;
          }
      if (Black) I.Set(X, Y, {0, 0, 0, 255});
      else if (Outline || (Double && (((X == 4 || X == 11) && Y < 16) || ((Y == 4 || Y == 11) && X < 16))))
        I.Set(X, Y, {255, 255, 255, 255});
      else I.Set(X, Y, {0, 0, 0, 0});
    }
  return I;
}

TImage Square(const std::string& Name, bool Check, bool Pressed) {
  TImage I(Name, "TRGBAlphaImage", 24, 24, 4);
  for (int Y = 0; Y < 24; ++Y)
    for (int X = 0; X < 24; ++X) {
      double A = Pressed ? RoundedSquare(X, Y, 24, 5, 0) * 155 : RoundedSquare(X, Y, 24, 5, 2) * 255;
      if (Check) {
        // Two strokes: from (6, 12) down to (10, 7), then up to (18, 17) (Y up).
        const auto Seg = [&](double AX, double AY, double BX, double BY) {
          const double PX = X + 0.5, PY = Y + 0.5, VX = BX - AX, VY = BY - AY;
          const double T = std::clamp(((PX - AX) * VX + (PY - AY) * VY) / (VX * VX + VY * VY), 0.0, 1.0);
          return std::clamp(1.8 - std::hypot(PX - AX - T * VX, PY - AY - T * VY), 0.0, 1.0);
        };
        A = std::max(A, std::max(Seg(6, 12, 10, 7), Seg(10, 7, 18, 17)) * 255);
      }
      I.Set(X, Y, {255, 255, 255, static_cast<int>(std::lround(A))});
    }
  return I;
}

std::vector<TImage> DrawAll() {
  std::vector<TImage> All;
  {
    TImage I("Panel", "TGrayscaleAlphaImage", 4, 256, 2);
    for (int Y = 0; Y < 256; ++Y)
      for (int X = 0; X < 4; ++X) I.Set(X, Y, {160 + Y * 60 / 255, 204});
    All.push_back(I);
  }
  {
    TImage I("PanelSeparator", "TGrayscaleImage", 2, 8, 1);
    for (int Y = 0; Y < 8; ++Y) I.Set(0, Y, {80}), I.Set(1, Y, {220});
    All.push_back(I);
  }
  All.push_back(Button("ButtonPressed", 150, 190, true));
  All.push_back(Button("ButtonDisabled", 120, 100, false));
  All.push_back(Button("ButtonFocused", 235, 200, false));
  All.push_back(Button("ButtonNormal", 200, 160, false));
  All.push_back(Framed("WindowDark", 16, {0, 0, 0}, {255, 255, 0}));
  All.push_back(Framed("ScrollbarFrame", 16, {200, 200, 200}, {140, 140, 140}));
  {
    TImage I("ScrollbarSlider", "TGrayscaleAlphaImage", 18, 130, 2);
    for (int Y = 0; Y < 130; ++Y)
      for (int X = 0; X < 18; ++X) {
        const bool Margin = X == 0 || Y == 0 || X == 17 || Y == 129;
        I.Set(X, Y, {Margin ? 0 : (X <= 2 || X >= 15 ? 90 : 130), Margin ? 0 : 255});
      }
    All.push_back(I);
  }
  {
    TImage I("SliderBackground", "TRGBAlphaImage", 128, 64, 4);
    for (int Y = 0; Y < 64; ++Y)
      for (int X = 0; X < 128; ++X) {
        // A bar 24 high with half-disc ends.
        const double CY = 32, R = 12;
        double A;
        if (X < 12) A = Disc(X, Y, 12, CY, R);
        else if (X >= 116) A = Disc(X, Y, 116, CY, R);
        else A = std::clamp(R - std::fabs(Y + 0.5 - CY) + 0.5, 0.0, 1.0);
        I.Set(X, Y, {210, 210, 210, static_cast<int>(std::lround(A * 255))});
      }
    All.push_back(I);
  }
  All.push_back(DiscImage("SliderThumb", 64, 128, 24, 0, 0));
  All.push_back(Framed("FrameWhiteBlack", 16, {0, 128}, {255, 255}));
  All.push_back(Framed("FrameWhite", 16, {255, 0}, {255, 255}));
  All.push_back(Framed("Tooltip", 16, {255, 250, 205}, {140, 90, 40}));
  All.push_back(DiscImage("TouchCtlInner", 50, 200, 24, 0, 0));
  All.push_back(DiscImage("TouchCtlOuter", 150, 60, 74, 66, 90));
  All.push_back(DiscImage("TouchCtlFlyInner", 50, 170, 24, 0, 0));
  All.push_back(DiscImage("TouchCtlFlyOuter", 150, 40, 74, 62, 70));
  All.push_back(Cross("Crosshair1", false));
  All.push_back(Cross("Crosshair2", true));
  All.push_back(Square("SquareEmpty", false, false));
  All.push_back(Square("SquareChecked", true, false));
  All.push_back(Square("SquarePressedBackground", false, true));
  All.push_back(Loading());
  {
    TImage I("Edit", "TRGBImage", 5, 5, 3);
    for (int Y = 0; Y < 5; ++Y)
      for (int X = 0; X < 5; ++X) I.Set(X, Y, (X == 0 || Y == 4) ? std::initializer_list<int>{128, 128, 128} : std::initializer_list<int>{255, 255, 255});
    All.push_back(I);
  }
  return All;
}

}  // namespace

int main(int ArgC, char** ArgV) {
  if (ArgC != 2) {
    std::fprintf(stderr, "Usage: tavrel_embed_theme OUTPUT.cpp\n");
    return 2;
  }
  const std::vector<TImage> All = DrawAll();
  std::ofstream Out(ArgV[1], std::ios::binary | std::ios::trunc);
  Out << "// Generated by tools/embed-theme. Do not edit.\n"
      << "#include \"ui/fontdata/TavrelInternalThemeImagesData.h\"\n\n"
      << "namespace tavrel::embedded_theme_images {\n\n";
  std::string Table;
  for (const TImage& I : All) {
    std::string Streams = "{", Sizes = "{";
    for (int C = 0; C < I.Channels; ++C) {
      std::vector<uint8_t> Plane(size_t(I.Width) * I.Height);
      for (size_t P = 0; P < Plane.size(); ++P) Plane[P] = I.Pixels[P * I.Channels + C];
      const std::vector<uint8_t> Coded = RunLengthCode(Plane);
      const std::string Var = I.Name + "_" + std::to_string(C);
      Out << "static const uint8_t " << Var << "[] = {";
      for (size_t K = 0; K < Coded.size(); ++K) Out << (K % 24 == 0 ? "\n    " : "") << int(Coded[K]) << ",";
      Out << "\n};\n";
      Streams += Var + ", ";
      Sizes += std::to_string(Coded.size()) + ", ";
    }
    Table += "    {\"" + I.Name + "\", " + std::to_string(I.Channels) + ", " + std::to_string(I.Width) + ", " +
             std::to_string(I.Height) + ", " + Streams + "}, " + Sizes + "}},\n";
  }
  Out << "\nconst TImageRecord Images[ImagesCount] = {\n" << Table << "};\n\n}  // namespace tavrel::embedded_theme_images\n";
  return Out ? 0 : 1;
}
