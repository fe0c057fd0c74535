#include "Marquee.h"

#include <QString>

namespace ballboard {

void Marquee::setRows(const std::vector<std::string> &values)
{
    strMarqueeLines.assign(1, std::u32string());
    char32_t code = 1;
    for (const std::string &value : values) {
        strMarqueeLines.push_back(U"0" + std::u32string(1, U'0' + code) +
                                  QString::fromStdString(value).toStdU32String() + U"   ");
        code = code >= 3 ? 1 : code + 1;
    }
    intMarqueeCount = static_cast<std::int16_t>(values.size());
}

void Marquee::startNextLine()
{
    ++intMarqueeLine;
    if (intMarqueeLine > intMarqueeCount)
        intMarqueeLine = 1;
    intMarqueePos = 0;
    m_text = U" ";
}

bool Marquee::step()
{
    // Without lines there is nothing to type: the text stays one blank.
    if (intMarqueeLine < 1 || intMarqueeLine > intMarqueeCount)
        return false;
    const std::u32string &line = strMarqueeLines[static_cast<std::size_t>(intMarqueeLine)];
    ++intMarqueePos;
    // The two code characters set the alignment and are not typed. For "02AB   " steps 1 and 2 set
    // Right, steps 3 to 7 add A, B and the three blanks, and step 8 goes on to the next line.
    if (intMarqueePos == 1 || intMarqueePos == 2) {
        // The second character is the alignment code; a line without one types left-aligned.
        const int code = line.size() < 2 ? 1 : static_cast<int>(line[1]) - '0';
        if (code >= 1 && code <= 3) {
            m_alignment = code == 1 ? Alignment::Left : code == 2 ? Alignment::Right : Alignment::Centre;
            return false;
        }
    }
    if (static_cast<std::size_t>(intMarqueePos) > line.size()) {
        m_alignment = Alignment::Centre;
        startNextLine();
        return true;
    }
    m_text += line[static_cast<std::size_t>(intMarqueePos - 1)];
    return false;
}

std::string Marquee::text() const { return QString::fromStdU32String(m_text).toStdString(); }

} // namespace ballboard
