#pragma once
// Hands the message catalogue to the application log, which sits in a lower
// layer and cannot reach the catalogue itself.

namespace morvi::messages {

// Installs the catalogue as the application log's resolver and event-code
// lookup. Idempotent; safe to call from any thread.
void connectApplicationLog();

// Removes them again; entries are then logged unresolved.
void disconnectApplicationLog();

}  // namespace morvi::messages
