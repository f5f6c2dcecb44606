#pragma once

// Who issued a command: a person, the agent or diagnostics. The document
// records it with every command; the application layer names it here.

#include "document/dispatch/document_command.h"

namespace morvi::application {

using CommandSource = document::CommandSource;

}  // namespace morvi::application
