#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// The median of Rounds timings of Work, in milliseconds.
inline double MedianMilliseconds(int Rounds, const std::function<void()>& Work) {
    std::vector<double> times;
    for (int i = 0; i < Rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Runs a shell command with its output thrown away; true when it succeeded.
inline bool Run(const std::string& Command) {
    return std::system((Command + " >/dev/null 2>&1").c_str()) == 0;
}
