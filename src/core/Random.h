#pragma once
#include <cstdint>

namespace vm {

// The program's only source of randomness: the classic C runtime generator,
// never seeded, so every platform and every front end draws the same sequence.
class RandomSource {
public:
    // Next draw, 0..32767.
    int next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

    // The generator's whole state, for projects and undo: restoring it makes
    // the same draws follow.
    std::uint32_t state() const { return state_; }
    void setState(std::uint32_t state) { state_ = state; }

private:
    std::uint32_t state_ = 1;
};

} // namespace vm
