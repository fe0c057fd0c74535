#include "DeckReplies.h"

namespace tapedeck {

void DeckReplies::append(std::string_view bytes)
{
    m_text.append(bytes);
    if (m_text.size() > kKeptCharacters)
        m_text.erase(0, m_text.size() - kKeptCharacters);
}

void DeckReplies::replace(std::string_view bytes)
{
    m_text.clear();
    append(bytes);
}

bool DeckReplies::showsRecording() const
{
    return statusCharacter(m_text) == 2;
}

char statusCharacter(std::string_view replies)
{
    if (replies.empty())
        return '0';
    return replies.size() == 1 ? replies[0] : replies[replies.size() - 2];
}

} // namespace tapedeck
