#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ballboard {

// The post-game screen's marquee: the site's marquee lines typed out one character a step, every
// 150 ms, each line aligned in turn left, right and centred, then again from the first line. The
// window draws what this says; the typing rules live here so that they run without a screen.
class Marquee {
public:
    enum class Alignment { Left, Right, Centre };
    static constexpr int kStepMs = 150;

    // The lines from the marquee rows' values, in the order given: "0" + alignment code (1, 2, 3,
    // 1, ...) + value + three blanks, so that a typed line stays on show for three steps.
    void setRows(const std::vector<std::string> &values);

    // Starts the next line, after the last one the first again: the text is one blank.
    void startNextLine();
    // One step of the timer. True when it started the next line (the window then takes the game
    // number anew).
    bool step();

    bool hasLines() const { return intMarqueeCount > 0; }
    // The text on show, UTF-8.
    std::string text() const;
    Alignment alignment() const { return m_alignment; }

    // Place 0 stays empty; place n is line n. Lines are held as characters, not bytes, so that a
    // step never shows half of one.
    std::vector<std::u32string> strMarqueeLines{std::u32string()};
    std::int16_t intMarqueeCount = 0;
    std::int16_t intMarqueeLine = 0;
    std::int16_t intMarqueePos = 0;

private:
    std::u32string m_text;
    Alignment m_alignment = Alignment::Centre;
};

} // namespace ballboard
