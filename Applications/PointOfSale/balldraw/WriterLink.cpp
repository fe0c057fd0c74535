/*
 * Keeps the program's one set of writer hooks and passes board messages to receive, or to the
 * engine's local link when receive is empty.
 */
#include "WriterLink.h"

#include <engine/EngineSettings.h>

#include <utility>

namespace balldraw {

WriterLink &writerLink()
{
    static WriterLink link;
    return link;
}

void setWriterLink(WriterLink link)
{
    writerLink() = std::move(link);
}

void handToWriter(const std::string &text)
{
    if (writerLink().receive)
        writerLink().receive(text);
    else if (engine::stationSettings().localLink)
        engine::stationSettings().localLink(text);
}

} // namespace balldraw
