#include "WriterLink.h"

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

} // namespace balldraw
