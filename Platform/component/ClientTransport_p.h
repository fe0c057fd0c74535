#pragma once

// The client's transport, as the rest of the client side sees it. Helpers of this folder only.

#include <component/ComError.h>

#include <string>

namespace platform::client {

// A call sent whose answer never came: the host may have run it.
class AnswerLost : public ComError {
public:
    explicit AnswerLost(const std::string &progId)
        : ComError(462, progId, "The remote server machine does not exist or is unavailable")
    {
    }
};

// Whether the program has given up its remote calls (abandonRemoteCalls): nothing is waited for.
bool callsAbandoned();

// Lets go of every idle connection, made with the settings of before.
void clearConnectionPool();

} // namespace platform::client
