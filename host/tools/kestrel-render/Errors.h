#pragma once

// Failures of kestrel-render. Each carries the exit status the tool ends with and a
// one-line message; main() prints the message and returns the status.

#include <stdexcept>
#include <string>

namespace krender
{

enum class ExitCode : int
{
  Ok = 0,
  Failure = 1,     // processing failed, or the output could not be written
  Usage = 2,       // bad command line, unknown parameter or preset, unreadable value
  Input = 3,       // input, side-chain or state file missing, unreadable or refused
  PluginLoad = 4,  // the module or the plug-in could not be loaded, created or initialised
  Refused = 5,     // the plug-in refuses the sample rate or the channel layout
  Interrupted = 130,
};

class Error : public std::runtime_error
{
public:
  Error(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode code() const { return code_; }

private:
  ExitCode code_;
};

} // namespace krender
