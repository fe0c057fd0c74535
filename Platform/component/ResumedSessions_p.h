#pragma once

// The TLS sessions the client keeps, so that a station opening a new connection to a host it has
// spoken with resumes its session instead of paying for a whole handshake. Helpers of this folder only.

#include <openssl/types.h>

#include <string>

namespace platform::client {

// Makes every handshake of a client's context offer the newest session this process holds for
// the same host and port, made with the same own certificate and the same authority, and keep the
// sessions the host hands out. Called once the context holds its certificate and its authority.
void resumeSessions(SSL_CTX *context, const std::string &host, int port);

} // namespace platform::client
