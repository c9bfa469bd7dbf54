#pragma once

// The --list text: parameters with their ranges, defaults and current values, the
// port configurations and the presets.

#include <ostream>

namespace krender
{

class PluginSession;

void PrintListing(PluginSession& session, std::ostream& out);

} // namespace krender
