// What the numeric tests share: doubles compared bit for bit (printed digits can hide a
// difference in the last bit, the bits cannot), and a fixed pseudo-random stream.
#pragma once

#include <bit>
#include <cstdint>

namespace lfsim::test {

inline bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// xorshift64 (13, 7, 17): the same stream on every machine, whatever its standard library.
class Noise {
public:
    explicit Noise(std::uint64_t seed = 0x2545f4914f6cdd1dULL) : x_(seed) {}
    std::uint64_t next() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 7;
        x_ ^= x_ << 17;
        return x_;
    }
    // Uniform in [-1, 1).
    double real() { return static_cast<double>(next() >> 11) / 4503599627370496.0 - 1.0; }
    // Uniform in 0..count-1.
    int below(int count) { return static_cast<int>(next() % static_cast<std::uint64_t>(count)); }

private:
    std::uint64_t x_;
};

}  // namespace lfsim::test
