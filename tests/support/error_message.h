#pragma once

#include <functional>
#include <string>

// The message of the E that Action raises, or "(nothing raised)".
template <typename E> std::string MessageOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const E& e) {
        return e.Message;
    }
    return "(nothing raised)";
}
