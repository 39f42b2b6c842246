#include "open_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>

namespace framesig::suite {

namespace {

// Beyond the streams' own: starting one (the write ends of its pipes,
// /dev/null), reading a check report, installing a reference, and the
// files of a check, which is forked with this process's descriptors.
constexpr size_t kSpareDescriptors = 16;

// The descriptors open now, below limit.
size_t OpenDescriptors(rlim_t limit) {
  size_t open = 0;
  DIR *dir = opendir("/proc/self/fd");
  if (dir != nullptr) {
    for (dirent *entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
      open += entry->d_name[0] != '.';
    }
    closedir(dir);
    return open > 0 ? open - 1 : 0;  // the listing's own
  }
  for (rlim_t fd = 0; fd < limit; ++fd) {
    open += fcntl(static_cast<int>(fd), F_GETFD) != -1;
  }
  return open;
}

}  // namespace

size_t StreamsWithinOpenFileLimit(size_t wanted, size_t perStream, std::string *note) {
  rlimit limit = {};
  if (wanted == 0 || getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return wanted;
  }
  const rlim_t reserved = OpenDescriptors(limit.rlim_cur) + kSpareDescriptors;
  const rlim_t needed = reserved + wanted * perStream;
  // No higher than needed: the decoders inherit the soft limit, and some
  // programs walk every descriptor it allows.
  if (needed > limit.rlim_cur) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
      limit = raised;
    }
  }
  const rlim_t room = limit.rlim_cur > reserved ? (limit.rlim_cur - reserved) / perStream : 0;
  const size_t fit = std::max<size_t>(1, std::min<rlim_t>(wanted, room));
  if (fit < wanted) {
    *note = "running " + std::to_string(fit) + (fit == 1 ? " stream" : " streams") +
            " at a time, not " + std::to_string(wanted) + ": the limit of " +
            std::to_string(limit.rlim_cur) + " open files (ulimit -Hn) allows no more";
  }
  return fit;
}

}  // namespace framesig::suite
