// A board the suite's decoders run on: reached through a transport (OpenSSH,
// or adb for Android), whose command words are a template, so that every
// transport runs the same remote commands. The bitstreams are copied once
// per run into a private folder on the board; each decoder runs there under
// a small shell wrapper and its frames come back on the transport's
// standard output, straight into the local check.
#ifndef FRAMESIG_TOOLS_SUITE_REMOTE_TARGET_H
#define FRAMESIG_TOOLS_SUITE_REMOTE_TARGET_H

#include <map>
#include <string>
#include <vector>

#include "manifest.h"
#include "program/shell_words.h"

namespace framesig::suite {

// A transport's command words. {target} is the host or serial, {command}
// one shell command line run on the board, {file} a local file, {path} where
// it goes on the board, {config} the words of the transport's own
// configuration file (none when not given).
struct Transport {
  const char *name;  // "ssh", "adb"
  const char *run;
  const char *copy;
  const char *configOption;  // "-F"; nullptr where the transport has none
  int lostStatus;            // the exit status of a transport that lost the board; -1: none
};

// The transport a target names ("ssh:HOST", "adb:SERIAL", plain "HOST" for
// ssh) and the target without its prefix; nullptr when the prefix is unknown.
const Transport *TransportOf(const std::string &target, std::string *host);

using cli::ShellCommand;
using cli::ShellQuote;

class RemoteTarget {
 public:
  // target as TransportOf() takes it; config: the transport's configuration
  // file (ssh -F), empty for the user's own. False with the reason.
  bool Choose(const std::string &target, const std::string &config, std::string *error);
  bool active() const { return transport_ != nullptr; }
  const std::string &name() const { return target_; }  // as the user named it

  // Makes the private folder on the board and copies every stream's
  // bitstream there, each file once. False with the reason, naming the host.
  bool Open(const std::vector<const SuiteStream *> &streams, std::string *error);

  // The stream as its decoder sees it on the board: the bitstream's path
  // there.
  SuiteStream OnBoard(const SuiteStream &stream) const;
  // The local command that runs decoderArgv on the board as stream number
  // slot, its frames on standard output. Its standard input must stay open
  // while it runs: when it ends (the connection is gone), the wrapper kills
  // everything the decoder started.
  std::vector<std::string> RunCommand(const std::vector<std::string> &decoderArgv,
                                      size_t slot) const;
  // Whether an exit status is the transport's own: the connection was lost
  // or never made.
  bool Lost(int status) const;

  // Kills what a stream whose connection was cut left running, and removes
  // the private folder. False with the reason (the folder may be left).
  bool Close(std::string *error);

 private:
  std::vector<std::string> Words(const char *templ,
                                 const std::map<std::string, std::string> &values) const;
  // Runs a transport command to its end; its standard output in *out.
  bool RunToEnd(const std::vector<std::string> &argv, std::string *out, std::string *error) const;

  const Transport *transport_ = nullptr;
  std::string target_;
  std::string host_;
  std::string config_;
  std::string folder_;                         // on the board; empty until Open()
  std::map<std::string, std::string> copies_;  // local bitstream to its path on the board
};

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_REMOTE_TARGET_H
