#include "remote_target.h"

#include <ctype.h>
#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "decoders.h"

namespace framesig::suite {

namespace {

// BatchMode: a board that wants a password or a host key confirmed is an
// error, never a prompt the suite waits on. The keep-alives notice a board
// that went away without closing the connection (power cut, cable).
constexpr const char kSshOptions[] =
    "-o BatchMode=yes -o ConnectTimeout=15 -o ServerAliveInterval=5 -o ServerAliveCountMax=3";

const Transport kTransports[] = {
    {"ssh", "ssh {ssh_options} {config} -- {target} {command}",
     "scp {ssh_options} -q {config} -- {file} {target}:{path}", "-F", 255},
    {"adb", "adb -s {target} exec-out {command}", "adb -s {target} push {file} {path}", nullptr,
     -1},
};

// Run by the board's shell as: sh -c WRAPPER sh FOLDER SLOT DECODER...
// sshd makes each session a process group of its own; the wrapper notes
// that group so that the end of the run can kill what a cut connection left,
// and watches its standard input, which is the connection: when that ends,
// the whole group goes. A decoder that ends by itself takes the watcher
// with it and leaves no note. Exit status 255 is ssh's own (the connection
// failed), so a decoder's 255 comes back as 254.
constexpr const char kWrapper[] =
    "d=$1 n=$2; shift 2; "
    "read -r _ _ _ _ g _ </proc/$$/stat; echo \"$g\" >\"$d/$n.group\"; "
    "exec 3<&0 </dev/null; "
    "{ while read -r _ <&3; do :; done; kill -9 0; } >/dev/null 2>&1 & w=$!; "
    "exec 3<&-; "
    "\"$@\"; s=$?; kill -9 $w 2>/dev/null; rm -f \"$d/$n.group\"; "
    "if [ $s -eq 255 ]; then echo \"the decoder exited 255, given as 254\" >&2; s=254; fi; "
    "exit $s";

// Kills the groups of the wrappers that left a note, then removes the folder.
constexpr const char kSweep[] =
    "for f in \"$1\"/*.group; do [ -f \"$f\" ] && kill -9 -\"$(cat \"$f\")\"; done "
    "2>/dev/null; rm -rf -- \"$1\"";

constexpr const char kMakeFolder[] = "mktemp -d \"${TMPDIR:-/tmp}/framesig-XXXXXX\"";
constexpr size_t kExtensionMax = 8;
constexpr size_t kErrorKept = 2000;

// Only these in the folder's path: it goes into scp's remote path, which an
// old scp reads through the board's shell.
bool SafePath(const std::string &path) {
  if (path.empty() || path[0] != '/') {
    return false;
  }
  for (char c : path) {
    if (!isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '.' && c != '_' && c != '-') {
      return false;
    }
  }
  return true;
}

// The file's extension, letters and digits only (ffmpeg guesses some
// formats by it), or none.
std::string SafeExtension(const std::string &path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return std::string();
  }
  const std::string ext = path.substr(dot + 1);
  if (ext.empty() || ext.size() > kExtensionMax) {
    return std::string();
  }
  for (char c : ext) {
    if (!isalnum(static_cast<unsigned char>(c))) {
      return std::string();
    }
  }
  return "." + ext;
}

std::string Trimmed(const std::string &text) {
  size_t end = text.size();
  while (end > 0 && isspace(static_cast<unsigned char>(text[end - 1]))) {
    --end;
  }
  std::string out = text.substr(0, end);
  return out.size() > kErrorKept ? out.substr(out.size() - kErrorKept) : out;
}

}  // namespace

const Transport *TransportOf(const std::string &target, std::string *host) {
  for (const Transport &transport : kTransports) {
    const std::string prefix = std::string(transport.name) + ":";
    if (target.compare(0, prefix.size(), prefix) == 0) {
      *host = target.substr(prefix.size());
      return &transport;
    }
  }
  // A plain host, or a bracketed IPv6 address.
  if (target.find(':') == std::string::npos || target.compare(0, 1, "[") == 0) {
    *host = target;
    return &kTransports[0];
  }
  return nullptr;
}

bool RemoteTarget::Choose(const std::string &target, const std::string &config,
                          std::string *error) {
  transport_ = TransportOf(target, &host_);
  if (transport_ == nullptr) {
    *error = "remote target " + target + ": unknown transport (ssh:HOST, adb:SERIAL or HOST)";
    return false;
  }
  if (host_.empty()) {
    *error = "remote target " + target + " names no host";
    transport_ = nullptr;
    return false;
  }
  if (!config.empty() && transport_->configOption == nullptr) {
    *error = std::string("--ssh-config does not apply to ") + transport_->name + " targets";
    transport_ = nullptr;
    return false;
  }
  target_ = target;
  config_ = config;
  return true;
}

std::vector<std::string> RemoteTarget::Words(
    const char *templ, const std::map<std::string, std::string> &values) const {
  std::vector<std::string> words;
  std::string word;
  const std::string text = templ;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ' ') {
      word += text[i];
      continue;
    }
    if (word.empty()) {
      continue;
    }
    if (word == "{ssh_options}") {
      for (const std::string &option : SplitWords(kSshOptions)) {
        words.push_back(option);
      }
    } else if (word == "{config}") {
      if (!config_.empty()) {
        words.insert(words.end(), {transport_->configOption, config_});
      }
    } else {
      std::string out;
      for (size_t at = 0; at < word.size();) {
        const size_t close = word[at] == '{' ? word.find('}', at) : std::string::npos;
        const auto value = close == std::string::npos
                               ? values.end()
                               : values.find(word.substr(at + 1, close - at - 1));
        if (value == values.end()) {
          out += word[at++];
        } else {
          out += value->second;
          at = close + 1;
        }
      }
      words.push_back(out);
    }
    word.clear();
  }
  return words;
}

bool RemoteTarget::RunToEnd(const std::vector<std::string> &argv, std::string *out,
                            std::string *error) const {
  int outPipe[2];
  int errPipe[2];
  if (!MakePipe(outPipe, error)) {
    return false;
  }
  if (!MakePipe(errPipe, error)) {
    close(outPipe[0]);
    close(outPipe[1]);
    return false;
  }
  pid_t pid = -1;
  const bool spawned = SpawnDecoder(argv, outPipe[1], errPipe[1], &pid, error);
  close(outPipe[1]);
  close(errPipe[1]);
  std::string err;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string *sinks[2] = {out, &err};
  int open = spawned ? 2 : 0;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    for (int f = 0; f < 2; ++f) {
      if (fds[f].fd < 0 || fds[f].revents == 0) {
        continue;
      }
      char chunk[4096];
      const ssize_t got = read(fds[f].fd, chunk, sizeof chunk);
      if (got > 0) {
        sinks[f]->append(chunk, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[f].fd = -1;
        --open;
      }
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  if (!spawned) {
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    return true;
  }
  const std::string what = Lost(status) ? "cannot reach " : "failed on ";
  *error = what + target_ + " (" + argv[0] + " " + DescribeStatus(status) + ")";
  if (!Trimmed(err).empty()) {
    *error += ": " + Trimmed(err);
  }
  return false;
}

bool RemoteTarget::Open(const std::vector<const SuiteStream *> &streams, std::string *error) {
  std::string made;
  std::string reason;
  if (!RunToEnd(Words(transport_->run, {{"target", host_}, {"command", kMakeFolder}}), &made,
                &reason)) {
    *error = "cannot make a folder on the board: " + reason;
    return false;
  }
  made = Trimmed(made);
  if (!SafePath(made)) {
    *error = "cannot make a folder on " + target_ + ": mktemp -d gave \"" + made + "\"";
    return false;
  }
  folder_ = made;
  for (const SuiteStream *stream : streams) {
    if (stream->bitstream.empty() || copies_.count(stream->bitstream) != 0) {
      continue;
    }
    // Absolute, so that scp never reads a name holding ':' as a host.
    char *absolute = realpath(stream->bitstream.c_str(), nullptr);
    if (absolute == nullptr) {
      *error = "cannot copy " + stream->bitstream + " to " + target_ + ": " + strerror(errno);
      return false;
    }
    const std::string local = absolute;
    free(absolute);
    const std::string path =
        folder_ + "/" + std::to_string(copies_.size()) + SafeExtension(stream->bitstream);
    std::string ignored;
    if (!RunToEnd(Words(transport_->copy, {{"target", host_}, {"file", local}, {"path", path}}),
                  &ignored, &reason)) {
      *error = "cannot copy " + stream->bitstream + " to the board: " + reason;
      return false;
    }
    copies_[stream->bitstream] = path;
  }
  return true;
}

SuiteStream RemoteTarget::OnBoard(const SuiteStream &stream) const {
  SuiteStream there = stream;
  const auto copy = copies_.find(stream.bitstream);
  if (copy != copies_.end()) {
    there.bitstream = copy->second;
  }
  return there;
}

std::vector<std::string> RemoteTarget::RunCommand(const std::vector<std::string> &decoderArgv,
                                                  size_t slot) const {
  std::vector<std::string> words = {"sh", "-c", kWrapper, "sh", folder_, std::to_string(slot)};
  words.insert(words.end(), decoderArgv.begin(), decoderArgv.end());
  return Words(transport_->run, {{"target", host_}, {"command", ShellCommand(words)}});
}

bool RemoteTarget::Lost(int status) const {
  return transport_ != nullptr && transport_->lostStatus >= 0 && WIFEXITED(status) &&
         WEXITSTATUS(status) == transport_->lostStatus;
}

bool RemoteTarget::Close(std::string *error) {
  if (folder_.empty()) {
    return true;
  }
  const std::string command = ShellCommand({"sh", "-c", kSweep, "sh", folder_});
  std::string ignored;
  std::string reason;
  if (!RunToEnd(Words(transport_->run, {{"target", host_}, {"command", command}}), &ignored,
                &reason)) {
    *error = "cannot remove " + folder_ + " from the board: " + reason;
    return false;
  }
  folder_.clear();
  return true;
}

}  // namespace framesig::suite
