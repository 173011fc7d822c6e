#pragma once
#include <cstdint>
#include <random>

namespace eng {

// Seedable uniform random numbers.
class Random {
public:
    explicit Random(uint64_t seed = 12345) : rng_(seed) {}
    void seed(uint64_t s) { rng_.seed(s); }
    // Uniform in the closed range [a, b].
    float range(float a, float b) {
        std::uniform_real_distribution<float> d(a, std::nextafter(b, b + 1.0f));
        float v = d(rng_);
        return v > b ? b : v;
    }
    // Uniform integer in [a, b].
    int rangeInt(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }

private:
    std::mt19937_64 rng_;
};

}  // namespace eng
