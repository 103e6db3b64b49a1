// Geometry: points, discs, angles and a seeded random source for the demonstration's data.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace demodata {

constexpr double Pi = std::numbers::pi;

struct Vec {
  double X = 0, Y = 0;

  friend Vec operator+(Vec a, Vec b) { return {a.X + b.X, a.Y + b.Y}; }
  friend Vec operator-(Vec a, Vec b) { return {a.X - b.X, a.Y - b.Y}; }
  friend Vec operator-(Vec a) { return {-a.X, -a.Y}; }
  friend Vec operator*(Vec a, double k) { return {a.X * k, a.Y * k}; }
  friend Vec operator*(double k, Vec a) { return {a.X * k, a.Y * k}; }
  friend Vec operator/(Vec a, double k) { return {a.X / k, a.Y / k}; }
  Vec& operator+=(Vec b) { return *this = *this + b; }
};

inline double Dot(Vec a, Vec b) { return a.X * b.X + a.Y * b.Y; }
inline double Cross(Vec a, Vec b) { return a.X * b.Y - a.Y * b.X; }
inline double Length(Vec a) { return std::hypot(a.X, a.Y); }
inline Vec Normalized(Vec a) {
  const double n = Length(a);
  return n > 0 ? a / n : Vec{1, 0};
}
// The vector turned a quarter turn counter-clockwise.
inline Vec Perp(Vec a) { return {-a.Y, a.X}; }
inline Vec Rotated(Vec a, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {a.X * c - a.Y * s, a.X * s + a.Y * c};
}
// The unit vector at this angle from the x axis.
inline Vec Polar(double angle, double length = 1) {
  return {std::cos(angle) * length, std::sin(angle) * length};
}
inline Vec Lerp(Vec a, Vec b, double t) { return a + (b - a) * t; }
inline double Lerp(double a, double b, double t) { return a + (b - a) * t; }
inline double Clamp01(double t) { return t < 0 ? 0 : t > 1 ? 1 : t; }
inline double SmoothStep(double t) {
  t = Clamp01(t);
  return t * t * (3 - 2 * t);
}

// A disc of the pool: centre and radius in model units, y up.
struct Disc {
  double X = 0, Y = 0, R = 0;

  Disc() = default;
  Disc(double x, double y, double r) : X(x), Y(y), R(r) {}
  Disc(Vec c, double r) : X(c.X), Y(c.Y), R(r) {}
  Vec Centre() const { return {X, Y}; }
};

inline Disc Lerp(const Disc& a, const Disc& b, double t) {
  return {Lerp(a.X, b.X, t), Lerp(a.Y, b.Y, t), Lerp(a.R, b.R, t)};
}

// SplitMix64: a small generator whose sequence is fixed by its seed on every platform, unlike
// the standard distributions, whose output the library may choose.
class Random {
 public:
  explicit Random(std::uint64_t seed) : State_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (State_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1), from the top 53 bits.
  double Unit() { return double(Next() >> 11) * 0x1.0p-53; }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }

 private:
  std::uint64_t State_;
};

}  // namespace demodata
